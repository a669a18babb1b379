// The download's callbacks crossing from the transfer thread to the interface's:
// all in order, progress coalesced and spaced.
#include "core/manual_clock.h"
#include "install/download_event_relay.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QObject>

#include <thread>

namespace cvn {
namespace {

using namespace std::chrono_literals;

// Writes each delivered callback as a line of text into one log, so a test can compare the order
// across different kinds of events.
class DownloadEventRelayTest : public ::testing::Test {
protected:
    // The callbacks capture this fixture, which therefore has to outlive the relay they are given
    // to.
    DownloadCallbacks recording()
    {
        DownloadCallbacks callbacks;
        callbacks.fileDone = [this](const std::string& path, const std::string& sha) { log.push_back("done " + path + " " + sha); };
        callbacks.progress = [this](std::int64_t r, std::int64_t t, std::int64_t) {
            log.push_back("progress " + std::to_string(r) + "/" + std::to_string(t));
            ++progressCount;
        };
        callbacks.warning = [this](const std::string& m) { log.push_back("warning " + m); };
        callbacks.currentFile = [this](const std::string& p) { log.push_back("current " + p); };
        callbacks.verifying = [this](const std::string& p) { log.push_back("verifying " + p); };
        return callbacks;
    }
    // How many progress lines arrive depends on how the threads interleave, so the strict order is
    // checked on the other lines only.
    std::vector<std::string> withoutProgress() const
    {
        std::vector<std::string> rest;
        for (const std::string& line : log)
            if (line.rfind("progress", 0) != 0)
                rest.push_back(line);
        return rest;
    }

    ManualClock clock;
    ScopedClock installed{clock};
    QObject receiver;
    std::vector<std::string> log;
    int progressCount = 0;
};

TEST_F(DownloadEventRelayTest, EveryEventButProgressArrivesInOrderFromAnotherThread)
{
    DownloadEventRelay relay(&receiver, recording());
    const DownloadCallbacks transfer = relay.transferSide();
    // The producer uses locals by reference and must be joined before they go. It sends 500 times
    // 20 progress reports among the other events, far more than may arrive.
    std::thread producer([&] {
        for (int i = 0; i < 500; ++i) {
            transfer.currentFile("f" + std::to_string(i));
            for (int p = 0; p < 20; ++p)
                transfer.progress(i * 20 + p, 10'000, 5);
            transfer.verifying("f" + std::to_string(i));
            transfer.fileDone("f" + std::to_string(i), "h");
        }
        transfer.warning("last");
        transfer.progress(10'000, 10'000, 0);
    });
    producer.join();
    // Pumping runs what was posted to the receiver's thread, and the flush then delivers what the
    // relay still holds back. The log is complete only after both.
    test::pumpEvents();
    relay.flush();

    std::vector<std::string> expected;
    for (int i = 0; i < 500; ++i) {
        expected.push_back("current f" + std::to_string(i));
        expected.push_back("verifying f" + std::to_string(i));
        expected.push_back("done f" + std::to_string(i) + " h");
    }
    expected.push_back("warning last");
    EXPECT_EQ(withoutProgress(), expected);
    EXPECT_LE(progressCount, 2) << "no time passed: the first report and the final one";
    // The final report was sent after the warning and must not overtake it, although the spacing
    // would have held it back.
    EXPECT_EQ(log.back(), "progress 10000/10000");
}

TEST_F(DownloadEventRelayTest, ProgressIsSpacedAndTheNewestHeldReportFollowsWhenTheGapHasPassed)
{
    DownloadEventRelay relay(&receiver, recording(), 250ms);
    const DownloadCallbacks transfer = relay.transferSide();
    transfer.progress(1, 100, 0);
    test::pumpEvents();
    EXPECT_EQ(log, std::vector<std::string>{"progress 1/100"});

    clock.advance(100ms);
    transfer.progress(2, 100, 0);
    test::pumpEvents();
    // Replaces the held 2/100, which is never delivered.
    transfer.progress(3, 100, 0);
    test::pumpEvents();
    EXPECT_EQ(progressCount, 1) << "held back: within 250 ms of the last";
    // 249 ms since the first report, one short of the gap.
    clock.advance(149ms);
    EXPECT_EQ(progressCount, 1);
    // The held report comes out of the clock's advance itself, with no further event and no
    // pumping needed.
    clock.advance(1ms);
    EXPECT_EQ(log.back(), "progress 3/100");
    EXPECT_EQ(progressCount, 2);
}

TEST_F(DownloadEventRelayTest, AStreamOfEventsIsDeliveredOncePerGapAndAnEventAfterAQuietSpellAtOnce)
{
    // The last argument is the gap between deliveries of events, separate from the 250 ms for
    // progress.
    DownloadEventRelay relay(&receiver, recording(), 250ms, 20ms);
    const DownloadCallbacks transfer = relay.transferSide();
    transfer.currentFile("a");
    test::pumpEvents();
    EXPECT_EQ(log, std::vector<std::string>{"current a"}) << "the first event goes at once";

    transfer.fileDone("a", "h");
    transfer.currentFile("b");
    test::pumpEvents();
    EXPECT_EQ(log.size(), 1u) << "within the gap: held for the next delivery";
    clock.advance(19ms);
    test::pumpEvents();
    EXPECT_EQ(log.size(), 1u);
    // At 20 ms both held events arrive together, in the order they were sent.
    clock.advance(1ms);
    EXPECT_EQ(log, (std::vector<std::string>{"current a", "done a h", "current b"}));

    // The delivery at 20 ms started another gap. It ends at 40 ms with nothing waiting, so the
    // next event doesn't have to wait.
    clock.advance(20ms); // a delivery that finds nothing ends the batching
    transfer.fileDone("b", "h");
    test::pumpEvents();
    EXPECT_EQ(log.back(), "done b h");
}

} // namespace
} // namespace cvn
