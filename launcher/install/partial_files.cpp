/*
 * Maps a manifest's relative paths to their partial and final places below the game folder, and
 * creates, measures and removes the files there. File system errors become return values or are
 * ignored.
 */
#include "install/partial_files.h"

#include "core/paths.h"
#include "platform/file_ops.h"

#include <system_error>

namespace cvn {

std::filesystem::path partialFolderOf(std::string_view gameFolder)
{
    return pathFromUtf8(joinNative(gameFolder, ".partial"));
}

std::filesystem::path partialPathOf(std::string_view gameFolder, std::string_view relativePath)
{
    return pathFromUtf8(joinNative(joinNative(gameFolder, ".partial"), toNativeSeparators(relativePath)));
}

std::filesystem::path finalPathOf(std::string_view gameFolder, std::string_view relativePath)
{
    return pathFromUtf8(joinNative(gameFolder, toNativeSeparators(relativePath)));
}

std::optional<std::int64_t> fileLength(const std::filesystem::path& path)
{
    std::error_code ec;
    // A folder or a missing file ends here; the error code overload keeps either from throwing.
    if (!std::filesystem::is_regular_file(path, ec))
        return std::nullopt;
    const auto length = std::filesystem::file_size(path, ec);
    if (ec)
        return std::nullopt;
    return static_cast<std::int64_t>(length);
}

void createPartialsTogether(std::string_view gameFolder, const std::vector<std::string_view>& relativePaths)
{
    for (const std::string_view path : relativePaths) {
        std::error_code ec;
        const std::filesystem::path partial = partialPathOf(gameFolder, path);
        // An existing partial is left alone because it may hold bytes to continue from. When
        // either lookup fails, the file is skipped too, as its state is unknown.
        if (std::filesystem::exists(finalPathOf(gameFolder, path), ec) || ec || std::filesystem::exists(partial, ec) || ec)
            continue;
        try {
            platform::createFolders(partial.parent_path());
            platform::WritableFile(partial).close();
        } catch (const platform::FileSystemError&) {
        }
    }
}

void removeQuietly(const std::filesystem::path& path)
{
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// The parameters are taken by value so that they outlive the caller's arguments while the
// coroutine sleeps.
QCoro::Task<bool> removePartialFolder(std::filesystem::path partialFolder, DownloadTunables tunables)
{
    for (int attempt = 1;; ++attempt) {
        std::error_code ec;
        // A missing folder sets no error and so counts as success. After a failure, the next
        // attempt continues with whatever is left.
        std::filesystem::remove_all(partialFolder, ec);
        if (!ec)
            co_return true;
        // Tested after the attempt: 3 tries mean three removals with two waits between them, and
        // even a limit of 0 tries once.
        if (attempt >= tunables.partialRemovalTries)
            co_return false;
        co_await sleepFor(tunables.partialRemovalDelay);
    }
}

} // namespace cvn
