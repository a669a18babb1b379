#include "connections_fixture.h"

#include "net/http_error.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cvn::test {
namespace {

using namespace std::chrono_literals;

const std::string kFile = "/g/1.0/files/data.bin";

class DownloadWatchdogsTest : public ConnectionsTest {
protected:
    DownloadWatchdogsTest() { m_server.addFile(kFile, testContent(1 << 20)); }

    // Starts a metered fetch and lets `bytes` arrive.
    std::shared_ptr<TaskOutcome<int>> streamSome(std::uint64_t bytes, std::shared_ptr<Received> received,
                                                 Gate* gate = nullptr)
    {
        // Set before the fetch starts, so that the server sends only what grant() allows; the wait
        // below then leaves the transfer idle at exactly that count.
        m_server.setFault(kFile, Fault::metered());
        auto outcome = fetch(kFile, std::nullopt, received, gate);
        m_server.grant(kFile, bytes);
        waitFor([&] { return received->body.size() == bytes; });
        return outcome;
    }

    // Advances the manual clock and lets the layer react.
    void advance(Millis step)
    {
        m_clock.advance(step);
        pumpEvents();
    }

    // The request still runs a millisecond before limit has passed and has timed
    // out (with message, when given) once it has.
    void expectTimeOutAfter(const std::shared_ptr<TaskOutcome<int>>& outcome, Millis limit,
                            std::optional<std::string> message = std::nullopt)
    {
        // The limit counts from the clock's present reading, so a caller that has already advanced
        // passes the remainder. For 20 s the clock stops at 19.999 s, then reaches 20 s.
        advance(limit - 1ms);
        EXPECT_FALSE(outcome->done);
        advance(1ms);
        waitFor([&] { return outcome->done; });
        const auto error = outcome->errorAs<HttpError>();
        ASSERT_TRUE(error) << outcome->errorText();
        EXPECT_EQ(error->kind(), HttpErrorKind::TimedOut);
        if (message) {
            EXPECT_EQ(outcome->errorText(), *message);
        }
    }
};

TEST_F(DownloadWatchdogsTest, ABodyThatStopsFailsAfterTwentySecondsOfSilence)
{
    auto received = std::make_shared<Received>();
    auto outcome = streamSome(1000, received);
    expectTimeOutAfter(outcome, 20s, "no data for 20 s");
    EXPECT_EQ(m_connections->consecutiveFailures(), 1);
}

TEST_F(DownloadWatchdogsTest, ATrickleFailsAtTheEndOfItsWindowThoughNeverSilentForLong)
{
    auto received = std::make_shared<Received>();
    auto outcome = streamSome(1000, received);
    // The grant at 15 s breaks the silence: at 30 s the quiet stretch is 15 s, under the 20 s
    // limit, so only the 2,000 bytes in the window can fail the request.
    advance(15s);
    m_server.grant(kFile, 1000);
    waitFor([&] { return received->body.size() == 2000; });
    expectTimeOutAfter(outcome, 15s, "too slow: under 64 KB in 30 s");
    EXPECT_EQ(m_connections->consecutiveFailures(), 1);
}

TEST_F(DownloadWatchdogsTest, ABodyFastEnoughForEveryWindowRuns)
{
    auto received = std::make_shared<Received>();
    std::uint64_t total = 25'000;
    auto outcome = streamSome(total, received);
    // With the first 25,000 bytes, 250,000 arrive in 90 s, well short of the 1 MiB file, so the
    // request cannot have ended by completing.
    for (int step = 0; step < 9; ++step) { // three windows of 75,000 bytes
        advance(10s);
        m_server.grant(kFile, 25'000);
        total += 25'000;
        waitFor([&] { return received->body.size() == total; });
    }
    EXPECT_FALSE(outcome->done) << outcome->errorText();
}

TEST_F(DownloadWatchdogsTest, TimeSpentWritingIsNotSilence)
{
    Gate gate;
    auto received = std::make_shared<Received>();
    auto outcome = streamSome(1000, received, &gate);
    // The receiver must be held in its write before the clock moves; otherwise 25 s would count as
    // silence, past the 20 s limit.
    ASSERT_TRUE(gate.holding());
    advance(25s);
    EXPECT_FALSE(outcome->done);
    gate.open();
    m_server.grant(kFile, (1 << 20) - 1000);
    waitFor([&] { return outcome->done; });
    EXPECT_EQ(outcome->value, 200) << outcome->errorText();
}

TEST_F(DownloadWatchdogsTest, AnAnswerWhoseHeadDoesNotComeFailsAfterThirtySeconds)
{
    m_server.setFault(kFile, Fault::stallBeforeHead());
    auto outcome = fetch(kFile, std::nullopt, std::make_shared<Received>());
    // The request has to reach the server before the clock moves, so that the 30 s are spent
    // waiting for the head.
    waitFor([&] { return m_server.requestCount(kFile) == 1; });
    expectTimeOutAfter(outcome, 30s);
    EXPECT_EQ(m_connections->consecutiveFailures(), 1);
    EXPECT_EQ(m_connections->clientsReplaced(), 0);
}

// A port that takes connections into its backlog and never speaks: the TLS
// handshake never completes.
class SilentPort {
public:
    // Port 0 in the zeroed address lets the system pick a free port, which getsockname reads back.
    // Nothing calls accept; the kernel completes the TCP connection from the backlog.
    SilentPort()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(m_socket, 16);
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~SilentPort() { ::close(m_socket); }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/file"; }

private:
    int m_socket = -1;
    int m_port = 0;
};

TEST_F(DownloadWatchdogsTest, AConnectionThatDoesNotOpenWeighsAsARunOfFailures)
{
    SilentPort silent;
    auto outcome = startTask(m_connections->fetch(
        silent.url(), std::nullopt, [](const HttpHead&) { return true; },
        [](std::string_view) -> QCoro::Task<> { co_return; }));
    m_fetches.push_back(outcome);
    // The condition never holds, so this runs events for 200 ms of real time and lets the
    // connection attempt begin before the manual clock moves.
    pumpUntil([] { return false; }, 200ms);
    expectTimeOutAfter(outcome, 15s);
    // Raised to the threshold and counted (a replacement, the count starts again),
    // then counted once more as the failed request.
    EXPECT_EQ(m_connections->clientsReplaced(), 1);
    EXPECT_EQ(m_connections->consecutiveFailures(), 1);
}

// A body held back by the download speed limit is slower than the slow window asks
// for (a window here wants 8 MiB; the limit lets 3 MiB through in 30 s) and each of its
// pieces waits: neither is the server's fault, so the request runs to its end, at the
// limit.
class CappedConnectionTest : public ConnectionsTest {
protected:
    static ConnectionTunables demanding()
    {
        ConnectionTunables tunables;
        tunables.slowWindowBytes = 8 << 20;
        return tunables;
    }
    static std::shared_ptr<DownloadRateLimit> tenthOfAMegabyte()
    {
        auto limit = std::make_shared<DownloadRateLimit>();
        limit->set(104'857);
        return limit;
    }
    CappedConnectionTest() : ConnectionsTest(demanding(), tenthOfAMegabyte()) { m_server.addFile(kFile, m_content); }

    const std::string m_content = testContent(8 << 20);
};

TEST_F(CappedConnectionTest, ARequestTheLimitHoldsBackIsNeitherStalledNorTooSlow)
{
    auto received = std::make_shared<Received>();
    auto outcome = fetch(kFile, std::nullopt, received);
    waitFor([&] { return !received->body.empty(); }); // the first slice passes at once
    // One slice (16 KiB) is let through every 156 ms of the limit: the clock moves on
    // by that much only once the previous slice has arrived, so the server's real time
    // never counts as silence.
    Millis passed{0};
    while (!outcome->done && passed < 200s) {
        const std::size_t before = received->body.size();
        m_clock.advance(160ms);
        passed += 160ms;
        pumpUntil([&] { return received->body.size() > before || outcome->done; }, 5s);
    }
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->errorText(), "no error");
    EXPECT_EQ(received->body.size(), m_content.size());
    EXPECT_TRUE(received->body == m_content);
    EXPECT_GE(passed, 75s) << "8 MiB at 0.1 MB/s take 80 s";
    EXPECT_EQ(m_connections->consecutiveFailures(), 0);
}

} // namespace
} // namespace cvn::test
