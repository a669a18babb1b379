/*
 * Builds a small download scenario and runs the real downloader on it. Adding a file puts it both
 * in the manifest and on a server route, so the two agree on size and hash. A run then takes a
 * copy of that manifest, asks the routes for addresses and gathers the callbacks and the final
 * result into one record. The manifest can also be written out as JSON for a run in another
 * process.
 */
#include "download_fixture.h"

#include "core/files.h"
#include "core/json.h"
#include "install/block_hashes.h"
#include "net/crypto.h"

#include <algorithm>

namespace cvn::test {

using namespace std::chrono_literals;

DownloadTunables smallTunables()
{
    DownloadTunables tunables;
    tunables.wholeFileLimit = 256 << 10;
    tunables.defaultBlockSize = 64 << 10;
    // Two blocks of the default size above.
    tunables.spanBytes = 128 << 10;
    tunables.backOffFirst = 10ms;
    tunables.backOffCap = 20ms;
    tunables.waitStep = 5ms;
    tunables.inUseDelay = 10ms;
    tunables.partialRemovalDelay = 10ms;
    return tunables;
}

ManifestBlocks blockListFor(const std::string& content, std::int64_t blockSize)
{
    // Rounds up so that a short last block counts: 150 KiB in blocks of 64 KiB gives 3, and empty
    // content gives 0. blockSize must not be zero.
    const std::size_t count = (content.size() + blockSize - 1) / blockSize;
    return ManifestBlocks{blockSize, std::string(count * 24, '0')};
}

ManifestBlocks matchingBlockListFor(const std::string& content, std::int64_t blockSize)
{
    ManifestBlocks blocks{blockSize, ""};
    const auto step = static_cast<std::size_t>(blockSize);
    for (std::size_t start = 0; start < content.size(); start += step) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(content.data()) + start;
        // The last block may be short: for 150 KiB in blocks of 64 KiB, the third record covers
        // only 22 KiB.
        blocks.hashes += blockRecordOf(bytes, std::min(step, content.size() - start));
    }
    return blocks;
}

RangeRoute& DownloadFixture::addFile(const std::string& path, std::string content, std::optional<std::int64_t> blockSize)
{
    ManifestFile file;
    file.path = path;
    file.size = static_cast<std::int64_t>(content.size());
    file.sha256 = sha256Hex(content);
    // These records are placeholders; a test that needs block reuse replaces them with matching
    // ones before the run.
    if (blockSize)
        file.blocks = blockListFor(content, *blockSize);
    manifest.files.push_back(file);
    // content is moved away here, so its size, hash and block list have to be taken first.
    auto route = std::make_unique<RangeRoute>(server, "/files/" + path, std::move(content));
    // The route lives on the heap, so this reference outlasts the move into the map. Adding the
    // same path again would destroy the earlier route and list the file twice.
    RangeRoute& added = *route;
    routes[path] = std::move(route);
    return added;
}

std::filesystem::path DownloadFixture::finalPath(const std::string& path) const
{
    return pathFromUtf8(joinNative(folder(), toNativeSeparators(path)));
}

std::filesystem::path DownloadFixture::partialPath(const std::string& path) const
{
    return pathFromUtf8(joinNative(joinNative(folder(), ".partial"), toNativeSeparators(path)));
}

std::string DownloadFixture::onDisk(const std::string& path) const
{
    return readWholeFile(finalPath(path)).value_or("<missing>");
}

RecordedRun runDownload(const DownloadInputs& inputs, const std::filesystem::path& caFile,
                        const DownloadTunables& tunables, const DuringRun& during)
{
    RecordedRun recorded;
    StopRequest stop;
    HttpClientOptions trust;
    trust.caFile = caFile.string();
    // Stays null until the downloader exists, because the callbacks must be built before it;
    // notify skips the test's hook until then.
    BlockDownloader* running = nullptr;
    auto notify = [&] {
        if (during && running)
            during(*running, recorded);
    };
    DownloadCallbacks callbacks;
    callbacks.fileDone = [&](const std::string& path, const std::string&) {
        // Recorded before notify, so the hook already sees this event.
        recorded.done.push_back(path);
        notify();
    };
    callbacks.warning = [&](const std::string& message) { recorded.warnings.push_back(message); };
    callbacks.verifying = [&](const std::string& path) {
        recorded.verifying.push_back(path);
        notify();
    };
    callbacks.progress = [&](std::int64_t received, std::int64_t total, std::int64_t speed) {
        recorded.progress.emplace_back(received, total, speed);
        notify();
    };
    BlockDownloader downloader(inputs, callbacks, trust, stop, tunables);
    running = &downloader;
    const TaskOutcome<DownloadOutcome> ran = runTask(downloader.run(), 60s);
    EXPECT_TRUE(ran.done) << "the run did not end";
    EXPECT_FALSE(ran.error) << ran.errorText();
    // Assigns only the base part, which keeps the callback lists gathered above. A run that left
    // no value, such as one that threw, counts as failed.
    static_cast<DownloadResult&>(recorded) = downloader.result(ran.value.value_or(DownloadOutcome::failed));
    return recorded;
}

void DownloadFixture::writeManifest(const std::filesystem::path& file) const
{
    Json files = Json::array();
    std::int64_t totalBytes = 0;
    for (const ManifestFile& listed : manifest.files) {
        Json entry = {{"path", listed.path}, {"size", listed.size}, {"sha256", listed.sha256}};
        if (listed.blocks)
            entry["blocks"] = {{"size", listed.blocks->size}, {"hashes", listed.blocks->hashes}};
        files.push_back(std::move(entry));
        totalBytes += listed.size;
    }
    const Json document = {{"slug", "test"}, {"version", "1"}, {"totalBytes", totalBytes}, {"files", files}};
    // A failed write ends only this function; the caller carries on.
    ASSERT_TRUE(writeFileInPlace(file, document.dump()));
}

RecordedRun DownloadFixture::download(const std::function<void(DownloadInputs&)>& beforeRun, const DuringRun& during)
{
    DownloadInputs inputs;
    inputs.manifest = manifest;
    inputs.gameFolder = folder();
    // A file listed in the manifest but never given a route makes at() throw.
    inputs.fileUrl = [this](const ManifestFile& file) { return routes.at(file.path)->url(); };
    // Comes last so that the test can override any input; the manifest here is a copy, so its
    // changes last for this run only.
    if (beforeRun)
        beforeRun(inputs);
    return runDownload(inputs, server.caFile(), tunables, during);
}

} // namespace cvn::test
