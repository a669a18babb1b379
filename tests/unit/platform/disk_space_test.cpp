/*
 * Checks two questions about an install folder: which Windows drive it names, and how many bytes
 * are free there. The first is answered from the text of the path alone, so its table uses folders
 * that need not exist. The second is compared with std::filesystem::space on a real temporary
 * folder and is built only outside Windows.
 */
#include "platform/disk_space.h"

#include "support/temp_dir.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace cvn::platform {
namespace {

TEST(WindowsDriveRoot, NamesTheDriveOfALetteredFolderOnly)
{
    struct Case {
        const char* folder;
        std::optional<std::string> root;
    };
    // Either slash is accepted after the colon, and the root comes back with an upper-case letter
    // and a backslash: "d:/Games/X" gives "D:\".
    const Case cases[] = {
        {"C:\\CorvaneGames\\Game", "C:\\"},
        {"d:/Games/X", "D:\\"},
        {"z:\\", "Z:\\"},
        {"\\\\server\\share\\Games", std::nullopt}, // network share: no drive
        {"C:Games", std::nullopt},                   // drive-relative
        {"C:", std::nullopt},
        {"1:\\Games", std::nullopt},
        {"/home/player/Games", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(windowsDriveRoot(c.folder), c.root) << c.folder;
}

#ifndef _WIN32
// Other tests write files at the same time: the two readings may differ a little.
constexpr std::uint64_t kTolerance = 256ull << 20;

TEST(FreeBytes, AnswersForTheFileSystemOfAFolderThatDoesNotExistYet)
{
    test::TempDir folder;
    const std::uint64_t expected = std::filesystem::space(folder.path()).available;
    const std::optional<std::uint64_t> existing = freeBytes(folder.path().string());
    // None of these three folders exists, so the answer has to come from the temporary folder
    // above them.
    const std::optional<std::uint64_t> planned = freeBytes((folder / "Games/NightHarbor/bin").string());
    ASSERT_TRUE(existing);
    ASSERT_TRUE(planned);
    EXPECT_GT(*existing, 0u);
    EXPECT_NEAR(static_cast<double>(*existing), static_cast<double>(expected), kTolerance);
    EXPECT_NEAR(static_cast<double>(*planned), static_cast<double>(expected), kTolerance);
}

TEST(FreeBytes, IsUnknownWithoutAFolder) { EXPECT_EQ(freeBytes(""), std::nullopt); }
#endif

} // namespace
} // namespace cvn::platform
