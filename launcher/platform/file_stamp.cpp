/*
 * Formats file stamps and does the Windows conversions around them. formatFileStamp() goes through
 * StampText, so both forms give the same text.
 */
#include "platform/file_stamp.h"

#include <algorithm>
#include <charconv>

namespace cvn::platform {

namespace {
constexpr std::uint64_t kFileTimeOf1970 = 116444736000000000ull;
constexpr std::size_t kLongPathLength = 260;
} // namespace

StampText::StampText(std::uint64_t size, std::int64_t writtenMicros, std::int64_t createdMicros)
{
    char* const end = m_chars.data() + m_chars.size();
    // Each to_chars call returns where it stopped, and the next piece continues there; no
    // terminating null is written, so m_length marks the end.
    char* next = std::to_chars(m_chars.data(), end, size).ptr;
    *next++ = ':';
    next = std::to_chars(next, end, writtenMicros).ptr;
    *next++ = ':';
    next = std::to_chars(next, end, createdMicros).ptr;
    m_length = static_cast<std::size_t>(next - m_chars.data());
}

std::string formatFileStamp(std::uint64_t size, std::int64_t writtenMicros, std::int64_t createdMicros)
{
    return std::string(StampText(size, writtenMicros, createdMicros).view());
}

std::int64_t microsFromFileTime(std::uint64_t fileTime)
{
    // Signed difference, then division toward zero (times before 1970 stay exact).
    const auto sinceEpoch = static_cast<std::int64_t>(fileTime - kFileTimeOf1970);
    // For a time before 1970 the unsigned subtraction wraps, and the cast makes it negative: 25
    // units before gives -25, then -2.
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
    // Windows does not normalize paths behind this prefix, so forward slashes would not act as
    // separators.
    std::replace(query.begin(), query.end(), '/', '\\');
    return query;
}

} // namespace cvn::platform
