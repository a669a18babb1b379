// The record check (checkRecord, declared in file_checks.h). Built for folders of a
// hundred thousand files: the stamp of every file is read once (by the survey for
// recorded files), on two threads; a manifest path is found in the record by one hash;
// and the record's own entries become the plan's verified entries, updated in place,
// instead of being copied.
#include "install/file_checks.h"

#include "core/parallel_runs.h"
#include "core/paths.h"
#include "install/file_sha256.h"
#include "install/state_files.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

namespace cvn {
namespace {

enum class Verdict : std::uint8_t { download, verified, keep, hash };

constexpr std::uint32_t kNoEntry = UINT32_MAX;

// What the check knows of one manifest file.
struct FileCheck {
    std::uint32_t entry = kNoEntry;                    // record position of findEntry's answer
    bool exactKey = false;                             // that entry's key is the file's path
    Verdict verdict = Verdict::download;
    const std::optional<std::string>* stamp = nullptr; // the file's current stamp
};

// The size part of a stamp; none when it is not a decimal number.
std::optional<std::int64_t> sizePart(std::string_view stamp)
{
    const std::string_view digits = stamp.substr(0, stamp.find(':'));
    if (digits.empty() || digits.size() > 18)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Everything the verdict on one file depends on besides the file itself.
struct CheckInputs {
    const Manifest& manifest;
    const std::string& folder;
    const RecordCheckOptions& options;
    bool copied = false; // the survey's verdict that the folder looks copied
};

// The verdict on one file from its stamp and record entry; hash when only its content
// can tell.
Verdict judgeByStamp(const CheckInputs& in, const ManifestFile& file, const ClientFileEntry* entry,
                     const std::optional<std::string>& stamp)
{
    if (!stamp && !isRegularFile(fullPathOf(in.folder, file.path)))
        return Verdict::download;
    if (isStateFile(in.manifest, file)) {
        const bool forcedAndChanged = file.force && (!entry || entry->sha256 != file.sha256);
        return forcedAndChanged ? Verdict::download : Verdict::keep;
    }
    if (!stamp) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(pathFromUtf8(fullPathOf(in.folder, file.path)), ec);
        return !ec && static_cast<std::int64_t>(size) == file.size ? Verdict::hash : Verdict::download;
    }
    if (sizePart(*stamp) != file.size)
        return Verdict::download;
    const bool trusted = entry && !entryIsState(*entry, file.path);
    if (trusted && entry->stamp == stamp)
        return entry->sha256 == file.sha256 ? Verdict::verified : Verdict::download;
    if (trusted && (in.copied || !entry->stamp) && file.size >= in.options.acceptUnhashedFrom &&
        entry->sha256 == file.sha256)
        return Verdict::verified;
    return Verdict::hash;
}

// Judges every file found under its exact record key, with the stamp the survey read
// (the entry's own when unchanged); answers the others, in manifest order.
std::vector<std::size_t> judgeRecordedFiles(const CheckInputs& in, const RecordIndex& index, const StampSurvey& survey,
                                            std::vector<FileCheck>& checks)
{
    auto runs = inParallelRuns(checks.size(), in.options.stampThreads, kStampsPerThread,
                               [&](std::size_t begin, std::size_t end) {
                                   std::vector<std::size_t> others;
                                   for (std::size_t i = begin; i < end; ++i) {
                                       const ManifestFile& file = in.manifest.files[i];
                                       const auto position = index.findExact(file.path);
                                       if (!position) {
                                           others.push_back(i);
                                           continue;
                                       }
                                       const auto& entry = index.at(*position)->second;
                                       const auto changed = std::lower_bound(survey.changed.begin(),
                                                                             survey.changed.end(), *position);
                                       const bool unchanged = changed == survey.changed.end() || *changed != *position;
                                       FileCheck& check = checks[i];
                                       check.entry = static_cast<std::uint32_t>(*position);
                                       check.exactKey = true;
                                       check.stamp = unchanged ? &entry.stamp
                                                               : &survey.current[static_cast<std::size_t>(
                                                                     changed - survey.changed.begin())];
                                       check.verdict = judgeByStamp(in, file, &entry, *check.stamp);
                                   }
                                   return others;
                               });
    std::vector<std::size_t> others = std::move(runs.front());
    for (std::size_t run = 1; run < runs.size(); ++run)
        others.insert(others.end(), runs[run].begin(), runs[run].end());
    return others;
}

// The current stamps of the listed manifest files, in list order.
std::vector<std::optional<std::string>> readStamps(const CheckInputs& in, const std::vector<std::size_t>& listed)
{
    auto runs = inParallelRuns(listed.size(), in.options.stampThreads, kStampsPerThread,
                               [&](std::size_t begin, std::size_t end) {
                                   StampSource source(in.folder, in.options.readStamp);
                                   std::vector<std::optional<std::string>> stamps;
                                   stamps.reserve(end - begin);
                                   for (std::size_t k = begin; k < end; ++k)
                                       stamps.emplace_back(source.read(in.manifest.files[listed[k]].path));
                                   return stamps;
                               });
    std::vector<std::optional<std::string>> stamps = std::move(runs.front());
    for (std::size_t run = 1; run < runs.size(); ++run)
        stamps.insert(stamps.end(), std::make_move_iterator(runs[run].begin()),
                      std::make_move_iterator(runs[run].end()));
    return stamps;
}

// One file whose verdict waits for its hash.
struct PendingHash {
    std::size_t fileIndex;
    std::string fullPath;
    std::int64_t size;
    std::string digest; // filled by the hashing threads
};

// Hashes every pending file, largest first, on up to threads threads.
void hashAll(std::vector<PendingHash>& pending, int threads)
{
    std::vector<PendingHash*> order;
    for (PendingHash& item : pending)
        order.push_back(&item);
    std::sort(order.begin(), order.end(), [](const PendingHash* a, const PendingHash* b) { return a->size > b->size; });
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto work = [&] {
        for (std::size_t i = next++; i < order.size(); i = next++) {
            try {
                order[i]->digest = sha256OfFile(order[i]->fullPath);
            } catch (...) {
                const std::lock_guard lock(failureLock);
                if (!failure)
                    failure = std::current_exception();
                next = order.size();
            }
        }
    };
    const auto extra = static_cast<std::size_t>(std::clamp(threads, 1, 64) - 1);
    std::vector<std::thread> helpers;
    try {
        for (std::size_t i = 0; i < std::min(extra, order.size()); ++i)
            helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // No thread to spare: those that started and this one share the files.
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}

// Settles the files waiting for a hash: verified when it equals the manifest's.
void settleByHash(const CheckInputs& in, std::vector<FileCheck>& checks)
{
    std::vector<PendingHash> pending;
    for (std::size_t i = 0; i < checks.size(); ++i)
        if (checks[i].verdict == Verdict::hash)
            pending.push_back({i, fullPathOf(in.folder, in.manifest.files[i].path), in.manifest.files[i].size, {}});
    hashAll(pending, in.options.hashThreads);
    for (const PendingHash& hashed : pending)
        checks[hashed.fileIndex].verdict =
            hashed.digest == in.manifest.files[hashed.fileIndex].sha256 ? Verdict::verified : Verdict::download;
}

// The plan from the verdicts. The record's entries become the verified map: an entry a
// file was verified under (by its exact key) is updated in place, the others leave,
// and the map moves over whole; files found another way get entries of their own.
PlanResult assemblePlan(const Manifest& manifest, const std::vector<FileCheck>& checks, ClientRecord* record,
                        const RecordIndex* index)
{
    PlanResult plan;
    // When a path is listed twice, its later listing counts, as if assigned in turn.
    std::vector<std::uint32_t> takerOf(index ? index->size() : 0, kNoEntry);
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const FileCheck& check = checks[i];
        if (check.verdict == Verdict::download) {
            plan.toDownload.push_back(manifest.files[i].path);
            continue;
        }
        if (check.verdict == Verdict::keep)
            plan.keep.insert(asciiLower(manifest.files[i].path));
        if (check.exactKey)
            takerOf[check.entry] = static_cast<std::uint32_t>(i);
    }
    for (std::size_t position = 0; position < takerOf.size(); ++position) {
        if (takerOf[position] == kNoEntry) {
            record->files.erase(index->at(position));
            continue;
        }
        const std::size_t i = takerOf[position];
        // The record is the check's own copy, so its entries may change.
        auto& entry = const_cast<ClientFileEntry&>(index->at(position)->second);
        entry.sha256 = manifest.files[i].sha256;
        if (checks[i].stamp != &entry.stamp)
            entry.stamp = *checks[i].stamp;
        entry.state = checks[i].verdict == Verdict::keep;
    }
    if (record)
        plan.verified = std::move(record->files);
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const FileCheck& check = checks[i];
        if (check.verdict != Verdict::download && !check.exactKey)
            plan.verified.insert_or_assign(manifest.files[i].path,
                                           ClientFileEntry{manifest.files[i].sha256, *check.stamp,
                                                           check.verdict == Verdict::keep});
    }
    return plan;
}

} // namespace

