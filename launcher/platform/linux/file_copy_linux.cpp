#include "platform/file_copy.h"

#include "platform/file_ops.h"

#include <algorithm>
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

enum class KernelCopy { whole, stopped, unavailable };

// copy_file_range in steps until length bytes are copied; unavailable when the kernel
// cannot do it for these files (nothing copied yet then).
KernelCopy copyInKernel(int from, int to, off_t length, const std::function<bool()>& stopped)
{
    off_t done = 0;
    while (done < length) {
        if (stopped())
            return KernelCopy::stopped;
        const auto left = static_cast<std::size_t>(std::min<off_t>(length - done, kCopyStepBytes));
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, left, 0);
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            if (done == 0 && kernelCopyUnavailable(errno))
                return KernelCopy::unavailable;
            fail("cannot copy");
        }
        if (copied == 0)
            fail("cannot copy: the file ended early", EIO);
        done += copied;
    }
    return KernelCopy::whole;
}

bool copyThroughBuffer(int from, int to, const std::function<bool()>& stopped)
{
    std::vector<char> buffer(1 << 20);
    for (;;) {
        if (stopped())
            return false;
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot read");
        }
        if (got == 0)
            return true;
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

bool copyFileContent(const std::filesystem::path& from, const std::filesystem::path& to,
                     const std::function<bool()>& stopped)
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
    // A reflink is one call that moves no data, so it is asked about once.
    if (stopped())
        return false;
    if (info.st_size == 0 || ::ioctl(target.get(), FICLONE, source.get()) == 0)
        return true;
    switch (copyInKernel(source.get(), target.get(), info.st_size, stopped)) {
    case KernelCopy::whole:
        return true;
    case KernelCopy::stopped:
        return false;
    case KernelCopy::unavailable:
        break;
    }
    return copyThroughBuffer(source.get(), target.get(), stopped);
}

} // namespace cvn::platform
