#pragma once
// The game page's screenshots: every status's action area, the download panel in each
// of its states, the queue, a place in the download queue, both drawers, the install dialog and each phase of the
// game settings dialog, the ban dialog.

#include "launcher_window.h"

#include <functional>

namespace cvn::test {

// shot(name) saves the window; check(ok, what) counts a problem.
void shootGamePages(LauncherWindow& ui, const std::function<void(const char*)>& shot,
                    const std::function<void(bool, const char*)>& check);

} // namespace cvn::test
