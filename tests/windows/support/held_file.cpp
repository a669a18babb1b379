/*
 * Opens an existing file with an inheritable handle and gives the handle's number as text for
 * another process to test.
 */
#include "support/held_file.h"

#include <cstdint>
#include <sstream>

namespace cvn::test {

HeldFile::HeldFile(const std::filesystem::path& path)
{
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    m_handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                             OPEN_EXISTING, 0, nullptr);
}

HeldFile::~HeldFile() { close(); }

void HeldFile::close()
{
    if (open())
        ::CloseHandle(m_handle);
    // Lets the destructor run after a close by hand without closing twice.
    m_handle = INVALID_HANDLE_VALUE;
}

std::string HeldFile::text() const
{
    std::ostringstream text;
    // A handle value of 420 becomes "1a4", without a 0x prefix.
    text << std::hex << reinterpret_cast<std::uintptr_t>(m_handle);
    return text.str();
}

} // namespace cvn::test
