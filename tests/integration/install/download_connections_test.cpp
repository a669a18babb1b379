/*
 * Runs fetches against a test server that can be told, path by path, to answer wrongly, and checks
 * what reaches the caller: status, body, error and the count of consecutive failures. A test
 * starts its fetches, pumps events until their outcome objects are done, and then reads the
 * outcomes together with the collected bodies. Rules about time are tested by advancing a manual
 * clock, so the spacing of client replacements and the balancer's periods pass without real
 * waiting. The last test creates, uses and destroys the layer on a transfer thread and checks that
 * the pieces arrive there.
 */
#include "connections_fixture.h"

#include "install/slow_connection.h"
#include "install/transfer_thread.h"
#include "net/http_error.h"

#include <QThread>

namespace cvn::test {
namespace {

using namespace std::chrono_literals;

const std::string kFile = "/g/1.0/files/data.bin";

class DownloadConnectionsTest : public ConnectionsTest {
protected:
    // The initializer of m_content runs before this body, so the content is ready when it is
    // registered.
    DownloadConnectionsTest() { m_server.addFile(kFile, m_content); }

    // 3 MiB are 3145728 bytes: the ranges up to 1999999 and from 3000000 lie inside the file, and
    // one starting at 4000000 lies past its end.
    std::string m_content = testContent(3 << 20);
};

TEST_F(DownloadConnectionsTest, StreamsWholeFilesAndRangesIntoTheWriter)
{
    auto whole = std::make_shared<Received>();
    auto part = std::make_shared<Received>();
    auto tail = std::make_shared<Received>();
    // All three are started before the first wait, so they can overlap; a piece handed to the
    // wrong receiver would show in the comparisons below.
    auto wholeFetch = fetch(kFile, std::nullopt, whole);
    auto partFetch = fetch(kFile, "bytes=1000-1999999", part);
    auto tailFetch = fetch(kFile, "bytes=3000000-", tail);
    waitFor([&] { return wholeFetch->done && partFetch->done && tailFetch->done; });

    EXPECT_EQ(wholeFetch->value, 200) << wholeFetch->errorText();
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings, megabytes of them,
    // on a mismatch.
    EXPECT_TRUE(whole->body == m_content);
    EXPECT_EQ(partFetch->value, 206) << partFetch->errorText();
    // A range includes both its ends: 1999999 - 1000 + 1 gives 1999000 bytes.
    EXPECT_TRUE(part->body == m_content.substr(1000, 1999000));
    EXPECT_EQ(tailFetch->value, 206);
    EXPECT_TRUE(tail->body == m_content.substr(3000000));
    // The fetch without a range has an entry here too, so the list counts requests and not just
    // ranges.
    EXPECT_EQ(m_server.rangesAsked(kFile).size(), 3u);
    EXPECT_EQ(m_connections->consecutiveFailures(), 0);
}

// What the layer hands on for each kind of misbehaving answer: the downloader
// judges the content; the layer reports status, bytes and errors faithfully and
// counts only real failures against the connection.
TEST_F(DownloadConnectionsTest, PassesOnWhatAFaultyServerAnswers)
{
    struct Case {
        const char* name;
        Fault fault;
        std::optional<std::string> range;
        int status;                   // 0: the fetch fails
        std::size_t receivedBytes;    // checked when it succeeds
        // Offset of the first byte that differs from the published content; empty when no
        // difference is expected or the body is not compared.
        std::optional<std::size_t> differingAt;
        // Holds right after the case; counting starts at zero because the round before ended with
        // a good request.
        int failuresCounted;
    };
    const std::size_t size = m_content.size();
    // A refused status is still a fetch that succeeded: the status comes back and no bytes are
    // delivered. The range 0-9999 asks for 10000 bytes, so 500 fewer make 9500 and 500 more make
    // 10500, while 4096 bytes beyond the announced length leave the delivered count at 10000. Only
    // the connection closed mid-body counts as a failure.
    const Case cases[] = {
        {"404 is refused unread", Fault::withStatus(404), std::nullopt, 404, 0, {}, 0},
        {"500 is refused unread", Fault::withStatus(500), "bytes=0-99", 500, 0, {}, 0},
        {"a range past the end is answered 416", Fault{}, "bytes=4000000-", 416, 0, {}, 0},
        {"a range ignored comes whole with 200", Fault::ignoreRange(), "bytes=100-199", 200, size, {}, 0},
        {"a connection closed mid-body fails the request", Fault::closeMidBody(1 << 20), std::nullopt, 0, 0, {}, 1},
        {"a short answer ends early without an error", Fault::shorterThanAsked(500), "bytes=0-9999", 206, 9500, {}, 0},
        {"a long answer brings more than asked", Fault::longerThanAsked(500), "bytes=0-9999", 206, 10500, {}, 0},
        {"bytes beyond the announced length are not delivered", Fault::moreThanAnnounced(4096), "bytes=0-9999", 206,
         10000, {}, 0},
        {"a corrupt byte arrives as sent", Fault::corruptByte(12345), std::nullopt, 200, size, 12345, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.setFault(kFile, c.fault);
        auto received = std::make_shared<Received>();
        auto outcome = fetch(kFile, c.range, received);
        waitFor([&] { return outcome->done; });
        // Bytes that came before the break may already be in the receiver, so a failed fetch is
        // checked by its error type alone.
        if (c.status == 0) {
            EXPECT_TRUE(outcome->errorAs<HttpError>()) << outcome->errorText();
        } else {
            ASSERT_EQ(outcome->value, c.status) << outcome->errorText();
            EXPECT_EQ(received->body.size(), c.receivedBytes);
            // A 200 starts at the first byte of the file even when a range was asked, so it
            // compares with the whole content; a 206 is checked by its length only.
            if (c.status == 200 && !c.differingAt) {
                EXPECT_TRUE(received->body == m_content);
            }
        }
        if (c.differingAt) {
            // std::mismatch is given no end for the second sequence and would read past it if the
            // body were longer, so the sizes must agree first.
            ASSERT_EQ(received->body.size(), size);
            const auto mismatch = std::mismatch(received->body.begin(), received->body.end(), m_content.begin());
            EXPECT_EQ(static_cast<std::size_t>(mismatch.first - received->body.begin()), *c.differingAt);
        }
        // Must be read before the good request below, which sets the count back to zero.
        EXPECT_EQ(m_connections->consecutiveFailures(), c.failuresCounted);
        m_server.setFault(kFile, Fault{});
        // A good request between the cases starts the failure count again. Surplus
        // bytes left on a kept-alive connection spoil the next answer read from it
        // (a network error, which the downloader retries): the second try is clean.
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto good = fetch(kFile, "bytes=0-0", std::make_shared<Received>());
            waitFor([&] { return good->done; });
            if (good->value == 206)
                break;
            // Reached only when the answer was not 206: passes on the first try and fails the test
            // on the second.
            EXPECT_EQ(attempt, 0) << good->errorText();
        }
        EXPECT_EQ(m_connections->consecutiveFailures(), 0);
    }
}

TEST_F(DownloadConnectionsTest, AStopEndsRequestsQuietlyBeforeAndDuringTheBody)
{
    m_server.addFile("/waiting", "never sent");
    m_server.setFault("/waiting", Fault::stallBeforeHead());
    m_server.setFault(kFile, Fault::metered());
    auto received = std::make_shared<Received>();
    auto streaming = fetch(kFile, std::nullopt, received);
    auto waiting = fetch("/waiting", std::nullopt, std::make_shared<Received>());
    // Lets 100000 of the 3145728 bytes through, so the stop below is sure to find this body
    // unfinished.
    m_server.grant(kFile, 100'000);
    waitFor([&] { return received->body.size() == 100'000 && m_server.requestCount("/waiting") == 1; });

    m_stop.abort();
    waitFor([&] { return streaming->done && waiting->done; });
    // A stop is not an error. A fetch that already had its head returns the status from it, and
    // one still waiting for the head returns 0, so a caller has to read 0 as stopped and a 200 as
    // no proof of a complete body.
    EXPECT_EQ(streaming->value, 200) << streaming->errorText();
    EXPECT_EQ(waiting->value, 0) << waiting->errorText();
    EXPECT_EQ(m_connections->consecutiveFailures(), 0);

    // Started after the stop, which stays in force: the fetch ends with 0 and the server still
    // counts only the streaming request.
    auto later = fetch(kFile, std::nullopt, std::make_shared<Received>());
    waitFor([&] { return later->done; });
    EXPECT_EQ(later->value, 0);
    EXPECT_EQ(m_server.requestCount(kFile), 1u) << "a stopped run sends no new request";
}

TEST_F(DownloadConnectionsTest, AWriterThatFailsEndsTheRequestWithItsErrorEvenWhenStopping)
{
    // The round that stops comes last, since a fetch started after a stop ends without reaching
    // its writer.
    for (const bool stopping : {false, true}) {
        SCOPED_TRACE(stopping ? "while the run stops" : "while it runs");
        AbortSignal stop = m_stop;
        auto outcome = startTask(m_connections->fetch(
            m_server.url(kFile), std::nullopt, [](const HttpHead&) { return true; },
            [stop, stopping](std::string_view) mutable -> QCoro::Task<> {
                if (stopping)
                    stop.abort();
                // The co_return after this is not reached, but it makes the lambda a coroutine:
                // the exception is kept in the task and thrown at whoever awaits it, instead of
                // leaving the call itself.
                throw std::runtime_error("No space left on device");
                co_return;
            }));
        m_fetches.push_back(outcome);
        waitFor([&] { return outcome->done; });
        // The writer's error wins over the stop; otherwise a full disk met during a pause would
        // look like a quiet end.
        EXPECT_EQ(outcome->errorText(), "No space left on device");
    }
}

TEST_F(DownloadConnectionsTest, AHeldWriterHoldsTheNetworkRead)
{
    const std::string big = "/big.bin";
    const std::string content = testContent(64 << 20, 7);
    m_server.addFile(big, content);
    Gate gate;
    auto received = std::make_shared<Received>();
    auto outcome = fetch(big, std::nullopt, received, &gate);
    waitFor([&] { return gate.holding(); });
    // Give the server every chance to push more while the writer holds.
    pumpUntil([] { return false; }, 500ms);
    // The next piece is handed over only after the writer's task for the one before has ended.
    EXPECT_EQ(received->pieces, 1u);
    // Some bytes can sit in buffers between server and writer, so the bound is not zero but 24
    // MiB, well below the 64 MiB of the file.
    EXPECT_LT(m_server.bytesServed(big), 24u << 20) << "the server kept sending into memory";

    gate.open();
    waitFor([&] { return outcome->done; });
    EXPECT_EQ(outcome->value, 200) << outcome->errorText();
    EXPECT_TRUE(received->body == content);
}

TEST_F(DownloadConnectionsTest, ClosesTheOldClientWhenItReplacesIt)
{
    m_server.addFile("/slow", testContent(1 << 20, 3));
    // Stalls after 1000 bytes and so keeps a request open on the first client while other requests
    // fail around it.
    m_server.setFault("/slow", Fault::stallMidBody(1000));
    auto onOldClient = fetch("/slow", std::nullopt, std::make_shared<Received>());
    waitFor([&] { return m_server.bytesServed("/slow") == 1000; });

    m_server.setFault(kFile, Fault::closeMidBody(1000));
    // The fourth failure in a row brings the replacement; the stalled request does not interrupt
    // the row, as it has neither succeeded nor failed.
    for (int i = 0; i < 4; ++i) {
        auto failing = fetch(kFile, std::nullopt, std::make_shared<Received>());
        waitFor([&] { return failing->done; });
        ASSERT_TRUE(failing->error);
    }
    EXPECT_EQ(m_connections->clientsReplaced(), 1);
    waitFor([&] { return onOldClient->done; });
    // Closing the old client is what ends the stalled request, and its caller sees a network
    // error, not a quiet stop with status 0.
    const auto error = onOldClient->errorAs<HttpError>();
    ASSERT_TRUE(error) << onOldClient->errorText();
    EXPECT_EQ(error->kind(), HttpErrorKind::Network);

    m_server.setFault(kFile, Fault{});
    auto onNewClient = fetch(kFile, "bytes=0-9", std::make_shared<Received>());
    waitFor([&] { return onNewClient->done; });
    EXPECT_EQ(onNewClient->value, 206) << onNewClient->errorText();
    EXPECT_EQ(m_connections->consecutiveFailures(), 0);
}

TEST_F(DownloadConnectionsTest, ReplacesTheClientAtMostOncePerSpacing)
{
    m_server.setFault(kFile, Fault::closeMidBody(10));
    auto failTimes = [&](int count) {
        for (int i = 0; i < count; ++i) {
            auto failing = fetch(kFile, std::nullopt, std::make_shared<Received>());
            waitFor([&] { return failing->done; });
        }
    };
    failTimes(4);
    EXPECT_EQ(m_connections->clientsReplaced(), 1);
    m_clock.advance(10s);
    // 10 s after the first replacement the spacing still holds, so four more failures replace
    // nothing. The count reads 4 and not 8 because the replacement had set it back to zero.
    failTimes(4);
    EXPECT_EQ(m_connections->clientsReplaced(), 1);
    EXPECT_EQ(m_connections->consecutiveFailures(), 4);
    m_clock.advance(10s);
    // At 20 s another replacement is allowed. The count was kept at 4, so a single failure is
    // enough to bring it, and it clears the count again.
    failTimes(1);
    EXPECT_EQ(m_connections->clientsReplaced(), 2);
    EXPECT_EQ(m_connections->consecutiveFailures(), 0);
}

class LimitedConnectionsTest : public ConnectionsTest {
protected:
    // Static because the constructor calls it to build the argument for the base class, before
    // there is an object to call a member on.
    static ConnectionTunables limits()
    {
        ConnectionTunables tunables;
        tunables.requestSlots = 2;
        tunables.balancerFloor = 10'000; // bytes per second: small grants suffice
        return tunables;
    }
    LimitedConnectionsTest() : ConnectionsTest(limits()) {}
};

TEST_F(LimitedConnectionsTest, KeepsAtMostTheSlotsInFlight)
{
    const std::vector<std::string> paths = {"/a", "/b", "/c", "/d"};
    std::vector<std::shared_ptr<TaskOutcome<int>>> outcomes;
    for (const std::string& path : paths) {
        m_server.addFile(path, testContent(1000, 5));
        // An answer held before its head keeps its slot, so with two slots the third and fourth
        // fetch have to queue.
        m_server.setFault(path, Fault::stallBeforeHead());
        outcomes.push_back(fetch(path, std::nullopt, std::make_shared<Received>()));
    }
    waitFor([&] { return m_server.activeAnswers() == 2; });
    // A surplus request would need time to arrive; pumping for 300 ms gives it the chance before
    // the counts are read.
    pumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(m_server.requestCount("/a") + m_server.requestCount("/b"), 2u);
    EXPECT_EQ(m_server.requestCount("/c") + m_server.requestCount("/d"), 0u);
    EXPECT_EQ(m_connections->requestSlots().waiting(), 2u);

    m_server.release();
    waitFor([&] { return std::all_of(outcomes.begin(), outcomes.end(), [](const auto& o) { return o->done; }); });
    for (const auto& outcome : outcomes)
        EXPECT_EQ(outcome->value, 200) << outcome->errorText();
    // This is the peak over the whole test, so it also covers the moment when freed slots pass to
    // the waiting fetches.
    EXPECT_EQ(m_server.mostAnswersAtOnce(), 2u);
    EXPECT_EQ(m_connections->requestSlots().inUse(), 0u);
}

TEST(DownloadConnectionsBalancer, EndsTheRequestFarBehindTheOthersWithoutCountingAFailure)
{
    ManualClock manual;
    ScopedClock scoped(manual);
    FaultyFileServer server;
    ConnectionTunables tunables;
    tunables.balancerFloor = 10'000;
    HttpClientOptions trust;
    trust.caFile = server.caFile().string();
    AbortSignal stop;
    DownloadConnections connections(trust, stop, tunables);
    connections.startBalancer();

    const std::vector<std::string> paths = {"/fast1", "/fast2", "/fast3", "/slow"};
    std::vector<std::shared_ptr<TaskOutcome<int>>> outcomes;
    std::vector<std::shared_ptr<Received>> received;
    for (const std::string& path : paths) {
        // 4 MiB are far more than the 600000 bytes a fast path is granted in three periods, so no
        // request ends by completing.
        server.addFile(path, testContent(4 << 20, 9));
        server.setFault(path, Fault::metered());
        received.push_back(std::make_shared<Received>());
        auto sink = received.back();
        outcomes.push_back(startTask(connections.fetch(
            server.url(path), std::nullopt, [](const HttpHead&) { return true; },
            [sink](std::string_view piece) -> QCoro::Task<> {
                sink->body += piece;
                co_return;
            })));
    }
    std::vector<std::size_t> expected(paths.size(), 0);
    // The slow path gets a twentieth of what the others get in a period.
    const std::vector<std::size_t> perPeriod = {200'000, 200'000, 200'000, 10'000};
    for (int period = 1; period <= 3; ++period) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            server.grant(paths[i], perPeriod[i]);
            expected[i] += perPeriod[i];
        }
        // The granted bytes must have arrived before the clock moves, or they would be counted in
        // the wrong period.
        ASSERT_TRUE(pumpUntil([&] {
            for (std::size_t i = 0; i < paths.size(); ++i)
                if (received[i]->body.size() != expected[i])
                    return false;
            return true;
        }));
        manual.advance(tunables.balancerPeriod);
        pumpEvents();
        // Two slow periods are tolerated; the third ends the request.
        EXPECT_EQ(outcomes[3]->done, period == 3) << "period " << period;
    }
    ASSERT_TRUE(pumpUntil([&] { return outcomes[3]->done; }));
    EXPECT_TRUE(outcomes[3]->errorAs<SlowConnectionSignal>()) << outcomes[3]->errorText();
    EXPECT_EQ(outcomes[3]->errorText(), "slower than the other connections");
    EXPECT_EQ(connections.consecutiveFailures(), 0);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(outcomes[i]->done);

    // The three fast requests still wait for bytes, so the stop has to end them, and the wait
    // below keeps their tasks from outliving the connections they use.
    connections.stopBalancer();
    stop.abort();
    ASSERT_TRUE(pumpUntil([&] { return std::all_of(outcomes.begin(), outcomes.end(), [](const auto& o) { return o->done; }); }));
}

struct ThreadFetch {
    int status = 0;
    std::string body;
    // Combined with the check of each new piece, so one piece on another thread leaves it false
    // for good.
    bool everyPieceOnThatThread = true;
    QThread* thread = nullptr;
};

// A whole run of the layer on the thread this runs on: created, used, destroyed.
QCoro::Task<ThreadFetch> fetchOnThisThread(std::string url, std::string caFile)
{
    // The parameters are taken by value so that the coroutine frame owns them; references could
    // dangle once it suspends.
    HttpClientOptions trust;
    trust.caFile = std::move(caFile);
    DownloadConnections connections(trust, AbortSignal());
    connections.startBalancer();
    ThreadFetch result;
    result.thread = QThread::currentThread();
    auto fetching = connections.fetch(
        std::move(url), std::nullopt, [](const HttpHead& head) { return head.status == 200; },
        [&result](std::string_view piece) -> QCoro::Task<> {
            result.everyPieceOnThatThread = result.everyPieceOnThatThread && QThread::currentThread() == result.thread;
            result.body += piece;
            co_return;
        });
    result.status = co_await fetching;
    // Balancer and client are shut down on the thread that created them, before the frame destroys
    // the connections.
    connections.stopBalancer();
    connections.closeClient();
    co_return result;
}

TEST(DownloadConnectionsOnTheTransferThread, RunsTheWholeRunThereAndHandsTheResultBack)
{
    FaultyFileServer server;
    const std::string content = testContent(1 << 20, 4);
    server.addFile("/file", content);
    server.setFault("/file", Fault::trickle(128 << 10, 20ms));
    TransferThread transfers;
    // The coroutine uses its closure, a temporary that dies at the end of this statement, so it
    // has to finish inside runTask.
    auto outcome = runTask([&]() -> QCoro::Task<ThreadFetch> {
        // The captures are evaluated here, so the server object is not touched from the transfer
        // thread.
        auto running = transfers.run([url = server.url("/file"), ca = server.caFile().string()] {
            return fetchOnThisThread(url, ca);
        });
        co_return co_await running;
    }());
    ASSERT_TRUE(outcome.value) << outcome.errorText();
    EXPECT_EQ(outcome.value->status, 200);
    EXPECT_TRUE(outcome.value->body == content);
    EXPECT_TRUE(outcome.value->everyPieceOnThatThread);
    EXPECT_NE(outcome.value->thread, QThread::currentThread());
    EXPECT_GE(server.bytesServed("/file"), content.size());
}

} // namespace
} // namespace cvn::test
