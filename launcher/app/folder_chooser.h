#pragma once
// The folder chooser. It runs on a worker and is awaited, so the interface stays
// responsive while the dialog is open.

#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

namespace cvn {

// The folder the player chose, or none when the dialog was cancelled or could not
// be shown ("folder picker failed (…)" in the debug output).
QCoro::Task<std::optional<std::string>> pickFolder(std::string initialPath);

} // namespace cvn
