#pragma once
// The main window's frame: on Windows the desktop window manager draws it, and the
// launcher asks for rounded corners and a border in the window's own dark colour.

namespace cvn::platform {

// Finds the top-level window titled "Halvora Games" and styles its frame. user32
// and dwmapi are bound at run time, so a system without them (or a DWM that does
// not know the attributes) simply keeps the default frame; nothing is reported.
void applyWindowFrameStyle();

} // namespace cvn::platform
