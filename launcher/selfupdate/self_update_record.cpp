/*
 * Turns an update attempt into JSON text and back, and judges at a later start whether it worked.
 * The writer and the reader share the member names "from", "to", "at" and "log", so a change to
 * one needs the same change in the other. The verdict comes from comparing the recorded target
 * with the running version, and the report is built on that verdict.
 */
#include "selfupdate/self_update_record.h"

#include "core/iso_date_time.h"
#include "core/version_compare.h"

#include <cstdio>

namespace cvn {

std::string utcIsoMillis(SystemTime moment)
{
    using namespace std::chrono;
    // Floor rounds towards the past, so the time of day is never negative: one millisecond before
    // 1970 gives 1969-12-31T23:59:59.999Z.
    const auto millis = floor<milliseconds>(moment);
    const auto day = floor<days>(millis);
    const year_month_day date{day};
    const hh_mm_ss time{millis - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return text;
}

std::string selfUpdateRecordText(const SelfUpdateRecord& record)
{
    Json object = Json::object();
    object["from"] = record.from;
    object["to"] = record.to;
    object["at"] = utcIsoMillis(record.at);
    if (record.log)
        object["log"] = *record.log;
    return dumpCompact(object);
}

std::optional<SelfUpdateRecord> readSelfUpdateRecord(std::string_view text)
{
    const auto document = parseJson(text);
    if (!document || !document->is_object())
        return std::nullopt;
    const auto from = textField(*document, "from");
    const auto to = textField(*document, "to");
    const auto at = document->find("at");
    // The three required members are checked together; a missing "log" does not reject the record.
    if (!from.present() || !to.present() || at == document->end())
        return std::nullopt;
    const std::string atText = at->is_string() ? at->get<std::string>() : dumpCompact(*at);
    const auto moment = parseIsoDateTime(atText);
    if (!moment)
        return std::nullopt;
    return SelfUpdateRecord{from.value, to.value, *moment, textField(*document, "log").optional()};
}

bool updateFailed(const SelfUpdateRecord& record, std::string_view runningVersion)
{
    // The target comes first: a record for 1.5.0 counts as failed while 1.4.0 runs, and as
    // completed once 1.5.0 or later does.
    return isNewerVersion(record.to, runningVersion);
}

Json lastUpdateReport(const SelfUpdateRecord& record, std::string_view runningVersion,
                      const std::optional<std::string>& setupLogDigest, SystemTime now)
{
    const bool failed = updateFailed(record, runningVersion);
    Json report = Json::object();
    report["kind"] = "selfupdate";
    report["launcher"] = std::string(runningVersion);
    report["build"] = record.to;
    report["outcome"] = failed ? "failed" : "completed";
    if (failed)
        report["error"] = setupLogDigest.value_or("no setup log");
    // Whole seconds, with the fraction cut off: 90.9 gives 90. Both moments come from the wall
    // clock, so setting it back in between can make this negative.
    report["seconds"] = std::chrono::duration_cast<std::chrono::seconds>(now - record.at).count();
    return report;
}

} // namespace cvn
