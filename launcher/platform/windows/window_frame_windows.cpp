#include "platform/window_frame.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace cvn::platform {
namespace {

constexpr wchar_t kWindowTitle[] = L"Halvora Games";
constexpr DWORD kCornerPreferenceAttribute = 33; // DWMWA_WINDOW_CORNER_PREFERENCE
constexpr DWORD kRoundCorners = 2;               // DWMWCP_ROUND
constexpr DWORD kBorderColourAttribute = 34;     // DWMWA_BORDER_COLOR
constexpr DWORD kBorderColour = 0x00151313;      // COLORREF: red 0x13, green 0x13, blue 0x15

using FindWindowFunction = HWND(WINAPI*)(LPCWSTR, LPCWSTR);
using SetAttributeFunction = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);

template <typename Function>
Function bind(HMODULE module, const char* name)
{
    // Through a plain function pointer, the one cast GCC accepts between unrelated
    // function types without a warning.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

} // namespace

void applyWindowFrameStyle()
{
    // From the system folder only, never from wherever the process happens to run.
    HMODULE user32 = ::LoadLibraryExW(L"user32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    HMODULE dwmapi = ::LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (user32 && dwmapi) {
        const auto findWindow = bind<FindWindowFunction>(user32, "FindWindowW");
        const auto setAttribute = bind<SetAttributeFunction>(dwmapi, "DwmSetWindowAttribute");
        if (findWindow && setAttribute) {
            if (HWND window = findWindow(nullptr, kWindowTitle)) {
                setAttribute(window, kCornerPreferenceAttribute, &kRoundCorners, sizeof kRoundCorners);
                setAttribute(window, kBorderColourAttribute, &kBorderColour, sizeof kBorderColour);
            }
        }
    }
    if (dwmapi)
        ::FreeLibrary(dwmapi);
    if (user32)
        ::FreeLibrary(user32);
}

} // namespace cvn::platform
