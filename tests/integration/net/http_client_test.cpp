// The HTTP client against a real TLS server on loopback: streaming with
// back-pressure, the four time limits, connection reuse, proxies, certificate
// trust, aborting and what goes on the wire.
#include "core/manual_clock.h"
#include "core/thread_handoff.h"
#include "net/http_client.h"
#include "support/event_loop.h"
#include "support/task_runner.h"
#include "support/temp_dir.h"
#include "support/tls_test_server.h"

#include <QHostAddress>
#include <QCoreApplication>
#include <QTcpServer>
#include <QThread>
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <future>
#include <vector>

namespace cvn {
namespace {

using namespace std::chrono_literals;
using test::pumpUntil;
using test::runTask;
using test::startTask;
using test::TlsTestServer;

// The limits in HttpTimeouts are filled by position in the tests below: connect, open, head, body.
// So {3000, 3000, 5000, 8000} gives the answer's head 5 s and its body 8 s, and a test that passes
// three values leaves the body limit at its default.
HttpRequest getRequest(const std::string& url, HttpTimeouts timeouts = {})
{
    HttpRequest request;
    request.url = url;
    request.timeouts = timeouts;
    return request;
}

// Lets the network move for a moment (not a rule of time: nothing is measured).
void letNetworkRun(std::chrono::milliseconds span = 50ms)
{
    // The condition can't become true, so the event loop is pumped for the whole span and the
    // result is of no interest.
    pumpUntil([] { return false; }, span);
}

// Joins whole pieces until at least count bytes are there, so it can return more than asked, and
// fewer if the body ends first. The transfer is held by reference and has to outlive the task.
QCoro::Task<std::string> readAtLeast(HttpTransfer& transfer, std::size_t count)
{
    std::string received;
    while (received.size() < count) {
        std::optional<std::string> piece = co_await transfer.read();
        if (!piece)
            break;
        received += *piece;
    }
    co_return received;
}

// npos is the largest std::size_t, a length no string reaches, so the loop in readAtLeast ends
// only when read() reports the end of the body.
QCoro::Task<std::string> readToEnd(HttpTransfer& transfer)
{
    co_return co_await readAtLeast(transfer, std::string::npos);
}

// GoogleTest builds a new fixture for each test, so routes and request counts start afresh. The
// server is a member and therefore outlives the clients that are local to a test body.
class HttpClientTest : public ::testing::Test {
protected:
    // The test server's certificate comes from its own authority. Without this file the client
    // refuses the connection, as OnlyTrustedAuthoritiesAreAccepted shows.
    HttpClientOptions trustingServer() const
    {
        HttpClientOptions options;
        options.caFile = server.caFile().string();
        return options;
    }
    std::string url(const std::string& path) const { return server.baseUrl() + path; }

