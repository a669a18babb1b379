/*
 * Covers what a download leaves behind for diagnosis: the stamped local error log, and the report
 * that goes to a sender callback. The reporter tests decide whether a report is sent at all, given
 * its key, the time since the last one and whether there is a session. The remaining tests fix the
 * JSON built from a report and the redaction of folder names in error texts. Time comes from a
 * manual clock, so stamps and throttle limits are exact.
 */
#include "core/files.h"
#include "core/manual_clock.h"
#include "install/download_diagnostics.h"
#include "install/download_error_log.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <regex>

namespace cvn {
namespace {

using namespace std::chrono_literals;

TEST(DownloadErrorLog, AppendsStampedLines)
{
    ManualClock clock;
    ScopedClock installed(clock);
    test::TempDir data;
    // The "nested" folder doesn't exist yet; the log has to create it before the first line.
    const DownloadErrorLog log(data.path() / "nested");
    log.append("first");
    // 1500 microseconds add a fraction that milliseconds can't hold, so the second stamp shows six
    // digits (.001500) where the first shows three (.000).
    clock.setWallTime(clock.now() + std::chrono::microseconds(1500));
    log.append("second");
    const std::string text = readWholeFile(data.path() / "nested" / "download_errors.log").value_or("");
    const std::regex lines(R"(\[\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.000\] first\n)"
                           R"(\[\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.001500\] second\n)");
    EXPECT_TRUE(std::regex_match(text, lines)) << text;
}

TEST(DownloadErrorLog, WithoutADataFolderWritesNothing)
{
    const DownloadErrorLog log(std::nullopt);
    log.append("nowhere"); // no error either
    EXPECT_FALSE(log.file());
}

DownloadReport report(DiagnosticsOutcome outcome, bool forced, std::optional<std::string> failure,
                      std::optional<std::string> error)
{
    DownloadReport r;
    r.gameId = "nh";
    r.gameFolder = "/games/Night Harbor";
    r.build = "1.4.2";
    r.outcome = outcome;
    r.forced = forced;
    r.failure = std::move(failure);
    r.error = std::move(error);
    return r;
}

TEST(DownloadReporter, ThrottlesReportsForTwoMinutesUnlessForcedWithANewKey)
{
    using O = DiagnosticsOutcome;
    struct Step {
        std::chrono::seconds at;
        DownloadReport report;
        bool sent;
    };
    // Times are seconds since the start, and a sent report restarts the two minutes. The forced
    // one at 80 s therefore moves the limit from 140 s to 200 s, which is why 199 s is refused and
    // 200 s passes. Being forced skips the wait only if the key, which includes the error text,
    // differs from the last one sent.
    const Step steps[] = {
        {0s, report(O::fatal, true, "diskFull", "disk full"), true},
        {10s, report(O::fatal, true, "diskFull", "disk full"), false},   // same key
        {20s, report(O::fatal, true, "diskFull", "disk still full"), true}, // new message
        {80s, report(O::retrying, false, "network", "reset"), false},    // 60 s later, not forced
        {80s, report(O::completed, true, std::nullopt, std::nullopt), true},
        {199s, report(O::retrying, false, "network", "reset"), false},
        {200s, report(O::retrying, false, "network", "reset"), true},    // 120 s after the last one sent
        {210s, report(O::retrying, true, "network", "reset"), false},    // forced, but the same key
    };
    ManualClock clock;
    ScopedClock installed(clock);
    std::vector<Json> sent;
    DownloadReporter reporter([&](const Json& record) { sent.push_back(record); });
    auto elapsed = 0s;
    for (const Step& step : steps) {
        // Steps hold absolute times while the clock moves by differences; two steps at 80 s
        // advance it by zero.
        clock.advance(step.at - elapsed);
        elapsed = step.at;
        const std::size_t before = sent.size();
        EXPECT_EQ(reporter.report(step.report, true), step.sent) << step.at.count() << " s";
        // The return value alone could be wrong, so the callback must have run exactly when it
        // says so.
        EXPECT_EQ(sent.size(), before + (step.sent ? 1 : 0)) << step.at.count() << " s";
    }
}

TEST(DownloadReporter, SendsNothingWithoutASessionAndKeepsTheThrottleUntouched)
{
    ManualClock clock;
    ScopedClock installed(clock);
    int sent = 0;
    DownloadReporter reporter([&](const Json&) { ++sent; });
    // The false argument means there is no session. Had this refused report started the two
    // minutes, the unforced one right after it would be held back too.
    EXPECT_FALSE(reporter.report(report(DiagnosticsOutcome::fatal, true, "diskFull", "x"), false));
    EXPECT_TRUE(reporter.report(report(DiagnosticsOutcome::retrying, false, "network", "y"), true));
    EXPECT_EQ(sent, 1);
}

TEST(DownloadDiagnostics, RecordHasItsMembersInOrder)
{
    DownloadReport r = report(DiagnosticsOutcome::retrying, false, "network", "reset by peer");
    r.job = DownloadJobFigures{100, 400, 25, 3, 2, WallTime(1000s)};
    // The job began at 1000 s, so 61.5 seconds have passed and the record gives the whole seconds,
    // 61.
    const Json record = downloadDiagnosticsRecord(r, WallTime(1000s + 61500ms));
    EXPECT_EQ(dumpCompact(record),
              R"({"kind":"download","launcher":"1.0.15","game":"nh","build":"1.4.2","outcome":"retrying",)"
              R"("failure":"network","error":"reset by peer","received":100,"total":400,"speed":25,"errors":3,)"
              R"("retries":2,"seconds":61})");
    // Without a failure or an error, both members are still there, as null.
    const Json empty = downloadDiagnosticsRecord(report(DiagnosticsOutcome::completed, true, {}, {}), WallTime(0s));
    EXPECT_TRUE(empty["failure"].is_null());
    EXPECT_TRUE(empty["error"].is_null());
}

TEST(DownloadDiagnostics, RedactsFoldersAndCutsLongErrors)
{
    // Sets the Windows profile folder for this test, so the backslash case works on any platform.
    test::ScopedEnv profile("USERPROFILE", "C:\\Users\\Ann");
    const std::string home = test::testHome().string();
    struct Case {
        std::string error;
        std::string redacted;
    };
    // Folders match regardless of case, as the first two rows show, and the rest of the text keeps
    // its own spelling.
    const Case cases[] = {
        {"cannot open /GAMES/night harbor/a.pak", "cannot open <game>/a.pak"},
        {"c:\\users\\ANN\\Desktop is full", "<home>\\Desktop is full"},
        {"temp " + home + "/x", "temp <home>/x"},
        {"no paths here", "no paths here"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(redactDownloadError(c.error, "/games/Night Harbor"), c.redacted) << c.error;
    // An empty folder name must not be searched for, since it would match at every position.
    EXPECT_EQ(redactDownloadError("/games/Night Harbor", ""), "/games/Night Harbor") << "no folder, nothing replaced";

    EXPECT_EQ(redactDownloadError(std::string(1000, 'x'), "/g"), std::string(300, 'x'));
    // The limit of 300 counts characters, not bytes. Cutting at 300 bytes would keep only 150 of
    // these two-byte letters, and an odd limit could split one.
    std::string accents;
    for (int i = 0; i < 400; ++i)
        accents += "\xC3\xA9"; // é: 300 characters are 600 bytes
    EXPECT_EQ(redactDownloadError(accents, "/g").size(), 600u);
}

} // namespace
} // namespace cvn
