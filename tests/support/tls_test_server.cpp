#include "support/tls_test_server.h"

#include "support/temp_dir.h"

#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace cvn::test {
namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Certificate = std::unique_ptr<X509, CertificateDeleter>;

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

Key newKey()
{
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    check(key != nullptr, "key generation");
    return key;
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "extension");
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// issuer and issuerKey null: self-signed authority.
Certificate newCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial)
{
    Certificate certificate(X509_new());
    X509* c = certificate.get();
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 7 * 24 * 3600);
    X509_set_pubkey(c, key);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    const bool selfSigned = issuer == nullptr;
    X509_set_issuer_name(c, selfSigned ? name : X509_get_subject_name(issuer));
    X509* signer = selfSigned ? c : issuer;
    if (selfSigned) {
        addExtension(c, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(c, signer, NID_subject_key_identifier, "hash");
    } else {
        addExtension(c, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(c, signer, NID_key_usage, "critical,digitalSignature");
        addExtension(c, signer, NID_ext_key_usage, "serverAuth");
        addExtension(c, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        addExtension(c, signer, NID_authority_key_identifier, "keyid");
    }
    check(X509_sign(c, selfSigned ? key : issuerKey, EVP_sha256()) > 0, "signing");
    return certificate;
}

void writePem(const std::filesystem::path& path, X509* certificate)
{
    BIO* file = BIO_new_file(path.string().c_str(), "w");
    check(file != nullptr, "writing the authority");
    PEM_write_bio_X509(file, certificate);
    BIO_free(file);
}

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

struct TlsTestServer::State {
    struct Route {
        Handler handler;
        bool stallBeforeHead = false;
        std::optional<std::size_t> stallAfterBytes;
    };

    TempDir folder;
    Key caKey;
    Certificate caCertificate;
    Key serverKey;
    Certificate serverCertificate;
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
        releaseSignal.wait(lock, [this] { return released || stopping; });
    }

    void serve(const httplib::Request& request, httplib::Response& response)
    {
        RecordedRequest incoming = record(request);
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
        const std::size_t sentBytes = std::min(*route->stallAfterBytes, canned.body.size());
        response.set_content_provider(
            canned.body.size(), canned.contentType.c_str(),
            [this, body = canned.body, sentBytes](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset < sentBytes)
                    return sink.write(body.data() + offset, sentBytes - offset);
                waitForRelease();
                {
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
    s.caKey = newKey();
    s.caCertificate = newCertificate(s.caKey.get(), "cvn test authority", nullptr, nullptr, 1);
    s.serverKey = newKey();
    s.serverCertificate = newCertificate(s.serverKey.get(), "127.0.0.1", s.caCertificate.get(), s.caKey.get(), 2);
    m_caFile = s.folder / "ca.pem";
    writePem(m_caFile, s.caCertificate.get());

    s.server = std::make_unique<httplib::SSLServer>(s.serverCertificate.get(), s.serverKey.get());
    check(s.server->is_valid(), "server set-up");
    s.server->set_keep_alive_timeout(1);
    s.server->set_tcp_nodelay(true);
    const auto handler = [&s](const httplib::Request& request, httplib::Response& response) { s.serve(request, response); };
    s.server->Get(".*", handler);
    s.server->Post(".*", handler);
    s.server->Put(".*", handler);
    s.server->Delete(".*", handler);
    m_port = s.server->bind_to_any_port("127.0.0.1");
    check(m_port > 0, "binding a loopback port");
    s.thread = std::thread([&s] { s.server->listen_after_bind(); });
}

TlsTestServer::~TlsTestServer()
{
    {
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
    std::lock_guard lock(m_state->mutex);
    return m_state->recorded;
}

std::size_t TlsTestServer::requestCount(const std::string& path) const
{
    std::lock_guard lock(m_state->mutex);
    return static_cast<std::size_t>(std::count_if(m_state->recorded.begin(), m_state->recorded.end(),
                                                  [&path](const RecordedRequest& r) { return r.path == path; }));
}

} // namespace cvn::test
