#include "platform/windows/host_window.h"

#include <cmath>

namespace cvn::platform {
namespace {

constexpr unsigned kDefaultDpi = 96;
constexpr DWORD kImmersiveDarkModeAttribute = 20; // DWMWA_USE_IMMERSIVE_DARK_MODE
constexpr int kEffectiveDpi = 0;                  // MDT_EFFECTIVE_DPI
constexpr DWORD kRestrictToDword = 0x00000010;    // RRF_RT_REG_DWORD
constexpr UINT kColourisationChanged = 0x0320;    // WM_DWMCOLORIZATIONCOLORCHANGED
constexpr UINT kDpiChanged = 0x02E0;              // WM_DPICHANGED

using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using EnableNonClientDpiScalingFn = BOOL(WINAPI*)(HWND);
using DwmSetWindowAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
using RegGetValueWFn = LONG(WINAPI*)(HKEY, LPCWSTR, LPCWSTR, DWORD, LPDWORD, PVOID, LPDWORD);

// A function of a system DLL, loaded from the system folder only; null when the DLL
// or the function is missing. The DLL stays loaded for the rest of the process.
template <typename Function>
Function systemFunction(const wchar_t* dll, const char* name)
{
    HMODULE module = ::GetModuleHandleW(dll);
    if (!module)
        module = ::LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

int scaled(int logical, unsigned dpi)
{
    return static_cast<int>(std::lround(static_cast<double>(logical) * dpi / kDefaultDpi));
}

} // namespace

WindowRect scaledWindowRect(const WindowRect& logical, unsigned dpi)
{
    if (dpi == 0)
        dpi = kDefaultDpi;
    return {scaled(logical.x, dpi), scaled(logical.y, dpi), scaled(logical.width, dpi), scaled(logical.height, dpi)};
}

unsigned dpiOfMonitorNearest(POINT point)
{
    const auto getDpi = systemFunction<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor");
    const HMONITOR monitor = ::MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    UINT x = 0;
    UINT y = 0;
    if (!getDpi || !monitor || FAILED(getDpi(monitor, kEffectiveDpi, &x, &y)) || x == 0)
        return kDefaultDpi;
    return x;
}

WindowRect initialWindowRect()
{
    return scaledWindowRect(kLogicalWindowRect, dpiOfMonitorNearest({kLogicalWindowRect.x, kLogicalWindowRect.y}));
}

bool darkTitleBarFor(std::uint32_t appsUseLightTheme)
{
    return appsUseLightTheme == 0;
}

std::optional<std::uint32_t> appsUseLightTheme()
{
    const auto getValue = systemFunction<RegGetValueWFn>(L"advapi32.dll", "RegGetValueW");
    if (!getValue)
        return std::nullopt;
    DWORD value = 0;
    DWORD size = sizeof value;
    if (getValue(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                 L"AppsUseLightTheme", kRestrictToDword, nullptr, &value, &size)
            != ERROR_SUCCESS
        || size != sizeof value)
        return std::nullopt;
    return value;
}

bool applyTitleBarTheme(HWND window)
{
    const std::optional<std::uint32_t> theme = appsUseLightTheme();
    const auto setAttribute = systemFunction<DwmSetWindowAttributeFn>(L"dwmapi.dll", "DwmSetWindowAttribute");
    if (!theme || !setAttribute)
        return false;
    const BOOL dark = darkTitleBarFor(*theme) ? TRUE : FALSE;
    return SUCCEEDED(setAttribute(window, kImmersiveDarkModeAttribute, &dark, sizeof dark));
}

bool enableNonClientDpiScaling(HWND window)
{
    const auto enable = systemFunction<EnableNonClientDpiScalingFn>(L"user32.dll", "EnableNonClientDpiScaling");
    return enable && enable(window);
}

HostMessageFollowUp handleHostMessage(HWND window, UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case WM_FONTCHANGE:
        return HostMessageFollowUp::reloadFonts;
    case kColourisationChanged:
        applyTitleBarTheme(window);
        return HostMessageFollowUp::none;
    case kDpiChanged: {
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        if (suggested)
            ::SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                           suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return HostMessageFollowUp::none;
    }
    default:
        return HostMessageFollowUp::none;
    }
}

} // namespace cvn::platform
