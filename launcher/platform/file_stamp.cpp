#include "platform/file_stamp.h"

#include <algorithm>

namespace cvn::platform {

namespace {
constexpr std::uint64_t kFileTimeOf1970 = 116444736000000000ull;
constexpr std::size_t kLongPathLength = 260;
} // namespace

std::string formatFileStamp(std::uint64_t size, std::int64_t writtenMicros, std::int64_t createdMicros)
{
    return std::to_string(size) + ":" + std::to_string(writtenMicros) + ":" + std::to_string(createdMicros);
}

std::int64_t microsFromFileTime(std::uint64_t fileTime)
{
    // Signed difference, then division toward zero (times before 1970 stay exact).
    const auto sinceEpoch = static_cast<std::int64_t>(fileTime - kFileTimeOf1970);
    return sinceEpoch / 10;
}

std::string stampQueryPath(std::string_view fullPath)
{
    const bool drivePath = fullPath.size() >= 3 &&
                           ((fullPath[0] >= 'A' && fullPath[0] <= 'Z') || (fullPath[0] >= 'a' && fullPath[0] <= 'z')) &&
                           fullPath[1] == ':' && (fullPath[2] == '\\' || fullPath[2] == '/');
    if (fullPath.size() < kLongPathLength || !drivePath)
        return std::string(fullPath);
    std::string query = "\\\\?\\" + std::string(fullPath);
    std::replace(query.begin(), query.end(), '/', '\\');
    return query;
}

} // namespace cvn::platform
