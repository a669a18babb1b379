#include "platform/file_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cvn::platform {
namespace {

constexpr unsigned kWanted = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME;

std::int64_t micros(const struct statx_timestamp& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1000000 + time.tv_nsec / 1000;
}

// The stamp of path, taken relative to the folder descriptor folder (AT_FDCWD: as it stands).
std::optional<StampText> stampAt(int folder, const char* path)
{
    struct statx own {};
    if (::statx(folder, path, AT_SYMLINK_NOFOLLOW, kWanted, &own) != 0)
        return std::nullopt;
    if (S_ISLNK(own.stx_mode)) {
        struct statx target {};
        if (::statx(folder, path, 0, kWanted, &target) != 0 || !S_ISREG(target.stx_mode))
            return std::nullopt;
        return StampText(target.stx_size, micros(target.stx_mtime), 0);
    }
    if (!S_ISREG(own.stx_mode))
        return std::nullopt;
    const std::int64_t created = (own.stx_mask & STATX_BTIME) ? micros(own.stx_btime) : 0;
    return StampText(own.stx_size, micros(own.stx_mtime), created);
}

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

std::optional<std::string> fileStamp(const std::string& fullPath)
{
    const auto stamp = stampAt(AT_FDCWD, fullPath.c_str());
    return stamp ? std::optional<std::string>(stamp->view()) : std::nullopt;
}

FolderStampReader::FolderStampReader(std::string gameFolder) : m_gameFolder(std::move(gameFolder)) {}

FolderStampReader::~FolderStampReader()
{
    if (m_folderHandle >= 0)
        ::close(m_folderHandle);
}

std::optional<StampText> FolderStampReader::read(std::string_view relativePath)
{
    std::size_t nameStart = relativePath.size();
    while (nameStart > 0 && !isSeparator(relativePath[nameStart - 1]))
        --nameStart;
    const std::string_view folder = relativePath.substr(0, nameStart);
    if (m_folderHandle < 0 || folder != m_openFolder) {
        if (m_folderHandle >= 0)
            ::close(m_folderHandle);
        m_openFolder.assign(folder);
        m_scratch = m_gameFolder;
        if (!m_scratch.empty() && !isSeparator(m_scratch.back()))
            m_scratch += '/';
        m_scratch += folder;
        for (std::size_t i = m_gameFolder.size(); i < m_scratch.size(); ++i)
            if (m_scratch[i] == '\\')
                m_scratch[i] = '/';
        if (m_scratch.empty())
            m_scratch = "."; // no game folder: paths are relative to the working folder
        // A folder that cannot be opened is opened again for its next file: its files
        // have no stamp either way, and no state outlives the one call.
        m_folderHandle = ::open(m_scratch.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (m_folderHandle < 0)
            return std::nullopt;
    }
    m_scratch.assign(relativePath.substr(nameStart));
    return stampAt(m_folderHandle, m_scratch.c_str());
}

} // namespace cvn::platform
