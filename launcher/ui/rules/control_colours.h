#pragma once
// Colours of the shared controls by state. Hover counts only while a control is
// enabled.

#include "ui/theme/palette.h"

#include <string>

namespace cvn {

// Declaration order is part of the contract: QML passes the value as a number.
enum class PillVariant { primary, ghost, quiet, danger };

struct PillColours {
    palette::Argb face = 0;
    palette::Argb border = 0;   // transparent: no border
    palette::Argb label = 0;
};

PillColours pillColours(PillVariant variant, bool hovered, bool enabled);

struct NavColours {
    palette::Argb face = 0;
    palette::Argb icon = 0;
};

// A rail entry: accent on the raised face while selected; otherwise muted (white
// while hovered) on a clear face, lightly filled while hovered or when framed.
NavColours navButtonColours(bool selected, bool hovered, bool framed);

struct SwitchColours {
    palette::Argb track = 0;
    palette::Argb border = 0;
    palette::Argb knob = 0;
};

// A switch: accent track and border with a dark knob while on; the field face, a
// hairline border and a muted knob while off.
SwitchColours switchColours(bool on);

struct ToastColours {
    palette::Argb accent = 0;   // the left bar and the icon
    palette::Argb tint = 0;     // the circle behind the icon
    std::string icon;           // icon role
    bool boldIcon = false;
    bool pulses = false;        // the icon pulses while shown
};

// "error", "offline", "success"; any other kind is drawn like "info".
ToastColours toastColours(const std::string& kind);

} // namespace cvn
