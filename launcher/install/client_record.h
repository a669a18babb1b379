#pragma once
// The record a game folder keeps of its installed build (".corvane/install.json"):
// every file with its SHA-256, its file stamp and whether it is a state file. The
// planner trusts it instead of re-hashing files whose stamp has not changed.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace cvn {

struct ClientFileEntry {
    std::string sha256;               // lower-case hex
    std::optional<std::string> stamp; // file stamp when the hash was taken
    std::optional<bool> state;        // true: a state file; none: decided by extension

    bool operator==(const ClientFileEntry&) const = default;
};

struct ClientRecord {
    std::string version;
    std::string buildId;                  // "" for a record built from legacy data
    std::optional<std::int64_t> stateRules;
    std::map<std::string, ClientFileEntry> files; // relative path as the manifest spells it

    bool operator==(const ClientRecord&) const = default;
};

// The entry for path: the exact key first, then the first key equal to it lower-cased.
const ClientFileEntry* findEntry(const ClientRecord& record, std::string_view path);

// Stores entry under path. When path is not a key yet, first drops every key equal to
// it lower-cased, so a file never has two entries that differ only in letter case.
void putEntry(ClientRecord& record, const std::string& path, ClientFileEntry entry);

// Accepts only a JSON object whose "version" and "buildId" are text, "files" is an
// object of entries each with a text "sha256", a text-or-absent/null "stamp" and a
// boolean-or-absent/null "state", and "stateRules" is an integer or absent/null.
// Anything else, down to one bad entry, is no record.
std::optional<ClientRecord> parseClientRecord(std::string_view text);
// The same read from a file a piece at a time (a large record is never held whole as
// text); none also when the file cannot be read.
std::optional<ClientRecord> parseClientRecordFile(const std::filesystem::path& path);

// The file text; "stateRules", "stamp" and "state" only when present.
std::string clientRecordText(const ClientRecord& record);

} // namespace cvn
