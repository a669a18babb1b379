#include "platform/file_copy.h"

#include "platform/file_ops.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cvn::platform {
namespace {

[[noreturn]] void fail(const std::string& action, int code = errno)
{
    throw FileSystemError(code, std::strerror(code), action);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Errors after which a plain read and write may still work: the file systems cannot
// copy between each other in the kernel, or the call is not offered at all.
bool kernelCopyUnavailable(int code)
{
    return code == EXDEV || code == ENOSYS || code == EOPNOTSUPP || code == EINVAL || code == EPERM;
}

// copy_file_range until length bytes are copied; false when the kernel cannot do it
// for these files (nothing copied yet then).
bool copyInKernel(int from, int to, off_t length)
{
    off_t done = 0;
    while (done < length) {
        const auto left = static_cast<std::size_t>(length - done);
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, left, 0);
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            if (done == 0 && kernelCopyUnavailable(errno))
                return false;
            fail("cannot copy");
        }
        if (copied == 0)
            fail("cannot copy: the file ended early", EIO);
        done += copied;
    }
    return true;
}

void copyThroughBuffer(int from, int to)
{
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot read");
        }
        if (got == 0)
            return;
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(to, buffer.data() + written, static_cast<std::size_t>(got - written));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                fail("cannot write");
            }
            written += put;
        }
    }
}

} // namespace

void copyFileContent(const std::filesystem::path& from, const std::filesystem::path& to)
{
    const Descriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0)
        fail("cannot open for reading");
    struct stat info {};
    if (::fstat(source.get(), &info) != 0)
        fail("cannot read");
    const Descriptor target(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (target.get() < 0)
        throw FileSystemError(errno, std::strerror(errno), "cannot open for writing", true);
    if (info.st_size == 0 || ::ioctl(target.get(), FICLONE, source.get()) == 0)
        return;
    if (!copyInKernel(source.get(), target.get(), info.st_size))
        copyThroughBuffer(source.get(), target.get());
}

} // namespace cvn::platform
