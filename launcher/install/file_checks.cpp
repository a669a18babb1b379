#include "install/file_checks.h"

#include "core/paths.h"
#include "install/file_sha256.h"
#include "install/state_files.h"
#include "platform/file_stamp.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

namespace cvn {
namespace {

// The third part of a stamp (creation time), "" when the stamp has fewer parts.
std::string_view creationPart(std::string_view stamp)
{
    const auto first = stamp.find(':');
    const auto second = first == std::string_view::npos ? first : stamp.find(':', first + 1);
    return second == std::string_view::npos ? std::string_view() : stamp.substr(second + 1);
}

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

bool isRegularFile(const std::string& fullPath)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(pathFromUtf8(fullPath), ec);
}

// One file whose verdict waits for its hash.
struct PendingHash {
    std::size_t fileIndex;
    std::string fullPath;
    std::optional<std::string> stamp;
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
    for (std::size_t i = 0; i < std::min(extra, order.size()); ++i)
        helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

std::optional<std::string> readStampWith(const StampReader& readStamp, const std::string& fullPath)
{
    return readStamp ? readStamp(fullPath) : platform::fileStamp(fullPath);
}

std::string fullPathOf(const std::string& folder, std::string_view relativePath)
{
    return joinNative(folder, toNativeSeparators(relativePath));
}

StampSurvey stampSurvey(const ClientRecord& record, const std::string& folder, const StampReader& readStamp)
{
    StampSurvey survey;
    std::size_t compared = 0;
    std::size_t differing = 0;
    for (const auto& [path, entry] : record.files) {
        const std::string fullPath = fullPathOf(folder, path);
        const std::optional<std::string> current = readStampWith(readStamp, fullPath);
        survey.stamps[fullPath] = current;
        if (!entry.stamp || !current || *current != *entry.stamp)
            survey.changed.push_back(path);
        if (!entry.stamp || creationPart(*entry.stamp) == "0")
            continue;
        if (!current) {
            ++compared;
        } else if (creationPart(*current) != "0") {
            ++compared;
            if (creationPart(*current) != creationPart(*entry.stamp))
                ++differing;
        }
    }
    survey.looksCopied = differing * 2 > compared;
    return survey;
}

PlanResult checkRecord(const Manifest& manifest, const std::optional<ClientRecord>& record, const std::string& folder,
                       const RecordCheckOptions& options)
{
    PlanResult plan;
    StampSurvey survey;
    if (record)
        survey = stampSurvey(*record, folder, options.readStamp);
    const bool copied = record && survey.looksCopied;

    // The verdict of each file in manifest order; files that need a hash wait for it.
    enum class Verdict { download, verified, keep, hash };
    std::vector<Verdict> verdicts(manifest.files.size(), Verdict::download);
    std::vector<std::optional<std::string>> stamps(manifest.files.size());
    std::vector<PendingHash> pending;

    for (std::size_t i = 0; i < manifest.files.size(); ++i) {
        const ManifestFile& file = manifest.files[i];
        const std::string fullPath = fullPathOf(folder, file.path);
        const ClientFileEntry* entry = record ? findEntry(*record, file.path) : nullptr;
        const bool state = isStateFile(manifest, file);
        const auto known = survey.stamps.find(fullPath);
        const std::optional<std::string> stamp =
            known != survey.stamps.end() ? known->second : readStampWith(options.readStamp, fullPath);
        stamps[i] = stamp;

        if (!stamp && !isRegularFile(fullPath))
            continue; // download
        if (state) {
            const bool forcedAndChanged = file.force && (!entry || entry->sha256 != file.sha256);
            verdicts[i] = forcedAndChanged ? Verdict::download : Verdict::keep;
            continue;
        }
        if (!stamp) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(pathFromUtf8(fullPath), ec);
            if (!ec && static_cast<std::int64_t>(size) == file.size)
                verdicts[i] = Verdict::hash;
            continue;
        }
        if (sizePart(*stamp) != file.size)
            continue; // download
        const bool trusted = entry && !entryIsState(*entry, file.path);
        if (trusted && entry->stamp == stamp) {
            verdicts[i] = entry->sha256 == file.sha256 ? Verdict::verified : Verdict::download;
            continue;
        }
        if (trusted && (copied || !entry->stamp) && file.size >= options.acceptUnhashedFrom &&
            entry->sha256 == file.sha256) {
            verdicts[i] = Verdict::verified;
            continue;
        }
        verdicts[i] = Verdict::hash;
    }

    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        if (verdicts[i] == Verdict::hash)
            pending.push_back({i, fullPathOf(folder, manifest.files[i].path), stamps[i], manifest.files[i].size, {}});
    }
    hashAll(pending, options.hashThreads);
    for (const PendingHash& hashed : pending)
        verdicts[hashed.fileIndex] =
            hashed.digest == manifest.files[hashed.fileIndex].sha256 ? Verdict::verified : Verdict::download;

    for (std::size_t i = 0; i < manifest.files.size(); ++i) {
        const ManifestFile& file = manifest.files[i];
        switch (verdicts[i]) {
        case Verdict::download:
            plan.toDownload.push_back(file.path);
            break;
        case Verdict::verified:
            plan.verified[file.path] = ClientFileEntry{file.sha256, stamps[i], false};
            break;
        case Verdict::keep:
            plan.keep.insert(asciiLower(file.path));
            plan.verified[file.path] = ClientFileEntry{file.sha256, stamps[i], true};
            break;
        case Verdict::hash:
            break; // every pending file got its verdict above
        }
    }
    return plan;
}

std::set<std::string> keepSetWithoutCheck(const Manifest& manifest, const std::optional<ClientRecord>& record)
{
    std::set<std::string> keep;
    for (const ManifestFile& file : manifest.files) {
        if (!isStateFile(manifest, file))
            continue;
        const ClientFileEntry* entry = record ? findEntry(*record, file.path) : nullptr;
        if (!file.force || (entry && entry->sha256 == file.sha256))
            keep.insert(asciiLower(file.path));
    }
    return keep;
}

ChangeScan scanChangesNow(const ClientRecord& record, const std::string& folder, const StampReader& readStamp)
{
    ChangeScan scan;
    const StampSurvey survey = stampSurvey(record, folder, readStamp);
    for (const std::string& path : survey.changed) {
        const ClientFileEntry* entry = findEntry(record, path);
        const std::string fullPath = fullPathOf(folder, path);
        const auto stamp = survey.stamps.find(fullPath);
        if (entry && entryIsState(*entry, path) && isRegularFile(fullPath) && stamp != survey.stamps.end() &&
            stamp->second)
            scan.freshStamps[path] = *stamp->second;
        else
            scan.toHash.push_back(path);
    }
    return scan;
}

void rebuildRecord(ClientRecord& record, const FetchedManifest& fetched)
{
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
