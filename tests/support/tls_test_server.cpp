/*
 * Runs an HTTPS server on its own thread and answers from a table of routes that the test may
 * change at any time. Every request passes through State::serve(), which records it, looks up its
 * method and path, and then answers at once or waits for the test. The test's thread and the
 * server's threads meet only in State, under its mutex. Two flags end a wait: release() lets held
 * answers go on, while the destructor breaks off a body that is held halfway.
 */
#include "support/tls_test_server.h"

#include "support/test_certificates.h"

#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <httplib.h>

namespace cvn::test {
namespace {

RecordedRequest record(const httplib::Request& request)
{
    RecordedRequest recorded;
    recorded.method = request.method;
    recorded.path = request.path;
    recorded.body = request.body;
    for (const auto& [name, value] : request.headers)
        recorded.headers.emplace_back(name, value);
    recorded.remotePort = request.remote_port;
    return recorded;
}

bool sameName(std::string_view a, std::string_view b)
{
    // The casts matter: tolower is undefined for negative char values, which bytes above 127 can
    // be.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (sameName(key, name))
            return value;
    }
    return std::nullopt;
}

// The mutex guards the flags, routes and recorded requests. The certificates and the server are
// set up before the thread starts and need no lock for that.
struct TlsTestServer::State {
    struct Route {
        Handler handler;
        bool stallBeforeHead = false;
        std::optional<std::size_t> stallAfterBytes;
    };

    TestCertificates certificates;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;

    mutable std::mutex mutex;
    std::condition_variable releaseSignal;
    bool released = false;
    bool stopping = false;
    std::map<std::pair<std::string, std::string>, Route> routes;
    std::vector<RecordedRequest> recorded;

    void waitForRelease()
    {
        std::unique_lock lock(mutex);
        // The flags are tested, not just the signal, so an answer that begins waiting after
        // release() goes straight on.
        releaseSignal.wait(lock, [this] { return released || stopping; });
    }

    void serve(const httplib::Request& request, httplib::Response& response)
    {
        RecordedRequest incoming = record(request);
        // The route is copied under the lock and its handler runs without it. A handler can thus
        // call route() or requests() without a deadlock, and replacing a route leaves an answer in
        // progress alone.
        std::optional<Route> route;
        {
            std::lock_guard lock(mutex);
            recorded.push_back(incoming);
            const auto found = routes.find({request.method, request.path});
            if (found != routes.end())
                route = found->second;
        }
        if (!route) {
            response.status = 404;
            return;
        }
        // The handler is not used here: once the wait ends, the answer is a bare 204.
        if (route->stallBeforeHead) {
            waitForRelease();
            response.status = 204;
            return;
        }
        CannedResponse canned = route->handler(incoming);
        response.status = canned.status;
        for (const auto& [name, value] : canned.headers)
            response.set_header(name, value);
        if (canned.chunked && !route->stallAfterBytes) {
            response.set_chunked_content_provider(
                canned.contentType.c_str(), [body = canned.body](std::size_t offset, httplib::DataSink& sink) {
                    // The library calls again with the offset reached so far. The call at the end
                    // closes the chunked body; an empty body closes on the first call.
                    if (offset >= body.size()) {
                        sink.done();
                        return true;
                    }
                    return sink.write(body.data() + offset, body.size() - offset);
                });
            return;
        }
        if (!route->stallAfterBytes) {
            response.set_content(canned.body, canned.contentType.c_str());
            return;
        }
        // Limited to the body's length so that no write reads past it: with a 10-byte body, 50
        // becomes 10.
        const std::size_t sentBytes = std::min(*route->stallAfterBytes, canned.body.size());
        response.set_content_provider(
            canned.body.size(), canned.contentType.c_str(),
            [this, body = canned.body, sentBytes](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // With a 100-byte body and sentBytes 40, the call at offset 0 writes 40 bytes; the
                // call at offset 40 waits and then writes the other 60. The head has already
                // announced the full 100.
                if (offset < sentBytes)
                    return sink.write(body.data() + offset, sentBytes - offset);
                waitForRelease();
                {
                    // If shutdown ended the wait, returning false breaks off the answer with its
                    // body incomplete.
                    std::lock_guard lock(mutex);
                    if (stopping)
                        return false;
                }
                return sink.write(body.data() + offset, body.size() - offset);
            });
    }
};

TlsTestServer::TlsTestServer() : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    m_caFile = s.certificates.caFile();
    s.server = std::make_unique<httplib::SSLServer>(s.certificates.serverCertificate(), s.certificates.serverKey());
    if (!s.server->is_valid())
        throw std::runtime_error("test server: set-up");
    s.server->set_keep_alive_timeout(1);
    s.server->set_tcp_nodelay(true);
    // One handler serves every path and serve() does the lookup, so routes can be added after the
    // server has started.
    const auto handler = [&s](const httplib::Request& request, httplib::Response& response) { s.serve(request, response); };
    s.server->Get(".*", handler);
    s.server->Post(".*", handler);
    s.server->Put(".*", handler);
    s.server->Delete(".*", handler);
    // Binding before the thread starts makes the port, and with it baseUrl(), known when the
    // constructor returns.
    m_port = s.server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("test server: binding a loopback port");
    s.thread = std::thread([&s] { s.server->listen_after_bind(); });
}

TlsTestServer::~TlsTestServer()
{
    {
        // Held answers have to be let go before join(), as the server's thread cannot finish while
        // a handler waits. Setting the flag under the mutex keeps a waiter from missing the
        // signal.
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->releaseSignal.notify_all();
    m_state->server->stop();
    m_state->thread.join();
}

std::string TlsTestServer::baseUrl() const { return "https://127.0.0.1:" + std::to_string(m_port); }

void TlsTestServer::route(const std::string& method, const std::string& path, CannedResponse response)
{
    route(method, path, [response](const RecordedRequest&) { return response; });
}

void TlsTestServer::route(const std::string& method, const std::string& path, Handler handler)
{
    std::lock_guard lock(m_state->mutex);
    m_state->routes[{method, path}] = State::Route{std::move(handler), false, std::nullopt};
}

void TlsTestServer::stallBeforeHead(const std::string& method, const std::string& path)
{
    std::lock_guard lock(m_state->mutex);
    // The null handler is never called, because serve() returns for a stalled route before
    // reaching it.
    m_state->routes[{method, path}] = State::Route{nullptr, true, std::nullopt};
}

void TlsTestServer::stallMidBody(const std::string& method, const std::string& path, CannedResponse response,
                                 std::size_t sentBytes)
{
    std::lock_guard lock(m_state->mutex);
    m_state->routes[{method, path}] =
        State::Route{[response](const RecordedRequest&) { return response; }, false, sentBytes};
}

void TlsTestServer::release()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->released = true;
    }
    m_state->releaseSignal.notify_all();
}

std::vector<RecordedRequest> TlsTestServer::requests() const
{
    // The result is a copy, so the test can go through it while more requests arrive.
    std::lock_guard lock(m_state->mutex);
    return m_state->recorded;
}

// Counts requests of any method whose path matches exactly.
std::size_t TlsTestServer::requestCount(const std::string& path) const
{
    std::lock_guard lock(m_state->mutex);
    return static_cast<std::size_t>(std::count_if(m_state->recorded.begin(), m_state->recorded.end(),
                                                  [&path](const RecordedRequest& r) { return r.path == path; }));
}

} // namespace cvn::test
