/*
 * Converts the remembered download to JSON text and back. Reading rejects the document only for
 * its shape or its id; another field that is missing or of the wrong type falls back to its
 * default, so one bad value does not lose the download.
 */
#include "install/resume_record.h"

namespace cvn {

std::optional<ResumeRecord> resumeRecordFromJson(const Json& document)
{
    const auto id = textField(document, "id");
    // The id was looked up before this object test, so textField must accept a document that is
    // not an object.
    if (!document.is_object() || !id.present() || id.value.empty())
        return std::nullopt;
    ResumeRecord record;
    record.id = id.value;
    record.dir = textField(document, "dir").optional();
    record.trustRecord = boolField(document, "trustRecord").valueOr(true);
    record.paused = boolField(document, "paused").valueOr(false);
    record.received = integerField(document, "received").valueOr(0);
    record.total = integerField(document, "total").valueOr(0);
    record.automatic = boolField(document, "automatic").valueOr(false);
    record.pausedForPlay = boolField(document, "pausedForPlay").valueOr(false);
    return record;
}

std::string resumeRecordText(const ResumeRecord& record)
{
    Json document = Json::object();
    document["id"] = record.id;
    if (record.dir)
        document["dir"] = *record.dir;
    document["trustRecord"] = record.trustRecord;
    document["paused"] = record.paused;
    document["received"] = record.received;
    document["total"] = record.total;
    // Left out when false, because reading takes a missing flag as false.
    if (record.automatic)
        document["automatic"] = true;
    if (record.pausedForPlay)
        document["pausedForPlay"] = true;
    return dumpCompact(document);
}

} // namespace cvn
