#pragma once
// A game folder, a download server with one route per file, and a download run of a
// manifest of those files, with every callback recorded.

#include "core/paths.h"
#include "install/block_downloader.h"
#include "range_route.h"
#include "support/task_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace cvn::test {

// Small blocks and short waits, so every rule shows with files of a few hundred KiB.
DownloadTunables smallTunables();

// A block list for content with blocks of blockSize (only its size and record count
// matter to the downloader itself).
ManifestBlocks blockListFor(const std::string& content, std::int64_t blockSize);

// A block list whose records match content's blocks, so that block reuse finds them
// in an old copy.
ManifestBlocks matchingBlockListFor(const std::string& content, std::int64_t blockSize);

// The run's result and every callback it made.
struct RecordedRun : DownloadResult {
    std::vector<std::string> warnings;
    std::vector<std::string> done;
    std::vector<std::string> verifying; // files the run began to check (or to copy and check)
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> progress;
};

// Called with the running downloader after every progress report, finished file and
// file it begins to check or copy from a source folder (to pause or cancel it mid-run).
using DuringRun = std::function<void(BlockDownloader&, const RecordedRun&)>;

// Runs one download on this thread, trusting the authority in caFile.
RecordedRun runDownload(const DownloadInputs& inputs, const std::filesystem::path& caFile,
                        const DownloadTunables& tunables, const DuringRun& during = {});

class DownloadFixture : public ::testing::Test {
protected:
    // Publishes content as path on the server and in the manifest.
    RangeRoute& addFile(const std::string& path, std::string content, std::optional<std::int64_t> blockSize = {});
    std::string folder() const { return pathToUtf8(game.path()); }
    std::filesystem::path finalPath(const std::string& path) const;
    std::filesystem::path partialPath(const std::string& path) const;
    std::string onDisk(const std::string& path) const;

    // The manifest as a build's manifest file (for a download run in another process).
    void writeManifest(const std::filesystem::path& file) const;

    // Runs one download; beforeRun may adjust the inputs.
    RecordedRun download(const std::function<void(DownloadInputs&)>& beforeRun = {}, const DuringRun& during = {});

    TlsTestServer server;
    TempDir game;
    Manifest manifest;
    DownloadTunables tunables = smallTunables();
    std::map<std::string, std::unique_ptr<RangeRoute>> routes;
};

} // namespace cvn::test
