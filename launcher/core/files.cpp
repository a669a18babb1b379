/*
 * Reads and writes whole files, reporting failures as results with a text. The four public writers
 * differ only in the mode and sync flag they pass to writeWith, which creates the parent folder,
 * writes, flushes and closes. The atomic writer adds a rename, which comes after the synced file
 * is closed, so the target is only replaced by complete content.
 */
#include "core/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace cvn {
namespace fs = std::filesystem;

namespace {

FileResult failure(std::string what) { return FileResult{false, std::move(what)}; }

FileResult ensureParent(const fs::path& path)
{
    std::error_code ec;
    // A bare file name has no parent path, and then there is no folder to create.
    if (path.has_parent_path())
        fs::create_directories(path.parent_path(), ec);
    if (ec)
        return failure("cannot create folder: " + ec.message());
    return {};
}

FileResult writeWith(const fs::path& path, std::string_view bytes, const char* mode, bool sync)
{
    if (FileResult made = ensureParent(path); !made)
        return made;
#ifdef _WIN32
    FILE* file = _wfopen(path.c_str(), mode[0] == 'a' ? L"ab" : L"wb");
#else
    FILE* file = std::fopen(path.c_str(), mode);
#endif
    if (!file)
        return failure(std::strerror(errno));
    // A short write does not return early, because the file must still be closed below.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    bool flushed = std::fflush(file) == 0;
    if (sync && flushed) {
#ifdef _WIN32
        flushed = _commit(_fileno(file)) == 0;
#else
        flushed = ::fsync(fileno(file)) == 0;
#endif
    }
    const int savedErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !flushed || !closed)
        return failure(std::strerror(savedErrno ? savedErrno : EIO));
    return {};
}

} // namespace

std::optional<std::string> readWholeFile(const fs::path& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = std::strerror(errno);
        return std::nullopt;
    }
    // Sized once from the file's length (a file that grows meanwhile is still read to
    // its end), so a large file is not copied over and over as the text grows.
    std::string bytes;
    // A failed size query only loses the reservation; the loop still reads to the end.
    std::error_code ec;
    if (const auto size = fs::file_size(path, ec); !ec)
        bytes.reserve(static_cast<std::size_t>(size));
    char piece[64 * 1024];
    // The last, partial piece makes read() fail but leaves its length in gcount(). A 100 KiB file
    // gives 64 KiB, then 36 KiB through the second condition, then 0, which ends the loop.
    while (in.read(piece, sizeof piece) || in.gcount() > 0)
        bytes.append(piece, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) {
        if (error)
            *error = "read error";
        return std::nullopt;
    }
    return bytes;
}

FileResult writeFileAtomically(const fs::path& path, std::string_view bytes)
{
    // Appending to the full path keeps the temporary file in the target's folder, so the rename
    // does not have to move data between volumes.
    fs::path temporary = path;
    temporary += ".tmp";
    if (FileResult written = writeWith(temporary, bytes, "wb", true); !written)
        return written;
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return failure("cannot replace file: " + ec.message());
    }
    return {};
}

FileResult writeFileDurably(const fs::path& path, std::string_view bytes)
{
    return writeWith(path, bytes, "wb", true);
}

FileResult writeFileInPlace(const fs::path& path, std::string_view bytes)
{
    return writeWith(path, bytes, "wb", false);
}

FileResult appendToFile(const fs::path& path, std::string_view bytes)
{
    return writeWith(path, bytes, "ab", false);
}

} // namespace cvn
