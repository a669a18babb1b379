// Where the launcher keeps its files on Windows, the folders it must never delete or
// may hide, and the free space of a drive.
#include "platform/data_folder.h"
#include "platform/disk_space.h"
#include "platform/hidden_folder.h"
#include "platform/home_folder.h"
#include "platform/private_folder.h"

#include "support/wine_temp_dir.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace cvn::platform {
namespace {

// Sets a variable of the process (through the wide API) for one test.
class ScopedVariable {
public:
    // Saves the present value before setting the new one; a null value removes the variable. Only
    // the pointer to the name is kept, so the name must outlive the object, as the string literals
    // used here do.
    ScopedVariable(const wchar_t* name, const wchar_t* value) : m_name(name)
    {
        // Windows limits a variable to 32767 characters, so with the ending NUL any value fits.
        wchar_t old[32768];
        const DWORD length = ::GetEnvironmentVariableW(name, old, 32768);
        // A length of 0 counts as "was not set", and the destructor then removes the variable
        // instead of writing a value back.
        m_had = length > 0;
        m_old.assign(old, length);
        ::SetEnvironmentVariableW(name, value);
    }
    ~ScopedVariable() { ::SetEnvironmentVariableW(m_name, m_had ? m_old.c_str() : nullptr); }
    // A copy would restore the variable a second time, perhaps after another test has changed it.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const wchar_t* m_name;
    bool m_had = false;
    std::wstring m_old;
};

TEST(WindowsFolders, DataFolderIsCorvaneGamesInAppDataWhateverItsCharacters)
{
    const ScopedVariable appData(L"APPDATA", L"C:\\Users\\J\u00f6rg \u30b2\\AppData\\Roaming");
    ASSERT_TRUE(dataFolder());
    // The comparison is made on the wide text, so a character lost on the way through a narrow
    // code page would show.
    EXPECT_EQ(dataFolder()->wstring(), L"C:\\Users\\J\u00f6rg \u30b2\\AppData\\Roaming\\CorvaneGames");
    // The install folder does not follow APPDATA: it stays the same while the variable points to
    // another user's folder.
    EXPECT_EQ(defaultInstallDir(), "C:\\CorvaneGames");
}

TEST(WindowsFolders, NoDataFolderWithoutAppData)
{
    const ScopedVariable appData(L"APPDATA", nullptr);
    EXPECT_FALSE(dataFolder());
}

TEST(WindowsFolders, HomeFolderIsTheUserProfileAsUtf8)
{
    {
        // The inner block ends before the next ScopedVariable starts, so that one saves the real
        // profile and not this made-up one.
        const ScopedVariable profile(L"USERPROFILE", L"C:\\Users\\J\u00f6rg");
        EXPECT_EQ(homeFolder(), "C:\\Users\\J\xC3\xB6rg");
    }
    const ScopedVariable none(L"USERPROFILE", nullptr);
    EXPECT_FALSE(homeFolder());
}

TEST(WindowsFolders, PrivateFolderIsMadeWithItsParentsAndAFileInTheWayIsAnError)
{
    test::WineTempDir dir;
    // Neither "updates" nor the folder in it exists yet, so one call has to make both levels.
    const FolderResult made = makePrivateFolder(dir / L"updates" / L"1.0.16");
    EXPECT_TRUE(made.ok) << made.error;
    EXPECT_TRUE(std::filesystem::is_directory(dir / L"updates" / L"1.0.16"));
    EXPECT_TRUE(makePrivateFolder(dir / L"updates").ok) << "an existing folder is fine";
    test::writeFile(dir / L"file", "x");
    // "file" is a plain file, so no folder can be made below it; the result must carry a reason
    // and not only a false ok.
    const FolderResult blocked = makePrivateFolder(dir / L"file" / L"inner");
    EXPECT_FALSE(blocked.ok);
    EXPECT_FALSE(blocked.error.empty());
}

TEST(WindowsFolders, HidingSetsTheHiddenAttribute)
{
    test::WineTempDir dir;
    std::filesystem::create_directory(dir / L".corvane");
    EXPECT_TRUE(hideFolder(dir / L".corvane"));
    EXPECT_TRUE(::GetFileAttributesW((dir / L".corvane").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    // Hiding twice must succeed, so callers need not check the attribute first.
    EXPECT_TRUE(hideFolder(dir / L".corvane")) << "hidden already";
    EXPECT_FALSE(hideFolder(dir / L"missing"));
}

TEST(WindowsDiskSpace, FreeBytesOfTheDriveAFolderNames)
{
    test::WineTempDir dir;
    ULARGE_INTEGER total{};
    // Only the total size is asked for; it serves as the upper bound for the free bytes below.
    ASSERT_TRUE(::GetDiskFreeSpaceExW(L"C:\\", nullptr, &total, nullptr));
    // The small drive letter, the forward slash and the folder that does not exist must not
    // matter: the answer is about drive C.
    const auto free = freeBytes("c:/CorvaneGames/a game not installed yet");
    ASSERT_TRUE(free);
    EXPECT_GT(*free, 0u);
    EXPECT_LE(*free, total.QuadPart);
    EXPECT_TRUE(freeBytes(dir.text())) << "the temporary folder's drive";
}

TEST(WindowsDiskSpace, NoAnswerWithoutADriveLetterOrForADriveThatIsNotThere)
{
    // A network share and a relative path name no drive letter. The last case has one, and relies
    // on the machine having no drive Q.
    EXPECT_FALSE(freeBytes("\\\\server\\share\\games"));
    EXPECT_FALSE(freeBytes("games\\emberfall"));
    EXPECT_FALSE(freeBytes("Q:\\games"));
}

} // namespace
} // namespace cvn::platform
