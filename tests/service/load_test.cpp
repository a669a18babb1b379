// The service keeps answering under a few hundred concurrent signed calls, each on a
// new TLS connection as the launcher makes them. Loopback only, bounded in size.
#include <atomic>
#include <thread>
#include <vector>

#include "service_fixture.h"

namespace cvn::test {
namespace {

using LoadTest = ServiceTest;

// All threads share one signed-in session, so this also covers concurrent calls by the same
// account. The time is recorded and printed but has no limit; only failed calls fail the test.
TEST_F(LoadTest, SignedCallsFromManyThreadsAllSucceed)
{
    constexpr int kThreads = 32;
    constexpr int kCallsPerThread = 10;
    const TestSession session = signIn("player@example.com");
    std::atomic<int> sealedOk{0};
    std::atomic<int> failures{0};
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCallsPerThread; ++i) {
                // Thread and call number together pick the kind, so in each round half the threads
                // read and half write: 160 of each among the 320 calls.
                const bool read = (t + i) % 2 == 0;
                const HttpResult answer = read ? call(session, "GET", "/v1/me/state")
                                               : call(session, "POST", "/v1/me/notifications/read");
                (answer.status == 200 ? sealedOk : failures)++;
            }
        });
    // The threads use local variables by reference, so all must be joined before the counters are
    // read and the test returns.
    for (auto& thread : threads)
        thread.join();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    RecordProperty("calls", kThreads * kCallsPerThread);
    RecordProperty("milliseconds", int(elapsed.count()));
    std::printf("load: %d signed calls in %lld ms\n", kThreads * kCallsPerThread, static_cast<long long>(elapsed.count()));
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(sealedOk.load(), kThreads * kCallsPerThread);
    EXPECT_EQ(client().get("/v1/catalogue").status, 200);
}

} // namespace
} // namespace cvn::test