    TlsTestServer server;
};

TEST_F(HttpClientTest, StatusAndHeadersArriveBeforeTheBody)
{
    const std::string body = std::string(400, 'a') + std::string(600, 'b');
    // Of the 1000 bytes only the first 100, all 'a', go out before the server stalls; the other
    // 900 wait for release().
    server.stallMidBody("GET", "/file", {200, {{"x-part", "one"}}, body, "application/octet-stream"}, 100);
    HttpClient client(trustingServer());
    HttpTransfer transfer = client.start(getRequest(url("/file")));

    const auto head = runTask(transfer.head());
    ASSERT_TRUE(head.value) << head.errorText();
    EXPECT_EQ(head.value->status, 200);
    EXPECT_EQ(head.value->headers.value("X-Part"), "one");

    // readAtLeast may return more than it was asked for; the exact match with 100 bytes holds
    // because the server keeps back everything after them.
    const auto first = runTask(readAtLeast(transfer, 100));
    ASSERT_TRUE(first.value) << first.errorText();
    EXPECT_EQ(*first.value, body.substr(0, 100));

    // The reader is already waiting when the server is released, so the check in between proves
    // that the read stays pending instead of ending the body early.
    auto rest = startTask(readToEnd(transfer));
    letNetworkRun();
    EXPECT_FALSE(rest->done) << "the body went on although the server held it";
    server.release();
    ASSERT_TRUE(pumpUntil([&] { return rest->done; }));
    ASSERT_TRUE(rest->value) << rest->errorText();
    EXPECT_EQ(*first.value + *rest->value, body);
}

// A reader that falls behind pauses the connection once the client's buffer is full;
// a paced reader gets pieces of the size it asks (never more than the buffer) and at
// most one network read more, also from what was read ahead before it began to pace
// (a limit switched on mid-body must not let that pass as one lump). Nothing is lost.
TEST_F(HttpClientTest, SlowAndPacedReadersGetTheirPiecesAndLoseNothing)
{
    std::string body(3 << 20, '\0');
    // The letter depends on the position: steps of 7 through the alphabet, shifted by one more
    // every 4093 bytes. Equal sizes alone would not reveal pieces delivered in the wrong order;
    // the contents can.
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
    server.route("GET", "/big", {200, {}, body, "application/octet-stream"});
    // For a paced row, piece is the smaller of clientBuffer and paced: a 64 KiB buffer with a pace
    // of 1 MiB still gives 64 KiB. It is the lower bound for the checks after the loop.
    const struct {
        const char* name;
        std::size_t clientBuffer;
        std::size_t paced;         // 0: readView
        int unpacedPiecesFirst;    // read with readView before pacing
        std::size_t piece;         // the paced size, or the held bytes of readView
    } cases[] = {
        {"unpaced: the client's buffer", 64 << 10, 0, 0, 64 << 10},
        {"paced below the client's buffer", 1 << 20, 64 << 10, 0, 64 << 10},
        {"paced never more than the client's buffer", 64 << 10, 1 << 20, 0, 64 << 10},
        {"paced after reading ahead", 1 << 20, 64 << 10, 2, 64 << 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpClientOptions options = trustingServer();
        options.maxBufferedBytes = c.clientBuffer;
        HttpClient client(options);
        HttpRequest request = getRequest(url("/big"));
        // The size of the first piece is announced only when pacing starts with the first read.
        // The row that begins with two unpaced reads leaves it unset, so the client may already
        // hold more than one paced piece when pacing sets in.
        if (c.paced > 0 && c.unpacedPiecesFirst == 0)
            request.firstPiece = c.paced;
        HttpTransfer transfer = client.start(std::move(request));
        ASSERT_TRUE(runTask(transfer.head()).value);

        std::string received;
        std::vector<std::size_t> pacedPieces;
        std::size_t largestUnpaced = 0;
        for (int index = 0;; ++index) {
            // With unpacedPiecesFirst at 2, pieces 0 and 1 come from readView and the rest from
            // readPaced, all on the same transfer.
            const bool paced = c.paced > 0 && index >= c.unpacedPiecesFirst;
            const auto piece = paced ? runTask(transfer.readPaced(c.paced)) : runTask(transfer.readView());
            ASSERT_TRUE(piece.value) << piece.errorText();
            // Two layers of optional: the outer one is empty when the read failed, the inner one
            // when the body is over.
            if (!*piece.value)
                break;
            // Checked before the piece is appended, hence the sum. bodyEnded() may be true
            // together with the last piece, but not while bytes beyond this piece are still due.
            EXPECT_FALSE(transfer.bodyEnded() && received.size() + (*piece.value)->size() < body.size())
                << "ended with bytes still to read";
            if (paced)
                pacedPieces.push_back((*piece.value)->size());
            else
                largestUnpaced = std::max(largestUnpaced, (*piece.value)->size());
            received += **piece.value;
            letNetworkRun(2ms); // the reader falls behind
        }
        EXPECT_EQ(received.size(), body.size());
        // Compared inside EXPECT_TRUE, a mismatch does not print two strings of 3 MiB.
        EXPECT_TRUE(received == body);
        EXPECT_TRUE(transfer.bodyEnded());
        // Only the largest unpaced piece is judged, since the first and the last may be small.
        // CURL_MAX_WRITE_SIZE is 16 KiB, so with a 64 KiB buffer the largest has to lie between
        // 65536 and 81919 bytes.
        if (c.paced == 0) {
            // Held back at the limit: at most one more network read lands on top of it.
            EXPECT_GE(largestUnpaced, c.piece);
            EXPECT_LT(largestUnpaced, c.piece + CURL_MAX_WRITE_SIZE);
            continue;
        }
        ASSERT_FALSE(pacedPieces.empty());
        // The last piece is left out because it holds whatever remains and may be short. In the
        // row that reads ahead, the first paced piece is checked too, which is where a lump of
        // buffered data would show.
        for (std::size_t i = 0; i + 1 < pacedPieces.size(); ++i) {
            EXPECT_GE(pacedPieces[i], c.piece) << "piece " << i;
            EXPECT_LT(pacedPieces[i], c.piece + CURL_MAX_WRITE_SIZE) << "piece " << i;
        }
    }
}

TEST_F(HttpClientTest, OpenLimitEndsARequestWhoseConnectionNeverGetsReady)
{
    QTcpServer silent; // accepts connections and never answers the TLS handshake
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    ManualClock manual;
    // The manual clock is in place before the client exists and, being declared first, is
    // destroyed after it.
    ScopedClock scoped(manual);
    HttpClient client(trustingServer());
    // The connect limit of 60 s is far away, so the open limit of 3 s is the one that can fire.
    auto outcome = startTask(client.send(getRequest("https://127.0.0.1:" + std::to_string(silent.serverPort()) + "/",
                                                    {Millis(60000), Millis(3000), Millis(5000)})));
    letNetworkRun();
    // One millisecond short of the limit the request must still be pending; the next step of 1 ms
    // reaches exactly 3000 ms. The pair pins the limit from both sides.
    manual.advance(2999ms);
    letNetworkRun(20ms);
    EXPECT_FALSE(outcome->done);
    manual.advance(1ms);
    ASSERT_TRUE(pumpUntil([&] { return outcome->done; }, 2s));
    const auto error = outcome->errorAs<HttpError>();
    ASSERT_TRUE(error) << outcome->errorText();
    EXPECT_EQ(error->kind(), HttpErrorKind::TimedOut);
    EXPECT_STREQ(error->what(), "the request could not be opened within 3 s");
}

TEST_F(HttpClientTest, ConnectLimitCoversTheHandshake)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // The TCP connection itself succeeds, because the socket is listening; only the TLS handshake
    // hangs. With the other limits at 60 s, a timeout here means that the 200 ms also cover the
    // handshake.
    HttpClient client(trustingServer());
    // Real time, kept short: this limit is libcurl's own.
    const auto outcome = runTask(client.send(getRequest(
        "https://127.0.0.1:" + std::to_string(silent.serverPort()) + "/", {Millis(200), Millis(60000), Millis(60000)})));
    const auto error = outcome.errorAs<HttpError>();
    ASSERT_TRUE(error) << outcome.errorText();
    EXPECT_EQ(error->kind(), HttpErrorKind::TimedOut);
}

TEST_F(HttpClientTest, HeadLimitCountsFromTheSentRequest)
{
    server.stallBeforeHead("GET", "/slow");
    ManualClock manual;
    ScopedClock scoped(manual);
    HttpClient client(trustingServer());
    auto outcome = startTask(client.send(getRequest(url("/slow"), {Millis(3000), Millis(3000), Millis(5000)})));
    manual.advance(2000ms); // still opening: the open limit is not reached
    // The request has to reach the server before the clock moves on. Otherwise the next 4999 ms
    // would count against the open limit of 3 s, and the test would see the wrong timeout.
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount("/slow") == 1; }));
    manual.advance(4999ms); // 6999 ms after the start, 4999 ms after the request went out
    letNetworkRun(20ms);
    EXPECT_FALSE(outcome->done) << outcome->errorText();
    // The limit falls at 2000 + 5000 = 7000 ms. Had it been counted from the start, the request
    // would have ended at 5000 ms, before the check above.
    manual.advance(1ms);
    ASSERT_TRUE(pumpUntil([&] { return outcome->done; }, 2s));
    const auto error = outcome->errorAs<HttpError>();
    ASSERT_TRUE(error) << outcome->errorText();
    EXPECT_EQ(error->kind(), HttpErrorKind::TimedOut);
    EXPECT_STREQ(error->what(), "no answer within 5 s");
}