PlanResult checkRecord(const Manifest& manifest, std::optional<ClientRecord> record, const std::string& folder,
                       const RecordCheckOptions& options)
{
    CheckInputs in{manifest, folder, options};
    std::vector<FileCheck> checks(manifest.files.size());
    std::optional<RecordIndex> index;
    StampSurvey survey;
    std::vector<std::size_t> unrecorded; // files the survey read no stamp for
    if (record) {
        index.emplace(record->files);
        survey = surveyStamps(*index, folder, options.readStamp, options.stampThreads);
        in.copied = survey.looksCopied;
        unrecorded = judgeRecordedFiles(in, *index, survey, checks);
    } else {
        unrecorded.resize(checks.size());
        for (std::size_t i = 0; i < unrecorded.size(); ++i)
            unrecorded[i] = i;
    }

    const std::vector<std::optional<std::string>> unrecordedStamps = readStamps(in, unrecorded);
    for (std::size_t k = 0; k < unrecorded.size(); ++k) {
        const ManifestFile& file = manifest.files[unrecorded[k]];
        FileCheck& check = checks[unrecorded[k]];
        // Another spelling of the path may still have an entry.
        const auto position = index ? index->find(file.path) : std::nullopt;
        const ClientFileEntry* entry = position ? &index->at(*position)->second : nullptr;
        if (position)
            check.entry = static_cast<std::uint32_t>(*position);
        check.stamp = &unrecordedStamps[k];
        check.verdict = judgeByStamp(in, file, entry, *check.stamp);
    }

    settleByHash(in, checks);
    return assemblePlan(manifest, checks, record ? &*record : nullptr, index ? &*index : nullptr);
}

} // namespace cvn
