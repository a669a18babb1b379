/*
 * Gives Windows tests a folder of their own plus helpers to write and read whole files in binary.
 * The folder lives exactly as long as its object, and names stay distinct through the process id
 * and a counter shared by the objects of one process.
 */
#include "support/wine_temp_dir.h"

#include "platform/folder_entries.h"
#include "platform/windows/windows_text.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace cvn::test {

WineTempDir::WineTempDir()
{
    static unsigned counter = 0;
    wchar_t base[MAX_PATH + 1];
    if (::GetTempPathW(MAX_PATH + 1, base) == 0)
        throw std::runtime_error("no temporary folder");
    // The counter goes up before use, so process 812 gets cvn-test-812-1, then cvn-test-812-2.
    m_path = std::filesystem::path(base) /
             (L"cvn-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter));
    std::filesystem::create_directories(m_path);
}

WineTempDir::~WineTempDir()
{
    try {
        platform::removeFolderTree(m_path);
    } catch (const std::exception&) {
        // Left for the throwaway prefix to take away.
    }
}

std::string WineTempDir::text() const
{
    return utf8(m_path.wstring());
}

std::string utf8(const std::wstring& text)
{
    return platform::fromWide(text);
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // Flushing first brings out errors still held in the buffer; a failed open is caught here too.
    if (!out.flush())
        throw std::runtime_error("cannot write " + utf8(path.wstring()));
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace cvn::test