TEST_F(HttpClientTest, BodyLimitEndsAStalledBodyAfterWhatArrived)
{
    server.stallMidBody("GET", "/part", {200, {}, std::string(1000, 'z'), "application/octet-stream"}, 10);
    ManualClock manual;
    ScopedClock scoped(manual);
    HttpClient client(trustingServer());
    HttpTransfer transfer =
        client.start(getRequest(url("/part"), {Millis(3000), Millis(3000), Millis(5000), Millis(8000)}));
    ASSERT_TRUE(runTask(transfer.head()).value);
    const auto first = runTask(readAtLeast(transfer, 10));
    ASSERT_TRUE(first.value) << first.errorText();
    EXPECT_EQ(*first.value, std::string(10, 'z'));

    auto rest = startTask(transfer.read());
    // The clock has stood still since the start, so 7999 ms and then 1 ms add up to exactly 8 s.
    // The first step also passes the open limit of 3 s and the head limit of 5 s, which must no
    // longer matter once the head has arrived.
    manual.advance(7999ms);
    letNetworkRun(20ms);
    EXPECT_FALSE(rest->done);
    manual.advance(1ms);
    ASSERT_TRUE(pumpUntil([&] { return rest->done; }, 2s));
    const auto error = rest->errorAs<HttpError>();
    ASSERT_TRUE(error) << rest->errorText();
    EXPECT_EQ(error->kind(), HttpErrorKind::TimedOut);
    EXPECT_STREQ(error->what(), "the answer did not arrive within 8 s");
}

