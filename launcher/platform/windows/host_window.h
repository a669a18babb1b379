#pragma once
// The Win32 side of the host's window, without Qt: Qt makes the top-level window and
// hands its handle and its native messages here (host/main_windows.cpp). What is
// looked up at run time (shcore's GetDpiForMonitor, user32's
// EnableNonClientDpiScaling, dwmapi's DwmSetWindowAttribute, advapi32's RegGetValueW)
// may be missing on an older system; each call then changes nothing. Windows only.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <optional>

namespace cvn::platform {

inline constexpr wchar_t kHostWindowTitle[] = L"cvn_launcher";

struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowRect&) const = default;
};

// Where the window opens, in logical pixels (96 DPI).
inline constexpr WindowRect kLogicalWindowRect{10, 10, 1280, 720};

// logical scaled by dpi / 96, rounded to the nearest pixel: 144 DPI (150 %) gives
// (15, 15) 1920 x 1080. A dpi of 0 (unknown) counts as 96.
WindowRect scaledWindowRect(const WindowRect& logical, unsigned dpi);

// The DPI of the monitor nearest to point; 96 when it cannot be told.
unsigned dpiOfMonitorNearest(POINT point);

// kLogicalWindowRect in physical pixels for the monitor nearest to its corner.
WindowRect initialWindowRect();

// The title bar's dark mode for the "AppsUseLightTheme" DWORD: dark when it is 0.
bool darkTitleBarFor(std::uint32_t appsUseLightTheme);

// The DWORD "AppsUseLightTheme" of the key Themes\Personalize under
// HKCU\Software\Microsoft\Windows\CurrentVersion; none when it is missing,
// unreadable or not a DWORD.
std::optional<std::uint32_t> appsUseLightTheme();

// Sets the window's immersive dark mode (DWM attribute 20) from appsUseLightTheme();
// changes nothing when the value cannot be read or DWM refuses. Answers whether it
// was set.
bool applyTitleBarTheme(HWND window);

// Calls user32's EnableNonClientDpiScaling when the system has it (Windows 10 1607
// and later); answers whether it was there and succeeded.
bool enableNonClientDpiScaling(HWND window);

// What the Qt side still has to do after handleHostMessage.
enum class HostMessageFollowUp {
    none,
    reloadFonts, // the system's fonts changed
};

// The host's part of a top-level window message: the title bar follows a theme change
// (WM_DWMCOLORIZATIONCOLORCHANGED), a DPI change moves the window to the suggested
// rectangle without activating it or changing its Z order (WM_DPICHANGED).
HostMessageFollowUp handleHostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace cvn::platform
