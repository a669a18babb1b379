#include "platform/file_lock.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace cvn::platform {

FileLock FileLock::waitFor(const std::filesystem::path& file, std::string* error)
{
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = std::strerror(errno);
        return FileLock();
    }
    // flock belongs to this open file, so another open of the same file waits here too.
    int locked = 0;
    do
        locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        if (error)
            *error = std::strerror(errno);
        ::close(fd);
        return FileLock();
    }
    return FileLock(static_cast<std::intptr_t>(fd));
}

void FileLock::release()
{
    if (m_handle == kNoHandle)
        return;
    ::close(static_cast<int>(std::exchange(m_handle, kNoHandle))); // closing drops the lock
}

} // namespace cvn::platform
