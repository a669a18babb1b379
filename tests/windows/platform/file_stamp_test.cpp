// File stamps on Windows: size, modification and creation time as the system keeps
// them, a path past 260 characters, and a file reached through a symbolic link.
#include "platform/file_stamp.h"

#include "support/links.h"
#include "support/wine_temp_dir.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace cvn::platform {
namespace {

// Seconds since 1970 as a FILETIME (100-ns units since 1601).
FILETIME fileTimeOf(std::int64_t unixSeconds)
{
    const std::uint64_t ticks = static_cast<std::uint64_t>(unixSeconds) * 10'000'000ull + 116'444'736'000'000'000ull;
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
}

// A file of size bytes last written 2021-01-01 (UTC), asked to be created 2020-01-01.
void makeDatedFile(const std::wstring& path, std::size_t size)
{
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << ::GetLastError();
    const std::string bytes(size, 'x');
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(file, bytes.data(), static_cast<DWORD>(size), &written, nullptr));
    const FILETIME created = fileTimeOf(1'577'836'800);
    const FILETIME modified = fileTimeOf(1'609'459'200);
    ASSERT_TRUE(::SetFileTime(file, &created, nullptr, &modified));
    ::CloseHandle(file);
}

// ":" modification ":" creation, the creation time as the system reports it through
// another call. Wine keeps no creation time of its own: it reports the Linux file's
// birth or modification time and drops the one SetFileTime asks for.
std::string datedStampTail(const std::wstring& path)
{
    const HANDLE file = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                      nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool read = file != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(file, &info);
    ::CloseHandle(file);
    if (!read)
        return "unreadable";
    const std::uint64_t created =
        (static_cast<std::uint64_t>(info.ftCreationTime.dwHighDateTime) << 32) | info.ftCreationTime.dwLowDateTime;
    const auto createdMicros = static_cast<std::int64_t>(created / 10) - 11'644'473'600'000'000;
    EXPECT_NE(createdMicros, 0);
    return ":1609459200000000:" + std::to_string(createdMicros);
}

TEST(WindowsFileStamp, HoldsSizeModificationAndCreationTime)
{
    test::WineTempDir dir;
    makeDatedFile((dir / L"game.pak").wstring(), 1234);
    const std::string expected = "1234" + datedStampTail((dir / L"game.pak").wstring());
    EXPECT_EQ(fileStamp(test::utf8((dir / L"game.pak").wstring())), expected);
    FolderStampReader reader(dir.text());
    const auto read = reader.read("game.pak");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->view(), expected);
}

TEST(WindowsFileStamp, NoneForAFolderOrAMissingFile)
{
    test::WineTempDir dir;
    EXPECT_FALSE(fileStamp(dir.text()));
    EXPECT_FALSE(fileStamp(test::utf8((dir / L"missing.pak").wstring())));
}

TEST(WindowsFileStamp, ReadsAFileWhosePathIsLongerThan260Characters)
{
    test::WineTempDir dir;
    std::wstring folder = L"\\\\?\\" + dir.path().wstring();
    std::string relative;
    for (int i = 0; i < 6; ++i) {
        const std::wstring part(50, static_cast<wchar_t>(L'a' + i));
        folder += L"\\" + part;
        ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr)) << ::GetLastError();
        relative += test::utf8(part) + "\\";
    }
    makeDatedFile(folder + L"\\data.pak", 7);
    relative += "data.pak";
    const std::string full = dir.text() + "\\" + relative;
    ASSERT_GT(full.size(), 300u);

    const std::string expected = "7" + datedStampTail(folder + L"\\data.pak");
    EXPECT_EQ(fileStamp(full), expected);
    FolderStampReader reader(dir.text());
    const auto read = reader.read(relative);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->view(), expected);
}

TEST(WindowsFileStamp, AFileBehindASymbolicLinkGivesItsTargetsSizeAndTimeWithoutCreation)
{
    test::WineTempDir dir;
    makeDatedFile((dir / L"target.pak").wstring(), 99);
    const std::wstring link = (dir / L"link.pak").wstring();
    if (!test::makeSymbolicLink(link, dir / L"target.pak", false))
        GTEST_SKIP() << test::kNoSymbolicLinks;
    EXPECT_EQ(fileStamp(test::utf8(link)), "99:1609459200000000:0");
}

} // namespace
} // namespace cvn::platform
