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
    const auto document = parseJson(text);
    if (!document || !document->is_object())
        return std::nullopt;
    const auto version = textField(*document, "version");
    const auto buildId = textField(*document, "buildId");
    const auto stateRules = integerField(*document, "stateRules");
    const auto files = objectField(*document, "files");
    if (!version.present() || !buildId.present() || stateRules.wrongType() || !files.present())
        return std::nullopt;
    ClientRecord record{version.value, buildId.value, stateRules.optional(), {}};
    for (const auto& [path, value] : files.value->items()) {
        const auto sha256 = textField(value, "sha256");
        const auto stamp = textField(value, "stamp");
        const auto state = boolField(value, "state");
        if (!value.is_object() || !sha256.present() || stamp.wrongType() || state.wrongType())
            return std::nullopt;
        record.files.emplace(path, ClientFileEntry{sha256.value, stamp.optional(), state.optional()});
    }
    return record;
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
        files[path] = std::move(item);
    }
    document["files"] = std::move(files);
    return dumpCompact(document);
}

} // namespace cvn
