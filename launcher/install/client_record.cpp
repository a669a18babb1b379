/*
 * Finds and stores the entries of a client record by path, ignoring ASCII case, and converts the
 * record to and from JSON. Text and file input share one reader, which gathers the "files" entries
 * into a map while the parse runs and checks the other members after it.
 */
#include "install/client_record.h"

#include "core/json.h"
#include "core/json_file.h"
#include "core/paths.h"

namespace cvn {

// The result points into the record's map, so it dangles once that entry is erased, as putEntry
// may do.
const ClientFileEntry* findEntry(const ClientRecord& record, std::string_view path)
{
    // The exact spelling is a cheap map lookup; only a miss pays for lowering and comparing the
    // keys one by one.
    if (const auto exact = record.files.find(std::string(path)); exact != record.files.end())
        return &exact->second;
    const std::string lowered = asciiLower(path);
    for (const auto& [key, entry] : record.files)
        if (asciiLower(key) == lowered)
            return &entry;
    return nullptr;
}

void putEntry(ClientRecord& record, const std::string& path, ClientFileEntry entry)
{
    if (!record.files.contains(path)) {
        // A new spelling replaces the old ones: storing "Data/a.txt" first erases "data/A.txt", so
        // the two do not end up side by side.
        const std::string lowered = asciiLower(path);
        std::erase_if(record.files, [&](const auto& item) { return asciiLower(item.first) == lowered; });
    }
    record.files[path] = std::move(entry);
}

namespace {

// Reads a record with parse(files), a streaming JSON parse that hands the "files"
// member's entries to files.
template <typename Parse>
std::optional<ClientRecord> readRecord(const Parse& parse)
{
    std::map<std::string, ClientFileEntry> entries;
    const StreamedMember files{
        "files", [&entries] { entries.clear(); },
        [&entries](std::string&& path, Json&& value) {
            // An entry needs its sha256, while stamp and state may be absent but not of the wrong
            // type. sha256 is not const because its value is moved into the map below.
            auto sha256 = textField(value, "sha256");
            const auto stamp = textField(value, "stamp");
            const auto state = boolField(value, "state");
            if (!value.is_object() || !sha256.present() || stamp.wrongType() || state.wrongType())
                return false;
            // Entries come in key order when the launcher wrote the file: placing each
            // at the end then needs no search.
            entries.insert_or_assign(entries.end(), std::move(path),
                                     ClientFileEntry{std::move(sha256.value), stamp.optional(), state.optional()});
            return true;
        }};
    // This call fills entries through the callbacks, so it has to finish before the map is moved
    // into the result.
    const std::optional<Json> document = parse(files);
    if (!document || !document->is_object())
        return std::nullopt;
    const auto version = textField(*document, "version");
    const auto buildId = textField(*document, "buildId");
    const auto stateRules = integerField(*document, "stateRules");
    // "files" is checked on the document as well, since an empty map alone cannot tell an empty
    // object from a missing member.
    if (!version.present() || !buildId.present() || stateRules.wrongType() || !objectField(*document, "files").present())
        return std::nullopt;
    return ClientRecord{version.value, buildId.value, stateRules.optional(), std::move(entries)};
}

} // namespace

std::optional<ClientRecord> parseClientRecord(std::string_view text)
{
    return readRecord([text](const StreamedMember& files) { return parseJsonStreaming(text, files); });
}

std::optional<ClientRecord> parseClientRecordFile(const std::filesystem::path& path)
{
    return readRecord([&path](const StreamedMember& files) { return parseJsonFileStreaming(path, files); });
}

std::string clientRecordText(const ClientRecord& record)
{
    Json document = Json::object();
    document["version"] = record.version;
    document["buildId"] = record.buildId;
    // Optional values that are not set are left out of the text, and the reader accepts their
    // absence.
    if (record.stateRules)
        document["stateRules"] = *record.stateRules;
    Json files = Json::object();
    for (const auto& [path, entry] : record.files) {
        Json item = Json::object();
        item["sha256"] = entry.sha256;
        if (entry.stamp)
            item["stamp"] = *entry.stamp;
        if (entry.state)
            item["state"] = *entry.state;
        // Keys of the map are unique already; appending skips the member search of the
        // kept-order object, which would make writing a large record quadratic.
        files.get_ref<Json::object_t&>().emplace_back(path, std::move(item));
    }
    document["files"] = std::move(files);
    return dumpCompact(document);
}

} // namespace cvn
