#pragma once
// The settings screen's choices and the texts that depend on the build.

#include "ui/theme/palette.h"

#include <string>
#include <vector>

namespace cvn {

#ifdef _WIN32
inline constexpr bool kWindowsBuild = true;
#else
inline constexpr bool kWindowsBuild = false;
#endif

// The autostart row's label: "Start with Windows" on Windows, "Start with the
// system" elsewhere (the setting keeps its name in the settings file either way).
std::string autostartLabel(bool windowsBuild = kWindowsBuild);

// The languages the drop-down offers, in menu order.
std::vector<std::string> languageChoices();

// "v" and the launcher's version.
std::string launcherVersionText();

struct MenuEntryLook {
    palette::Argb colour = 0;
    bool bold = false;
};

// A drop-down entry: bold accent for the current value, plain white otherwise.
MenuEntryLook menuEntryLook(bool current);

} // namespace cvn
