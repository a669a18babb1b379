// cvn_launcher's resource script, linked into this program: under Windows' own
// readers, its version strings, its manifest and the ten sizes of icon group 101.
#include "platform/process.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Reads the resources back out of the running test program, so it proves what was really linked in
// and not what the script says. Version data is copied from the executable's file into a buffer
// that VerQueryValueW then searches, while the manifest and icons come from the loaded module
// through resourceBytes. Both helpers return something empty on failure, which the tests check
// before they look inside. The icon test follows the group's directory to each image and then has
// Windows load some sizes itself.
std::vector<char> ownVersionInfo()
{
    const std::wstring path = cvn::platform::currentExecutablePath().wstring();
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<char> info(size);
    if (size == 0 || !::GetFileVersionInfoW(path.c_str(), 0, size, info.data()))
        info.clear();
    return info;
}

std::wstring versionString(std::vector<char>& info, const wchar_t* name)
{
    void* value = nullptr;
    UINT length = 0;
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    // The zero check also protects the subtraction below: length is unsigned, so 0 - 1 would wrap
    // to a huge count.
    if (!::VerQueryValueW(info.data(), query.c_str(), &value, &length) || length == 0)
        return L"(missing)";
    // The length includes the terminating null, so "1.0.15+16" is reported as 10 characters and 9
    // are kept. The text is copied because value points into info.
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

// A null module means the program itself. The explicit size keeps zero bytes inside binary
// resources, and the loaded resource needs no release.
std::string resourceBytes(LPCWSTR name, LPCWSTR type)
{
    const HRSRC found = ::FindResourceW(nullptr, name, type);
    const HGLOBAL loaded = found ? ::LoadResource(nullptr, found) : nullptr;
    if (!loaded)
        return {};
    return std::string(static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(nullptr, found));
}

TEST(WindowsHostResources, VersionIs1015Build16WithTheCompanyAndProductNames)
{
    std::vector<char> info = ownVersionInfo();
    ASSERT_FALSE(info.empty()) << "no version resource";
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1));
    // MAKELONG takes the low word first, so this is 15 * 65536 + 16 = 983056, the last two parts
    // of 1.0.15.16.
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(16, 15));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(16, 15));

    EXPECT_EQ(versionString(info, L"FileVersion"), L"1.0.15+16");
    EXPECT_EQ(versionString(info, L"ProductVersion"), L"1.0.15+16");
    EXPECT_EQ(versionString(info, L"CompanyName"), L"Halvora Games");
    EXPECT_EQ(versionString(info, L"FileDescription"), L"Halvora Games Launcher");
    EXPECT_EQ(versionString(info, L"ProductName"), L"Halvora Games Launcher");
    EXPECT_EQ(versionString(info, L"InternalName"), L"cvn_launcher");
    EXPECT_EQ(versionString(info, L"OriginalFilename"), L"cvn_launcher.exe");
}

TEST(WindowsHostResources, ManifestAsksForAdministratorPerMonitorDpiAndWindows10)
{
    const std::string manifest = resourceBytes(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_FALSE(manifest.empty()) << "no manifest";
    // Compared as plain text, so even a changed space or attribute order in the manifest fails
    // here.
    EXPECT_NE(manifest.find(R"(<requestedExecutionLevel level="requireAdministrator" uiAccess="false"/>)"),
              std::string::npos);
    EXPECT_NE(manifest.find(">PerMonitorV2</dpiAwareness>"), std::string::npos);
    EXPECT_NE(manifest.find(R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)"), std::string::npos);
}

#pragma pack(push, 2)
// Packing to 2 bytes matches the stored layout: 6 bytes for the header and 14 for each entry. With
// default alignment an entry would be padded to 16, and every entry after the first would be read
// from the wrong place.
struct IconGroupHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
struct IconGroupEntry {
    // One byte cannot hold 256, so 0 stands for it, as it does in height.
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

TEST(WindowsHostResources, IconGroup101HoldsTenSizesThatTheShellCanLoad)
{
    const std::string group = resourceBytes(MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14)); // RT_GROUP_ICON
    ASSERT_GE(group.size(), sizeof(IconGroupHeader)) << "no icon group 101";
    const auto* header = reinterpret_cast<const IconGroupHeader*>(group.data());
    ASSERT_EQ(header->count, 10);
    // With ten entries the group is 6 + 10 * 14 = 146 bytes; this has to hold before the loop may
    // index them.
    ASSERT_EQ(group.size(), sizeof(IconGroupHeader) + 10 * sizeof(IconGroupEntry));
    const auto* entries = reinterpret_cast<const IconGroupEntry*>(group.data() + sizeof(IconGroupHeader));
    std::set<int> sizes;
    for (int i = 0; i < 10; ++i) {
        const int size = entries[i].width == 0 ? 256 : entries[i].width;
        EXPECT_EQ(entries[i].height == 0 ? 256 : entries[i].height, size);
        EXPECT_EQ(entries[i].bitCount, 32);
        const std::string image = resourceBytes(MAKEINTRESOURCEW(entries[i].id), MAKEINTRESOURCEW(3)); // RT_ICON
        EXPECT_EQ(image.size(), entries[i].bytes) << size << " px";
        sizes.insert(size);
    }
    // A repeated size would collapse in the set, so a match means ten different sizes.
    EXPECT_EQ(sizes, (std::set<int>{16, 20, 24, 32, 40, 48, 64, 96, 128, 256}));

    for (const int size : {16, 32, 48, 256}) {
        // Loaded without LR_SHARED, so the icon belongs to this test and must be destroyed.
        const HANDLE icon = ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101), IMAGE_ICON, size, size, 0);
        EXPECT_NE(icon, nullptr) << size << " px";
        if (icon)
            ::DestroyIcon(static_cast<HICON>(icon));
    }
}

} // namespace
