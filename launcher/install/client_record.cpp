#include "install/client_record.h"

#include "core/json.h"
#include "core/paths.h"

namespace cvn {

const ClientFileEntry* findEntry(const ClientRecord& record, std::string_view path)
{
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
        const std::string lowered = asciiLower(path);
        std::erase_if(record.files, [&](const auto& item) { return asciiLower(item.first) == lowered; });
    }
    record.files[path] = std::move(entry);
}

std::optional<ClientRecord> parseClientRecord(std::string_view text)
{
    std::map<std::string, ClientFileEntry> entries;
    const StreamedMember files{
        "files", [&entries] { entries.clear(); },
        [&entries](std::string&& path, Json&& value) {
            const auto sha256 = textField(value, "sha256");
            const auto stamp = textField(value, "stamp");
            const auto state = boolField(value, "state");
            if (!value.is_object() || !sha256.present() || stamp.wrongType() || state.wrongType())
                return false;
            entries.insert_or_assign(std::move(path),
                                     ClientFileEntry{sha256.value, stamp.optional(), state.optional()});
            return true;
        }};
    const auto document = parseJsonStreaming(text, files);
    if (!document || !document->is_object())
        return std::nullopt;
    const auto version = textField(*document, "version");
    const auto buildId = textField(*document, "buildId");
    const auto stateRules = integerField(*document, "stateRules");
    if (!version.present() || !buildId.present() || stateRules.wrongType() || !objectField(*document, "files").present())
        return std::nullopt;
    return ClientRecord{version.value, buildId.value, stateRules.optional(), std::move(entries)};
}

std::string clientRecordText(const ClientRecord& record)
{
    Json document = Json::object();
    document["version"] = record.version;
    document["buildId"] = record.buildId;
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
