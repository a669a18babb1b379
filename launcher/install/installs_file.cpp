/*
 * Converts between the text of the installs file and the map of records. Reading is all or
 * nothing: a single bad entry rejects the document, and the error names its id. Writing leaves out
 * optional members that hold nothing, and reading turns their absence back into the same values.
 */
#include "install/installs_file.h"

#include "core/json.h"

namespace cvn {
namespace {

// None stands for a malformed member, while an absent one gives an empty map; the caller needs the
// difference, since only the first spoils the record.
std::optional<std::map<std::string, std::string>> textMap(const Json& entry, std::string_view key)
{
    const auto member = objectField(entry, key);
    if (member.wrongType())
        return std::nullopt;
    std::map<std::string, std::string> values;
    if (member.present()) {
        for (const auto& [name, value] : member.value->items()) {
            if (!value.is_string())
                return std::nullopt;
            values.emplace(name, value.get<std::string>());
        }
    }
    return values;
}

std::optional<InstallRecord> readRecord(const Json& entry)
{
    InstallRecord record;
    // An entry may be just the version as a string: "1.2" gives a record with that version and
    // defaults for the rest.
    if (entry.is_string()) {
        record.version = entry.get<std::string>();
        return record;
    }
    if (!entry.is_object())
        return std::nullopt;
    const auto version = textField(entry, "version");
    const auto executable = textField(entry, "executable");
    const auto dir = textField(entry, "dir");
    const auto bytes = integerField(entry, "bytes");
    auto files = textMap(entry, "files");
    auto stamps = textMap(entry, "stamps");
    // Only the version is required. The other fields may be absent but not of the wrong type, and
    // the two maps must be checked here before they are dereferenced below.
    if (!version.present() || executable.wrongType() || dir.wrongType() || bytes.wrongType() || !files || !stamps)
        return std::nullopt;
    record.version = version.value;
    record.executable = executable.valueOr("");
    record.dir = dir.optional();
    record.bytes = bytes.valueOr(0);
    record.files = std::move(*files);
    record.stamps = std::move(*stamps);
    return record;
}

} // namespace

std::optional<InstallRecords> parseInstallsFile(std::string_view text, std::string* error)
{
    // Lets every failure leave through one place; the caller may pass null when it doesn't want
    // the reason.
    auto fail = [error](std::string message) -> std::optional<InstallRecords> {
        if (error)
            *error = std::move(message);
        return std::nullopt;
    };
    std::string jsonError;
    const auto document = parseJson(text, &jsonError);
    if (!document)
        return fail(jsonError);
    if (!document->is_object())
        return fail("not an object");
    InstallRecords records;
    for (const auto& [id, entry] : document->items()) {
        auto record = readRecord(entry);
        // Records read so far are dropped as well, so InstallStore::load starts empty rather than
        // with part of the games.
        if (!record)
            return fail("bad record for " + id);
        records.emplace(id, std::move(*record));
    }
    return records;
}

std::string installsFileText(const InstallRecords& records)
{
    Json document = Json::object();
    // Entries are always written as objects, so one read as the plain string "1.2" is saved with
    // version "1.2", an empty executable and bytes 0.
    for (const auto& [id, record] : records) {
        Json entry = Json::object();
        entry["version"] = record.version;
        entry["executable"] = record.executable;
        // Left out rather than written as empty text, because an absent dir is what reads back as
        // none, the default folder.
        if (record.dir)
            entry["dir"] = *record.dir;
        entry["bytes"] = record.bytes;
        if (!record.files.empty())
            entry["files"] = record.files;
        if (!record.stamps.empty())
            entry["stamps"] = record.stamps;
        document[id] = std::move(entry);
    }
    return dumpCompact(document);
}

} // namespace cvn
