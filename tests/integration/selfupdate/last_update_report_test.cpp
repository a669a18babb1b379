// The next start after a hand-over: the record is read and removed, the outcome goes
// to the service with the installer log's digest, and a failed attempt holds back
// an automatic retry of the same version for an hour.
#include "core/files.h"
#include "selfupdate_fixture.h"

#include <nlohmann/json.hpp>

namespace cvn::test {
namespace {

// Each test writes a record, builds a fresh updater and looks at what the diagnostics route
// received. The manual clock stays at kTestNow, 06:00:00 UTC, so ages can be worked out from the
// record's time.
class LastUpdateReportTest : public SelfUpdateTest {
protected:
    LastUpdateReportTest() { server.route("POST", "/v1/diagnostics", CannedResponse{200, {}, R"({"ok":true})"}); }

    void writeRecord(const std::string& text) { ASSERT_TRUE(writeFileAtomically(recordFile(), text)); }

    // Runs the report of a fresh start and answers the body it posted, if any.
    std::optional<nlohmann::ordered_json> reportAfterRestart()
    {
        // One run reports at most once, so a new updater stands for the new run.
        makeUpdater();
        const std::size_t before = server.requestCount("/v1/diagnostics");
        auto report = runTask(ended(updater->reportLastUpdate()));
        EXPECT_TRUE(report.done);
        // An unchanged count means nothing was posted; otherwise the report is taken to be the
        // last request the server recorded.
        if (server.requestCount("/v1/diagnostics") == before)
            return std::nullopt;
        return nlohmann::ordered_json::parse(server.requests().back().body);
    }
};

TEST_F(LastUpdateReportTest, AFailedUpdateIsReportedWithItsLogAndHoldsBackARetry)
{
    const std::filesystem::path log = testHome() / "setup-1.1.0.log";
    ASSERT_TRUE(writeFileAtomically(log, "2026-12-16 05:30:01.100   Installing to " + testHome().string()
                                             + "/launcher\n2026-12-16 05:30:02.200   Fatal: files in use\n"));
    writeRecord(R"({"from":"1.0.15","to":"1.1.0","at":"2026-12-16T05:30:00.000Z","log":")" + log.string() + R"("})");

    const auto body = reportAfterRestart();
    ASSERT_TRUE(body);
    // The target 1.1.0 is not the running 1.0.15, so the outcome is failed, and 05:30:00 to
    // 06:00:00 gives 1800 seconds. The digest drops the log's timestamps, joins its lines with a
    // bar and masks the home folder.
    EXPECT_EQ(body->dump(), R"({"kind":"selfupdate","launcher":"1.0.15","build":"1.1.0","outcome":"failed",)"
                            R"("error":"Installing to <home>/launcher | Fatal: files in use","seconds":1800})");
    EXPECT_EQ(server.requests().back().header("content-type").value_or(""), "application/json; charset=utf-8");
    EXPECT_FALSE(std::filesystem::exists(recordFile()));

    EXPECT_TRUE(updater->lastUpdateFailedRecently("1.1.0", kTestNow));
    EXPECT_TRUE(updater->lastUpdateFailedRecently("1.1.0", kTestNow + 29min));
    // The hour counts from the recorded 05:30:00: at 06:29:00 the version is held back, at
    // 06:30:00 exactly it is free again.
    EXPECT_FALSE(updater->lastUpdateFailedRecently("1.1.0", kTestNow + 30min));
    EXPECT_FALSE(updater->lastUpdateFailedRecently("1.2.0", kTestNow));

    // Once per run: a second call finds nothing and sends nothing.
    writeRecord(R"({"from":"1.0.15","to":"1.1.0","at":"2026-12-16T05:30:00.000Z"})");
    // The same updater is asked again, without makeUpdater(), so the new record must stay
    // unreported.
    auto again = runTask(ended(updater->reportLastUpdate()));
    EXPECT_TRUE(again.done);
    EXPECT_EQ(server.requestCount("/v1/diagnostics"), 1u);
}

TEST_F(LastUpdateReportTest, ACompletedUpdateIsReportedWithoutError)
{
    // The target equals the running version, which makes the outcome completed; the log path that
    // leads nowhere then adds no error.
    writeRecord(R"({"from":"1.0.14","to":"1.0.15","at":"2026-12-16T05:59:00.000Z","log":"/nowhere.log"})");
    const auto body = reportAfterRestart();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->dump(),
              R"({"kind":"selfupdate","launcher":"1.0.15","build":"1.0.15","outcome":"completed","seconds":60})");
    EXPECT_FALSE(updater->lastUpdateFailedRecently("1.0.15", kTestNow));
}

TEST_F(LastUpdateReportTest, AnUnreadableRecordIsRemovedAndNotReported)
{
    writeRecord(R"({"from":"1.0.15","to":"1.1.0","at":"soon"})");
    EXPECT_FALSE(reportAfterRestart());
    // The bad time stops the report but not the removal, so the next start does not meet the same
    // record again.
    EXPECT_FALSE(std::filesystem::exists(recordFile()));
    EXPECT_FALSE(updater->lastUpdateFailedRecently("1.1.0", kTestNow));
}

TEST_F(LastUpdateReportTest, AFailedReportIsIgnored)
{
    // Replaces the fixture's 200 answer for this path.
    server.route("POST", "/v1/diagnostics", CannedResponse{500, {}, R"({"error":"down"})"});
    writeRecord(R"({"from":"1.0.15","to":"1.1.0","at":"2026-12-16T05:30:00.000Z"})");
    const auto body = reportAfterRestart();
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["error"], "no setup log");
    // The hold-back comes from the record, so it applies even though the service refused the
    // report.
    EXPECT_TRUE(updater->lastUpdateFailedRecently("1.1.0", kTestNow));
}

} // namespace
} // namespace cvn::test
