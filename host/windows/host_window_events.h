#pragma once
// The Qt side of the Windows host's window: Qt makes and runs the window, and this
// hands its handle and its native messages to the Win32 logic of the platform layer
// (platform/windows/host_window.h). Windows only.

class QQuickWindow;

namespace cvn::host {

// Before any window exists: a native event filter that lets the system scale the
// non-client area of each new top-level window (WM_NCCREATE) and gives the launcher
// window's messages to the platform layer.
void installHostWindowEvents();

// Once the launcher window is made, before it is shown: the title "cvn_launcher", the
// first rectangle for the nearest monitor's DPI and the title bar's theme.
void prepareHostWindow(QQuickWindow& window);

} // namespace cvn::host
