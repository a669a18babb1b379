/*
 * Works out which state files to keep, which files changed since they were recorded, and what a
 * record looks like after a build change. All three work from recorded hashes and stamps and read
 * no file contents.
 */
#include "install/file_checks.h"

#include "core/paths.h"
#include "install/state_files.h"

namespace cvn {

std::set<std::string> keepSetWithoutCheck(const Manifest& manifest, const std::optional<ClientRecord>& record)
{
    std::set<std::string> keep;
    for (const ManifestFile& file : manifest.files) {
        if (!isStateFile(manifest, file))
            continue;
        const ClientFileEntry* entry = record ? findEntry(*record, file.path) : nullptr;
        // A forced state file with no record, or no entry in it, is not kept, since nothing shows
        // that it matches.
        if (!file.force || (entry && entry->sha256 == file.sha256))
            keep.insert(asciiLower(file.path));
    }
    return keep;
}

ChangeScan scanChangesNow(const ClientRecord& record, const std::string& folder, const StampReader& readStamp)
{
    ChangeScan scan;
    const RecordIndex index(record.files);
    StampSurvey survey = surveyStamps(index, folder, readStamp, 2);
    for (std::size_t k = 0; k < survey.changed.size(); ++k) {
        const auto& [path, entry] = *index.at(survey.changed[k]);
        std::optional<std::string>& current = survey.current[k];
        // A state path that has no stamp or is not a regular file falls through to toHash, like
        // changed content.
        if (current && entryIsState(entry, path) && isRegularFile(fullPathOf(folder, path)))
            scan.freshStamps[path] = std::move(*current);
        else
            scan.toHash.push_back(path);
    }
    return scan;
}

void rebuildRecord(ClientRecord& record, const FetchedManifest& fetched)
{
    // Built aside because entry points into record.files, which must stay intact until the loop
    // ends.
    std::map<std::string, ClientFileEntry> files;
    for (const ManifestFile& file : fetched.manifest.files) {
        if (const ClientFileEntry* entry = findEntry(record, file.path))
            files[file.path] = ClientFileEntry{entry->sha256, entry->stamp, isStateFile(fetched.manifest, file)};
    }
    record.files = std::move(files);
    record.version = fetched.manifest.version;
    record.buildId = fetched.buildId;
    record.stateRules = fetched.manifest.stateRules;
}

} // namespace cvn
