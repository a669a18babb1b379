#include "core/checked_file_text.h"

#include "core/utf8.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace cvn {
namespace {

constexpr std::size_t kLongestSequence = 4;

// The end of the last complete sequence of bytes[0, size): a lead byte among the last
// three whose sequence runs past size starts a cut sequence. Anything else is left to
// the UTF-8 check.
std::size_t completeSequencesEnd(const char* bytes, std::size_t size)
{
    for (std::size_t back = 1; back < kLongestSequence && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: its lead lies further back
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

} // namespace

CheckedFileText::CheckedFileText(const std::filesystem::path& path, std::size_t pieceBytes)
    : m_in(path, std::ios::binary), m_opened(static_cast<bool>(m_in)), m_pieceBytes(std::max<std::size_t>(pieceBytes, 1)),
      m_buffer(m_pieceBytes + kLongestSequence)
{
}

bool CheckedFileText::refill()
{
    while (!m_failure && m_opened) {
        const std::size_t carried = m_end - m_checkedEnd;
        std::memmove(m_buffer.data(), m_buffer.data() + m_checkedEnd, carried);
        m_in.read(m_buffer.data() + carried, static_cast<std::streamsize>(m_pieceBytes));
        const auto got = static_cast<std::size_t>(m_in.gcount());
        if (m_in.bad()) {
            m_failure = "read error";
            break;
        }
        m_next = 0;
        m_end = carried + got;
        // At the end of the file nothing is left for a cut sequence to continue with.
        m_checkedEnd = got == 0 ? m_end : completeSequencesEnd(m_buffer.data(), m_end);
        if (!isValidUtf8(std::string_view(m_buffer.data(), m_checkedEnd))) {
            m_failure = "invalid UTF-8";
            break;
        }
        if (m_checkedEnd > 0)
            return true;
        if (got == 0)
            break; // the end of the file
    }
    m_next = m_checkedEnd = m_end = 0;
    return false;
}

} // namespace cvn
