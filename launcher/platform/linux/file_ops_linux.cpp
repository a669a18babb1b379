#include "platform/file_ops.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cvn::platform {
namespace {

[[noreturn]] void fail(const std::string& action, int code = errno)
{
    throw FileSystemError(code, std::strerror(code), action);
}

int fd(std::intptr_t handle) { return static_cast<int>(handle); }

// Opens each path and flushes each file system holding one of them once (syncfs). A
// path that cannot be opened gets its error in unopened; a failed flush raises. The
// handles stay open until destruction (-1 where opening failed).
class FileSystemsFlushed {
public:
    FileSystemsFlushed(const std::vector<std::filesystem::path>& paths, const std::string& action)
        : handles(paths.size(), -1), unopened(paths.size())
    {
        std::set<dev_t> flushed;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            handles[i] = ::open(paths[i].empty() ? "." : paths[i].c_str(), O_RDONLY | O_CLOEXEC);
            if (handles[i] < 0) {
                unopened[i] = std::make_exception_ptr(FileSystemError(errno, std::strerror(errno), action));
                continue;
            }
            struct stat info {};
            const bool known = ::fstat(handles[i], &info) == 0;
            const bool synced = !known || flushed.contains(info.st_dev) || ::syncfs(handles[i]) == 0;
            const int code = errno;
            if (!known || !synced) {
                closeAll();
                fail(action, code);
            }
            flushed.insert(info.st_dev);
        }
    }
    ~FileSystemsFlushed() { closeAll(); }
    FileSystemsFlushed(const FileSystemsFlushed&) = delete;
    FileSystemsFlushed& operator=(const FileSystemsFlushed&) = delete;

    std::vector<int> handles;
    std::vector<std::exception_ptr> unopened;

private:
    void closeAll()
    {
        for (int& handle : handles)
            if (handle >= 0)
                ::close(std::exchange(handle, -1));
    }
};

} // namespace

WritableFile::WritableFile(const std::filesystem::path& path, Opening opening)
    : m_handle(::open(path.c_str(), O_WRONLY | O_CLOEXEC | (opening == Opening::createIfMissing ? O_CREAT : 0), 0644))
{
    if (m_handle < 0) {
        const int code = errno;
        throw FileSystemError(code, std::strerror(code), "cannot open for writing", opening == Opening::createIfMissing);
    }
}

WritableFile::WritableFile(WritableFile&& other) noexcept : m_handle(std::exchange(other.m_handle, -1)) {}

WritableFile& WritableFile::operator=(WritableFile&& other) noexcept
{
    if (this != &other) {
        if (m_handle >= 0)
            ::close(fd(m_handle));
        m_handle = std::exchange(other.m_handle, -1);
    }
    return *this;
}

WritableFile::~WritableFile()
{
    if (m_handle >= 0)
        ::close(fd(m_handle));
}

void WritableFile::writeAt(std::int64_t offset, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd(m_handle), bytes.data(), bytes.size(), offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot write");
        }
        if (written == 0)
            fail("cannot write", ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
}

std::int64_t WritableFile::size() const
{
    struct stat info {};
    if (::fstat(fd(m_handle), &info) != 0)
        fail("cannot read the length");
    return info.st_size;
}

void WritableFile::resize(std::int64_t length)
{
    if (::ftruncate(fd(m_handle), length) != 0)
        fail("cannot set the length");
}

void WritableFile::syncData()
{
    if (::fdatasync(fd(m_handle)) != 0)
        fail("cannot flush to the disk");
}

void WritableFile::startWriteBack() noexcept { ::sync_file_range(fd(m_handle), 0, 0, SYNC_FILE_RANGE_WRITE); }

void WritableFile::close()
{
    const int handle = fd(std::exchange(m_handle, -1));
    if (handle >= 0 && ::close(handle) != 0 && errno != EINTR)
        fail("cannot close");
}

void removeFile(const std::filesystem::path& path)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        fail("cannot delete");
}

void renameFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        fail("cannot rename");
}

void syncFolder(const std::filesystem::path& folder)
{
    const int handle = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        fail("cannot open the folder");
    const bool synced = ::fsync(handle) == 0;
    const int code = errno;
    ::close(handle);
    if (!synced)
        fail("cannot flush the folder", code);
}

std::vector<std::exception_ptr> flushFilesTogether(const std::vector<std::filesystem::path>& files)
{
    // A file system reports a lost write once, to the first flush of it that asks,
    // which may be another group's; a file keeps its own record of one until a handle
    // of it asks. So each file is held open across the file systems' flushes, then asked
    // (sync_file_range waits for what is left to write, nothing by then, and answers the
    // file's own error), and a file whose bytes were lost is never taken as durable.
    FileSystemsFlushed flushed(files, "cannot flush to the disk");
    std::vector<std::exception_ptr> errors = std::move(flushed.unopened);
    constexpr unsigned kWaitAndAsk = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (flushed.handles[i] >= 0 && ::sync_file_range(flushed.handles[i], 0, 0, kWaitAndAsk) != 0)
            errors[i] = std::make_exception_ptr(FlushFailedError(errno, std::strerror(errno), "cannot flush to the disk"));
    }
    return errors;
}

void syncFoldersTogether(const std::vector<std::filesystem::path>& folders)
{
    const FileSystemsFlushed flushed(folders, "cannot flush the folder");
    for (const std::exception_ptr& unopened : flushed.unopened)
        if (unopened)
            std::rethrow_exception(unopened);
}

void makeExecutable(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        fail("cannot read the permissions");
    // Execute wherever read is allowed: owner, group, others.
    const mode_t mode = info.st_mode | ((info.st_mode & 0444) >> 2);
    if (::chmod(path.c_str(), mode) != 0)
        fail("cannot set the execute permission");
}

} // namespace cvn::platform