TEST_F(HttpClientTest, ConnectionsAreReusedOnlyWhenAsked)
{
    server.route("GET", "/ping", {200, {}, "pong"});
    for (const bool reuse : {false, true}) {
        SCOPED_TRACE(reuse ? "reuse" : "no reuse");
        HttpClientOptions options = trustingServer();
        options.reuseConnections = reuse;
        // A new client for each pass, so no connection is carried over from the pass before.
        HttpClient client(options);
        for (int i = 0; i < 2; ++i) {
            const auto outcome = runTask(client.send(getRequest(url("/ping"))));
            ASSERT_TRUE(outcome.value) << outcome.errorText();
            EXPECT_EQ(outcome.value->body, "pong");
        }
        const auto requests = server.requests();
        ASSERT_GE(requests.size(), 2u);
        // The server sees the client's port, and two requests from the same port came over one
        // connection. Its record grows across both passes, so the last two entries are the ones of
        // this pass.
        const bool sameConnection = requests[requests.size() - 1].remotePort == requests[requests.size() - 2].remotePort;
        EXPECT_EQ(sameConnection, reuse);
    }
}

TEST_F(HttpClientTest, PerHostLimitHoldsBackFurtherConnections)
{
    for (const long limit : {0L, 1L}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        // Each pass has its own server, so the counts start at zero and release() does not affect
        // the other pass.
        TlsTestServer held;
        held.stallBeforeHead("GET", "/slow");
        HttpClientOptions options;
        options.caFile = held.caFile().string();
        options.reuseConnections = true;
        options.maxConnectionsPerHost = limit;
        HttpClient client(options);
        auto first = startTask(client.send(getRequest(held.baseUrl() + "/slow")));
        auto second = startTask(client.send(getRequest(held.baseUrl() + "/slow")));
        ASSERT_TRUE(pumpUntil([&] { return held.requestCount("/slow") >= 1; }));
        // The first request has arrived; this gives the second one time to follow. With limit 0
        // both show up at once, with limit 1 the second must stay away.
        letNetworkRun(100ms);
        EXPECT_EQ(held.requestCount("/slow"), limit == 1 ? 1u : 2u);
        held.release();
        ASSERT_TRUE(pumpUntil([&] { return first->done && second->done; }));
        EXPECT_TRUE(first->value && second->value) << first->errorText() << " / " << second->errorText();
        // The request held back by the limit was only delayed: after the release it reached the
        // server as well.
        EXPECT_EQ(held.requestCount("/slow"), 2u);
    }
}

