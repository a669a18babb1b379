// Folder entries on Windows: names with characters of any language, deleting a tree,
// the errors of what cannot be listed or deleted, and links never followed.
#include "platform/folder_entries.h"
#include "platform/file_ops.h"

#include "support/links.h"
#include "support/wine_temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace cvn::platform {
namespace {

TEST(WindowsFolderEntries, ListsNamesAsUtf8AndTellsKindsApart)
{
    test::WineTempDir dir;
    std::filesystem::create_directory(dir / L"saves");
    test::writeFile(dir / L"\u00e9t\u00e9.pak", "x");
    test::writeFile(dir / L"\u30b2\u30fc\u30e0.pak", "x");
    std::vector<std::string> names = folderEntryNames(dir.path());
    // The order of a listing is not relied on. Sorted by bytes, "saves" (0x73) comes first, then
    // the name starting with 0xC3, then the one starting with 0xE3.
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected = {"saves", "\xC3\xA9t\xC3\xA9.pak", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.pak"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(entryKind(dir / L"saves"), EntryKind::folder);
    EXPECT_EQ(entryKind(dir / L"\u00e9t\u00e9.pak"), EntryKind::file);
    EXPECT_EQ(entryKind(dir / L"nothing"), EntryKind::missing);
    EXPECT_TRUE(folderEntryNames(dir / L"saves").empty());
}

TEST(WindowsFolderEntries, RemovesATreeAndReportsWhatCannotBeRemoved)
{
    test::WineTempDir dir;
    const auto game = dir / L"game";
    std::filesystem::create_directories(game / L"data" / L"maps");
    test::writeFile(game / L"data" / L"maps" / L"one.map", "1");
    test::writeFile(game / L"game.exe", "2");
    // The folder still holds data and game.exe, so this call must refuse and leave both for the
    // checks below.
    EXPECT_THROW(removeEmptyFolder(game), FileSystemError);
    // A file and a missing path both have to throw. An empty list would look the same as an empty
    // folder.
    EXPECT_THROW(folderEntryNames(game / L"game.exe"), FileSystemError);
    EXPECT_THROW(folderEntryNames(game / L"missing"), FileSystemError);
    removeFolderTree(game);
    EXPECT_EQ(entryKind(game), EntryKind::missing);
}

TEST(WindowsFolderEntries, ATreeWithALinkToAnotherFolderIsRemovedWithoutEnteringIt)
{
    test::WineTempDir dir;
    const auto outside = dir / L"outside";
    std::filesystem::create_directories(outside);
    test::writeFile(outside / L"keep.txt", "precious");
    const auto game = dir / L"game";
    std::filesystem::create_directories(game);
    // The link must really exist, or the checks below would pass without a link ever being met.
    if (!test::makeSymbolicLink(game / L"link", outside, true))
        GTEST_SKIP() << test::kNoSymbolicLinks;
    EXPECT_EQ(entryKind(game / L"link"), EntryKind::link);
    // Listing the link throws instead of giving keep.txt, so a caller cannot wander outside
    // through it.
    EXPECT_THROW(folderEntryNames(game / L"link"), FileSystemError);
    removeFolderTree(game);
    EXPECT_EQ(entryKind(game), EntryKind::missing);
    // The link went with the tree, but the file behind it must still have its text.
    EXPECT_EQ(test::readFile(outside / L"keep.txt"), "precious");
}

} // namespace
} // namespace cvn::platform
