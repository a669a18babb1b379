#pragma once
// Where a download run keeps its unfinished files: the game folder's ".partial"
// folder, holding one partial file per file being transferred at the file's relative
// path (native separators). A file in block mode has its journal next to it
// (chunk_journal.h). The folder survives a paused, cancelled or failed run so that
// the next run continues; a completed run removes it.

#include "install/download_tunables.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

namespace cvn {

std::filesystem::path partialFolderOf(std::string_view gameFolder);
// relativePath as the manifest gives it ("/" or "\").
std::filesystem::path partialPathOf(std::string_view gameFolder, std::string_view relativePath);
std::filesystem::path finalPathOf(std::string_view gameFolder, std::string_view relativePath);

// The length of a regular file; none when it is missing or cannot be read.
std::optional<std::int64_t> fileLength(const std::filesystem::path& path);
// Creates, one right after another, an empty partial file (and its folders) for each
// file missing from both the game folder and the partial folder; a file that cannot be
// created is left to its transfer, which reports why. Such a file is fetched from its
// first byte, so an empty partial file is where its transfer starts anyway.
void createPartialsTogether(std::string_view gameFolder, const std::vector<std::string_view>& relativePaths);
// Deletes a file, ignoring every error (a partial or journal that is given up on).
void removeQuietly(const std::filesystem::path& path);

// Removes the partial folder with everything in it, trying again (partialRemovalTries
// times, partialRemovalDelay apart) while the file system refuses; a folder that is
// not there counts as removed. Answers whether it is gone.
QCoro::Task<bool> removePartialFolder(std::filesystem::path partialFolder, DownloadTunables tunables = {});

} // namespace cvn