TEST_F(HttpClientTest, RunsOnAThreadWithItsOwnEventLoop)
{
    server.route("GET", "/ping", {200, {}, "pong"});
    QThread thread;
    thread.start();
    QObject context;
    // An object that lives on the other thread makes invokeMethod queue the call there instead of
    // running it here. The lambda refers to locals of this test, which waits for the answer below.
    context.moveToThread(&thread);
    std::promise<std::string> answer;
    const HttpClientOptions options = trustingServer();
    const std::string address = url("/ping");
    QMetaObject::invokeMethod(&context, handedOver([&] {
        // The client and its request live and end on the transfer thread.
        (void)[](HttpClientOptions options, std::string address, std::promise<std::string>& answer) -> QCoro::Task<> {
            HttpClient client(options);
            try {
                const HttpResponse response = co_await client.send(getRequest(address));
                // The suffix spoils the comparison below if the coroutine was resumed on the main
                // thread. An exception's text travels the same way, so a failure shows its reason.
                answer.set_value(response.body + (QThread::currentThread() == qApp->thread() ? " on the main thread" : ""));
            } catch (const std::exception& error) {
                answer.set_value(error.what());
            }
        }(options, address, answer);
    }));
    auto result = answer.get_future();
    // This blocks the main thread without running its event loop, so the answer can only come
    // through the loop of the other thread.
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(result.get(), "pong");
    thread.quit();
    // The thread has to be finished before its QThread is destroyed; Qt aborts the program
    // otherwise.
    thread.wait();
}

TEST_F(HttpClientTest, ProxySettingsOfTheEnvironmentAreIgnored)
{
    server.route("GET", "/ping", {200, {}, "pong"});
    // A client that picked up one of these variables would turn to this address and never get the
    // "pong" of the test server.
    const std::string deadProxy = "http://127.0.0.1:9";
    test::ScopedEnv a("https_proxy", deadProxy), b("HTTPS_PROXY", deadProxy), c("http_proxy", deadProxy),
        d("all_proxy", deadProxy), e("ALL_PROXY", deadProxy);
    HttpClient client(trustingServer());
    const auto outcome = runTask(client.send(getRequest(url("/ping"))));
    ASSERT_TRUE(outcome.value) << outcome.errorText();
    EXPECT_EQ(outcome.value->body, "pong");
}

TEST_F(HttpClientTest, OnlyTrustedAuthoritiesAreAccepted)
{
    TlsTestServer other;
    server.route("GET", "/ping", {200, {}, "pong"});
    other.route("GET", "/ping", {200, {}, "pong"});
    // Each row is tried against both servers. They have different authorities, so trusting one
    // must not let the other in.
    struct Case {
        const char* name;
        std::string caFile;
        std::string systemBundle;
        bool serverTrusted;
        bool otherTrusted;
    };
    const Case cases[] = {
        {"system store only", "", "", false, false},
        {"another server's authority", other.caFile().string(), "", false, true},
        {"the server's authority", server.caFile().string(), "", true, false},
        {"extra authority on top of the system store", server.caFile().string(), other.caFile().string(), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpClientOptions options;
        options.caFile = c.caFile;
        options.systemCaBundle = c.systemBundle;
        HttpClient client(options);
        for (const auto& [target, trusted] : {std::pair{&server, c.serverTrusted}, std::pair{&other, c.otherTrusted}}) {
            const auto outcome = runTask(client.send(getRequest(target->baseUrl() + "/ping")));
            if (trusted) {
                ASSERT_TRUE(outcome.value) << outcome.errorText();
                EXPECT_EQ(outcome.value->status, 200);
            } else {
                const auto error = outcome.errorAs<HttpError>();
                ASSERT_TRUE(error) << "a server outside the trusted authorities was accepted";
                // The kind matters: a refused connection or a timeout would also be an HttpError,
                // but would say nothing about trust.
                EXPECT_EQ(error->kind(), HttpErrorKind::Certificate) << error->what();
            }
        }
    }
}

TEST_F(HttpClientTest, AbortEndsARequestWaitingForItsHead)
{
    server.stallBeforeHead("GET", "/slow");
    HttpClient client(trustingServer());
    HttpTransfer transfer = client.start(getRequest(url("/slow")));
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount("/slow") == 1; }));
    // The wait for the head is already pending when abort() comes, so the abort has to wake it.
    auto head = startTask(transfer.head());
    letNetworkRun(20ms);
    EXPECT_FALSE(head->done);
    transfer.abort();
    ASSERT_TRUE(pumpUntil([&] { return head->done; }));
    const auto error = head->errorAs<HttpError>();
    ASSERT_TRUE(error) << head->errorText();
    EXPECT_EQ(error->kind(), HttpErrorKind::Aborted);
}

