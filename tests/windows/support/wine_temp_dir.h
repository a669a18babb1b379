#pragma once
// A fresh folder under the Windows temporary folder for one test, removed with
// everything in it afterwards (links inside removed, never followed).

#include <filesystem>
#include <string>

namespace cvn::test {

class WineTempDir {
public:
    WineTempDir();
    ~WineTempDir();
    WineTempDir(const WineTempDir&) = delete;
    WineTempDir& operator=(const WineTempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::wstring& name) const { return m_path / name; }
    // The folder as UTF-8 text with backslashes, as the launcher hands paths around.
    std::string text() const;

private:
    std::filesystem::path m_path;
};

// The wide text of the Windows API as UTF-8 (the launcher's own conversion).
std::string utf8(const std::wstring& wide);

// Writes bytes to a new file (raises on failure).
void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);

} // namespace cvn::test
