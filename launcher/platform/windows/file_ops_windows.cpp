#include "platform/file_ops.h"

#include "platform/windows/windows_text.h"

#include <utility>

#include <windows.h>

namespace cvn::platform {
namespace {

// The default code is read at the moment of the call, so no other system call may come between the
// failing one and this.
[[noreturn]] void fail(const std::string& action, DWORD code = GetLastError())
{
    throw FileSystemError(static_cast<int>(code), systemErrorText(code), action);
}

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
const std::intptr_t kNoHandle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);

} // namespace

WritableFile::WritableFile(const std::filesystem::path& path, Opening opening)
    : m_handle(reinterpret_cast<std::intptr_t>(
          CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, opening == Opening::createIfMissing ? OPEN_ALWAYS : OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr)))
{
    if (m_handle == kNoHandle) {
        const DWORD code = GetLastError();
        throw FileSystemError(static_cast<int>(code), systemErrorText(code), "cannot open for writing",
                              opening == Opening::createIfMissing);
    }
}

WritableFile::WritableFile(WritableFile&& other) noexcept : m_handle(std::exchange(other.m_handle, kNoHandle)) {}

WritableFile& WritableFile::operator=(WritableFile&& other) noexcept
{
    // Without this test, moving a file onto itself would close the handle and then keep it.
    if (this != &other) {
        if (m_handle != kNoHandle)
            CloseHandle(handleOf(m_handle));
        m_handle = std::exchange(other.m_handle, kNoHandle);
    }
    return *this;
}

WritableFile::~WritableFile()
{
    if (m_handle != kNoHandle)
        CloseHandle(handleOf(m_handle));
}

void WritableFile::writeAt(std::int64_t offset, std::string_view bytes)
{
    while (!bytes.empty()) {
        OVERLAPPED position{};
        // The offset travels with each write, split into halves: 0x100000005 gives OffsetHigh 1
        // and Offset 5. The file pointer left by an earlier call therefore does not matter.
        position.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
        position.OffsetHigh = static_cast<DWORD>(offset >> 32);
        // WriteFile takes a 32-bit count, so 2.5 GiB goes out as pieces of 1, 1 and 0.5 GiB.
        const DWORD piece = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(handleOf(m_handle), bytes.data(), piece, &written, &position))
            fail("cannot write");
        // Success with nothing written would repeat this loop forever, so it is reported as a full
        // disk.
        if (written == 0)
            fail("cannot write", ERROR_DISK_FULL);
        bytes.remove_prefix(written);
        offset += written;
    }
}

std::int64_t WritableFile::size() const
{
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(handleOf(m_handle), &length))
        fail("cannot read the length");
    return length.QuadPart;
}

void WritableFile::resize(std::int64_t length)
{
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = length;
    if (!SetFileInformationByHandle(handleOf(m_handle), FileEndOfFileInfo, &end, sizeof end))
        fail("cannot set the length");
}

void WritableFile::syncData()
{
    if (!FlushFileBuffers(handleOf(m_handle)))
        fail("cannot flush to the disk");
}

// Windows has no call that starts a file's write-back without waiting for it.
void WritableFile::startWriteBack() noexcept {}

void WritableFile::close()
{
    // The member is cleared before closing, so the destructor does not close the handle again
    // after a failure, and a second close() does nothing.
    const std::intptr_t handle = std::exchange(m_handle, kNoHandle);
    if (handle != kNoHandle && !CloseHandle(handleOf(handle)))
        fail("cannot close");
}

void removeFile(const std::filesystem::path& path)
{
    if (!DeleteFileW(path.c_str())) {
        const DWORD code = GetLastError();
        // A file or folder that is already missing counts as deleted.
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND)
            fail("cannot delete", code);
    }
}

void renameFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // Replaces an existing target and returns once the move has reached the disk. Copying is not
    // allowed, so a move to another volume fails.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fail("cannot rename");
}

void syncFolder(const std::filesystem::path&) {}

std::vector<std::exception_ptr> flushFilesTogether(const std::vector<std::filesystem::path>& files)
{
    // No flush of a whole volume without administrator rights: each file on its own,
    // so each failure is that file's. OPEN_EXISTING: a file that is not there is an
    // error, never created empty.
    std::vector<std::exception_ptr> errors(files.size());
    // errors[i] belongs to files[i] and stays null when that file was flushed; one failure does
    // not stop the rest.
    for (std::size_t i = 0; i < files.size(); ++i) {
        try {
            const HANDLE handle = CreateFileW(files[i].c_str(), GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle == INVALID_HANDLE_VALUE)
                fail("cannot open for writing");
            const bool flushed = FlushFileBuffers(handle);
            // Read before CloseHandle, which may overwrite the last error.
            const DWORD code = GetLastError();
            CloseHandle(handle);
            if (!flushed)
                throw FlushFailedError(static_cast<int>(code), systemErrorText(code), "cannot flush to the disk");
        } catch (const FileSystemError&) {
            errors[i] = std::current_exception();
        }
    }
    return errors;
}

void syncFoldersTogether(const std::vector<std::filesystem::path>&) {}

void makeExecutable(const std::filesystem::path&) {}

} // namespace cvn::platform
