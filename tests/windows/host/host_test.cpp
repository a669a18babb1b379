// The Windows host's own logic, without Qt: its arguments from the wide command line,
// COM as a single-threaded apartment, the window's first rectangle for the monitor's
// DPI, the title bar from the system's app theme, and its share of window messages.
#include "platform/process.h"
#include "platform/windows/com_apartment.h"
#include "platform/windows/entry_arguments.h"
#include "platform/windows/host_window.h"

#include "support/case_names.h"
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <thread>

namespace cvn::platform {
namespace {

// Checks the host's functions by their return values where those say enough, and through real
// Windows state where they do not. Command lines go through entryArguments as a table of cases.
// DPI and theme tests write registry values with reg through SystemDpi and ThemeValue, whose
// destructors delete them, and then ask the code or a child process what it read. Window tests
// pass a TopLevelWindow to the host's handlers. The registry values belong to the whole user
// account, so these tests must not run side by side.
struct ArgumentsCase {
    const char* name;
    std::wstring commandLine;
    std::vector<std::string> arguments;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ArgumentsCase.
void PrintTo(const ArgumentsCase& c, std::ostream* out) { *out << c.name; }

const ArgumentsCase kArgumentsCases[] = {
    {"program only", L"\"C:\\Program Files\\Halvora\\cvn_launcher.exe\"", {}},
    {"program path dropped", L"\"C:\\Program Files\\Halvora\\cvn_launcher.exe\" --minimized", {"--minimized"}},
    {"quotes and blanks", L"cvn_launcher.exe \"two words\" \"\" a\\\"b", {"two words", "", "a\"b"}},
    {"non-ASCII", L"cvn_launcher.exe \u00e9t\u00e9 \u30b2\u30fc\u30e0 \U0001F3AE",
     {"\xC3\xA9t\xC3\xA9", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0", "\xF0\x9F\x8E\xAE"}},
    {"unpaired surrogates become empty", std::wstring(L"cvn_launcher.exe a\xD800z ok \xDC00"), {"", "ok", ""}},
};

class WindowsEntryArguments : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(WindowsEntryArguments, AreTheUtf8ArgumentsAfterTheProgram)
{
    EXPECT_EQ(entryArguments(GetParam().commandLine.c_str()), GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsEntryArguments, ::testing::ValuesIn(kArgumentsCases), test::CaseName());

// COM is entered per thread, so a new thread keeps this test independent of whatever the test
// runner's thread has entered.
TEST(WindowsComApartment, MakesTheThreadASingleThreadedApartmentUntilItGoes)
{
    std::thread([] {
        {
            const ComApartment apartment;
            EXPECT_TRUE(apartment.entered());
            // A thread in a single-threaded apartment refuses the other model with this code. The
            // failed call adds no reference and so needs no CoUninitialize.
            EXPECT_EQ(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        }
        // Succeeds only if the destructor gave back its own entry; a leftover one would yield
        // RPC_E_CHANGED_MODE again.
        const HRESULT afterwards = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        EXPECT_TRUE(SUCCEEDED(afterwards)) << "the apartment was left";
        if (SUCCEEDED(afterwards))
            ::CoUninitialize();
    }).join();
}

struct ScaleCase {
    unsigned dpi;
    WindowRect physical;
};

TEST(WindowsHostWindow, FirstRectangleIsScaledByTheDpi)
{
    // At 120 DPI the factor is 120/96 = 1.25, so 1280 becomes 1600, and 10 becomes 12.5, which
    // rounds up to 13. A DPI of 0 counts as 96 and leaves the rectangle unchanged.
    const ScaleCase cases[] = {
        {96, {10, 10, 1280, 720}},  {120, {13, 13, 1600, 900}},  {144, {15, 15, 1920, 1080}},
        {192, {20, 20, 2560, 1440}}, {0, {10, 10, 1280, 720}},
    };
    for (const ScaleCase& c : cases)
        EXPECT_EQ(scaledWindowRect(kLogicalWindowRect, c.dpi), c.physical) << c.dpi << " DPI";
}

// The system's DPI of a fresh program comes from the user's LogPixels setting.
class SystemDpi {
public:
    explicit SystemDpi(int dpi)
    {
        (void)runProcess("reg", {"add", kKey, "/v", "LogPixels", "/t", "REG_DWORD", "/d", std::to_string(dpi), "/f"});
    }
    ~SystemDpi() { (void)runProcess("reg", {"delete", kKey, "/v", "LogPixels", "/f"}); }
    SystemDpi(const SystemDpi&) = delete;
    SystemDpi& operator=(const SystemDpi&) = delete;

private:
    static constexpr const char* kKey = "HKCU\\Control Panel\\Desktop";
};

TEST(WindowsHostWindow, OpensAt15And1920By1080OnA150PercentMonitor)
{
    {
        const SystemDpi normal(96);
        // The child starts after the value is set and is destroyed before the value is deleted,
        // because locals go in reverse order.
        test::ChildProcess child(test::childProgram(), {"window-rect"});
        EXPECT_EQ(child.readLine(), "10 10 1280 720");
    }
    const SystemDpi large(144);
    test::ChildProcess child(test::childProgram(), {"window-rect"});
    EXPECT_EQ(child.readLine(), "15 15 1920 1080");
}

// The app theme value, written as the system writes it or as something else.
class ThemeValue {
public:
    explicit ThemeValue(const std::vector<std::string>& typeAndData)
    {
        std::vector<std::string> arguments = {"add", kKey, "/v", "AppsUseLightTheme"};
        arguments.insert(arguments.end(), typeAndData.begin(), typeAndData.end());
        arguments.push_back("/f");
        // A failed write would look like a missing value and let the refusal cases pass for the
        // wrong reason. ASSERT returns from the function, which a constructor does not allow,
        // hence EXPECT.
        EXPECT_EQ(runProcess("reg", arguments).exitCode, 0);
    }
    ~ThemeValue() { (void)runProcess("reg", {"delete", kKey, "/v", "AppsUseLightTheme", "/f"}); }
    ThemeValue(const ThemeValue&) = delete;
    ThemeValue& operator=(const ThemeValue&) = delete;

private:
    static constexpr const char* kKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
};

TEST(WindowsTitleBarTheme, ReadsTheAppThemeDwordAndNothingElse)
{
    // Holds only if the account has no such value when the test starts.
    EXPECT_FALSE(appsUseLightTheme()) << "missing";
    {
        const ThemeValue dark({"/t", "REG_DWORD", "/d", "0"});
        EXPECT_EQ(appsUseLightTheme(), 0u);
    }
    {
        const ThemeValue light({"/t", "REG_DWORD", "/d", "1"});
        EXPECT_EQ(appsUseLightTheme(), 1u);
    }
    {
        const ThemeValue text({"/t", "REG_SZ", "/d", "0"});
        EXPECT_FALSE(appsUseLightTheme()) << "a text value";
    }
    {
        // These bytes have the size and the bits of a DWORD 0, so only a check of the stored type
        // can turn them away.
        const ThemeValue bytes({"/t", "REG_BINARY", "/d", "00000000"});
        EXPECT_FALSE(appsUseLightTheme()) << "four bytes that are not a DWORD";
    }
}

TEST(WindowsTitleBarTheme, IsDarkOnlyWhenAppsUseTheDarkTheme)
{
    EXPECT_TRUE(darkTitleBarFor(0));
    EXPECT_FALSE(darkTitleBarFor(1));
    EXPECT_FALSE(darkTitleBarFor(2));
}

// A plain top-level window of the test's own, as Qt's would be.
class TopLevelWindow {
public:
    // STATIC is a class the system registers itself, so none has to be registered here. Without
    // WS_VISIBLE the window stays hidden.
    TopLevelWindow()
        : m_window(::CreateWindowExW(0, L"STATIC", kHostWindowTitle, WS_OVERLAPPEDWINDOW, 10, 10, 1280, 720, nullptr,
                                     nullptr, nullptr, nullptr))
    {
    }
    ~TopLevelWindow()
    {
        if (m_window)
            ::DestroyWindow(m_window);
    }
    TopLevelWindow(const TopLevelWindow&) = delete;
    TopLevelWindow& operator=(const TopLevelWindow&) = delete;
    HWND get() const { return m_window; }

private:
    HWND m_window;
};

TEST(WindowsTitleBarTheme, ChangesNothingWhenTheValueCannotBeRead)
{
    const TopLevelWindow window;
    ASSERT_TRUE(window.get());
    EXPECT_FALSE(applyTitleBarTheme(window.get()));
    const ThemeValue text({"/t", "REG_SZ", "/d", "0"});
    EXPECT_FALSE(applyTitleBarTheme(window.get()));
    EXPECT_EQ(handleHostMessage(window.get(), 0x0320, 0, 0), HostMessageFollowUp::none);
}

// Whether the bar then looks dark only a Windows desktop shows: wine's DWM answers
// success, and its null display driver draws no title bar.
TEST(WindowsTitleBarTheme, IsSetThroughDwmWhenTheValueIsADword)
{
    const TopLevelWindow window;
    ASSERT_TRUE(window.get());
    for (const char* value : {"0", "1"}) {
        const ThemeValue theme({"/t", "REG_DWORD", "/d", value});
        EXPECT_TRUE(applyTitleBarTheme(window.get())) << "AppsUseLightTheme " << value;
    }
}

TEST(WindowsHostMessages, ADpiChangeMovesTheWindowToTheSuggestedRectangle)
{
    const TopLevelWindow window;
    ASSERT_TRUE(window.get());
    // Within wine's screen without a display (1024 x 768), which bounds a window's size.
    RECT suggested{15, 20, 15 + 900, 20 + 600};
    // wParam carries the new DPI for both axes, and lParam points to the rectangle, which must
    // live until the call returns. Its position and size all differ from the 10, 10, 1280, 720 the
    // window was created with, so a handler that moves nothing fails.
    EXPECT_EQ(handleHostMessage(window.get(), 0x02E0, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested)),
              HostMessageFollowUp::none);
    RECT now{};
    ASSERT_TRUE(::GetWindowRect(window.get(), &now));
    EXPECT_EQ(now.left, 15);
    EXPECT_EQ(now.top, 20);
    EXPECT_EQ(now.right - now.left, 900);
    EXPECT_EQ(now.bottom - now.top, 600);
}

TEST(WindowsHostMessages, AFontChangeAsksForTheFontsToBeReloadedAndOtherMessagesForNothing)
{
    const TopLevelWindow window;
    EXPECT_EQ(handleHostMessage(window.get(), WM_FONTCHANGE, 0, 0), HostMessageFollowUp::reloadFonts);
    EXPECT_EQ(handleHostMessage(window.get(), WM_SIZE, 0, 0), HostMessageFollowUp::none);
}

} // namespace
} // namespace cvn::platform
