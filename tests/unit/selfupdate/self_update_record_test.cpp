// "self_update.json": what is written, which records count when read back, and the
// report of the last update that comes of them.
#include "core/json.h"
#include "selfupdate/self_update_record.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

using namespace std::chrono_literals;

// 2026-12-16 06:24:21.123 UTC.
const SystemTime kAt = std::chrono::sys_days(std::chrono::year(2026) / 12 / 16) + 6h + 24min + 21s + 123ms;

// The stamp keeps its milliseconds, so the time read back equals kAt exactly.
TEST(SelfUpdateRecord, IsWrittenWithAUtcMillisecondStampAndReadBack)
{
    const SelfUpdateRecord record{"1.0.15", "1.1.0", kAt, "/tmp/CorvaneGamesUpdate/setup-1.1.0.log"};
    const std::string text = selfUpdateRecordText(record);
    EXPECT_EQ(text, R"({"from":"1.0.15","to":"1.1.0","at":"2026-12-16T06:24:21.123Z",)"
                    R"("log":"/tmp/CorvaneGamesUpdate/setup-1.1.0.log"})");
    const auto back = readSelfUpdateRecord(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->to, "1.1.0");
    EXPECT_EQ(back->at, kAt);
    EXPECT_EQ(back->log, record.log);

    // Without a log the key is left out, not written as null. A version such as "new" is stored as
    // it is.
    const SelfUpdateRecord noLog{"1.0.15", "new", kAt, std::nullopt};
    EXPECT_EQ(selfUpdateRecordText(noLog), R"({"from":"1.0.15","to":"new","at":"2026-12-16T06:24:21.123Z"})");
}

// A record counts when both versions are text and "at" is a date text, with or without a time of
// day. A log of the wrong type is dropped without costing the record, while a number for the time
// or a cut-off JSON text makes the whole record void.
TEST(SelfUpdateRecord, CountsOnlyWithTextVersionsAndADateTime)
{
    struct Case {
        const char* text;
        bool counts;
        bool hasLog;
    };
    const Case cases[] = {
        {R"({"from":"1.0.15","to":"1.1.0","at":"2026-12-16T06:24:21Z","log":"x.log"})", true, true},
        {R"({"from":"1.0.15","to":"1.1.0","at":"2026-12-16T06:24:21Z","log":5})", true, false},
        {R"({"from":"1.0.15","to":"1.1.0","at":"2026-12-16"})", true, false},
        {R"({"from":1,"to":"1.1.0","at":"2026-12-16T06:24:21Z"})", false, false},
        {R"({"from":"1.0.15","to":null,"at":"2026-12-16T06:24:21Z"})", false, false},
        {R"({"from":"1.0.15","to":"1.1.0"})", false, false},
        {R"({"from":"1.0.15","to":"1.1.0","at":"yesterday"})", false, false},
        {R"({"from":"1.0.15","to":"1.1.0","at":1765866261})", false, false},
        {R"(["1.0.15","1.1.0"])", false, false},
        {R"({"from":"1.0.15",)", false, false},
    };
    for (const Case& c : cases) {
        const auto record = readSelfUpdateRecord(c.text);
        EXPECT_EQ(record.has_value(), c.counts) << c.text;
        // The log can be looked at only when there is a record, since reading an empty optional is
        // undefined.
        if (record) {
            EXPECT_EQ(record->log.has_value(), c.hasLog) << c.text;
        }
    }
}

TEST(LastUpdateReport, AFailedUpdateCarriesTheLogDigestAndACompletedOneDoesNot)
{
    const SelfUpdateRecord newer{"1.0.14", "1.1.0", kAt, "x.log"};
    EXPECT_TRUE(updateFailed(newer, "1.0.15"));
    // Seconds are cut, not rounded: 95.9 seconds after the record's time gives 95. The report
    // names the running version and the target, but neither the version updated from nor the log's
    // path.
    EXPECT_EQ(dumpCompact(lastUpdateReport(newer, "1.0.15", "Error: disk full", kAt + 95s + 900ms)),
              R"({"kind":"selfupdate","launcher":"1.0.15","build":"1.1.0","outcome":"failed",)"
              R"("error":"Error: disk full","seconds":95})");

    const SelfUpdateRecord same{"1.0.14", "1.0.15", kAt, "x.log"};
    EXPECT_FALSE(updateFailed(same, "1.0.15"));
    // With no error text the "error" key is absent.
    EXPECT_EQ(dumpCompact(lastUpdateReport(same, "1.0.15", std::nullopt, kAt + 12s)),
              R"({"kind":"selfupdate","launcher":"1.0.15","build":"1.0.15","outcome":"completed","seconds":12})");
}

} // namespace
} // namespace cvn