TEST_F(HttpClientTest, AbortSignalEndsABodyAndDropsWhatWaits)
{
    server.stallMidBody("GET", "/part", {200, {}, std::string(1000, 'z'), "application/octet-stream"}, 10);
    HttpClient client(trustingServer());
    HttpRequest request = getRequest(url("/part"));
    // Taken before the request is moved into the client. The test relies on this copy still
    // reaching the running transfer.
    AbortSignal signal = request.abortSignal;
    HttpTransfer transfer = client.start(std::move(request));
    ASSERT_TRUE(runTask(transfer.head()).value);
    letNetworkRun(); // the first bytes arrive and wait for the reader
    signal.abort();
    // Ten bytes have been sent by now, yet the read must answer with the abort and not hand them
    // out first.
    const auto piece = runTask(transfer.read());
    const auto error = piece.errorAs<HttpError>();
    ASSERT_TRUE(error) << "read after the abort answered data";
    EXPECT_EQ(error->kind(), HttpErrorKind::Aborted);
}

TEST_F(HttpClientTest, ThrownAbortSignalFailsANewRequestBeforeItIsSent)
{
    server.route("GET", "/ping", {200, {}, "pong"});
    HttpClient client(trustingServer());
    HttpRequest request = getRequest(url("/ping"));
    request.abortSignal.abort();
    const auto outcome = runTask(client.send(std::move(request)));
    const auto error = outcome.errorAs<HttpError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), HttpErrorKind::Aborted);
    // Gives a request sent by mistake time to reach the server; without the pause a count of zero
    // would prove little.
    letNetworkRun();
    EXPECT_EQ(server.requestCount("/ping"), 0u);
}

TEST_F(HttpClientTest, ClosingTheClientFailsItsRequests)
{
    server.stallBeforeHead("GET", "/slow");
    // Held by pointer so that the client can be destroyed while its request is still waiting. The
    // task has to finish with an error instead of hanging, and the error is of kind Network, not
    // Aborted.
    auto client = std::make_unique<HttpClient>(trustingServer());
    auto outcome = startTask(client->send(getRequest(url("/slow"))));
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount("/slow") == 1; }));
    client.reset();
    ASSERT_TRUE(pumpUntil([&] { return outcome->done; }));
    const auto error = outcome->errorAs<HttpError>();
    ASSERT_TRUE(error) << outcome->errorText();
    EXPECT_EQ(error->kind(), HttpErrorKind::Network);
    EXPECT_STREQ(error->what(), "the client was closed");
}

TEST_F(HttpClientTest, PostCarriesItsBodyAndOnlyTheHeadersGiven)
{
    server.route("POST", "/echo", {200, {}, "{}"});
    HttpClient client(trustingServer());
    HttpRequest request = getRequest(url("/echo"));
    request.method = "POST";
    request.headers = {{"X-One", "1"}};
    request.body = std::string(2 << 20, 'p'); // large enough for libcurl to ask "Expect: 100-continue"
    const auto outcome = runTask(client.send(request));
    ASSERT_TRUE(outcome.value) << outcome.errorText();
    const auto recorded = server.requests();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_TRUE(recorded[0].body == request.body);
    EXPECT_EQ(recorded[0].header("X-One"), "1");
    // libcurl by itself adds a form content type to a POST, and "Expect" to a large one. Neither
    // may show up unless the caller gave it.
    for (const char* absent : {"content-type", "user-agent", "expect", "authorization"})
        EXPECT_FALSE(recorded[0].header(absent)) << absent;
}

TEST_F(HttpClientTest, HeaderWithALineBreakIsRefusedBeforeSending)
{
    server.route("GET", "/ping", {200, {}, "pong"});
    HttpClient client(trustingServer());
    HttpRequest request = getRequest(url("/ping"));
    // Written out as it stands, the line break would end X-Token and make X-Injected a header of
    // its own. The whole request has to fail, not just this header.
    request.headers = {{"X-Token", "abc\r\nX-Injected: 1"}};
    const auto outcome = runTask(client.send(request));
    ASSERT_TRUE(outcome.errorAs<HttpError>());
    letNetworkRun();
    EXPECT_EQ(server.requestCount("/ping"), 0u);
}

} // namespace
} // namespace cvn
