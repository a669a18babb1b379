#pragma once
// Deciding which files of a build a game folder already holds, without hashing a game
// of many gigabytes every time. A recorded hash is trusted while the file's stamp is
// unchanged; state files are kept as they are and never hashed. These functions
// block on the disk: the interface thread reaches them through background_checks.h.

#include "install/client_record.h"
#include "install/manifest.h"
#include "install/stamp_survey.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cvn {

struct PlanResult {
    std::vector<std::string> toDownload;                // failed the check (manifest order)
    std::map<std::string, ClientFileEntry> verified;    // proven to match, with their new entries
    std::set<std::string> keep;                          // lower-cased state files to leave alone
};

struct RecordCheckOptions {
    StampReader readStamp;                       // platform::fileStamp when unset
    int hashThreads = 2;                         // files hashed side by side
    std::int64_t acceptUnhashedFrom = 268435456; // 256 MiB: large files trusted on size and record
    int stampThreads = 2;                        // threads reading stamps and judging files of a large folder
};

// Checks every manifest file against the record and the disk. A file whose stamp equals
// its content entry's stamp is judged by the recorded hash; a file of 256 MiB or more
// with the right size and recorded hash is accepted unhashed when the entry has no
// stamp or the folder looks copied; other content files of the right size are hashed.
// A state file is kept (and never hashed) unless it is missing, or forced and its
// recorded hash differs. Throws when a file cannot be read.
// The record is taken by value: the entries of verified files move into the plan
// (updated), so a large record is not held twice; pass a copy to keep the original.
PlanResult checkRecord(const Manifest& manifest, std::optional<ClientRecord> record, const std::string& folder,
                       const RecordCheckOptions& options = {});

// The state files to keep when the record is not checked: every state file, except a
// forced one whose recorded hash differs from the manifest's.
std::set<std::string> keepSetWithoutCheck(const Manifest& manifest, const std::optional<ClientRecord>& record);

struct ChangeScan {
    std::vector<std::string> toHash;                 // changed content files (or missing files)
    std::map<std::string, std::string> freshStamps;  // changed state files that exist: their new stamp
};

// The quick scan of the pre-launch check: the stamp survey's changed paths (in key
// order), split.
ChangeScan scanChangesNow(const ClientRecord& record, const std::string& folder, const StampReader& readStamp = {});

// Brings a record to a new build: one entry per manifest file the record has (hash and
// stamp kept, state flag from the manifest), nothing for files the build no longer
// has, and the build's version, id and state-rules level.
void rebuildRecord(ClientRecord& record, const FetchedManifest& fetched);

} // namespace cvn
