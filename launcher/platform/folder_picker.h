#pragma once
// The folder chooser behind the settings screen's install folder and a game's move.
//   Windows: the system folder dialog, shown by a short PowerShell script.
//   Linux:   zenity's folder dialog when zenity is on PATH, else kdialog's.
// pickFolder blocks until the dialog closes: the core runs it on a worker and awaits it.

#include <optional>
#include <string>

namespace cvn::platform {

struct FolderChoice {
    std::optional<std::string> folder; // none: cancelled, or the chooser could not run
    std::string error;                 // why the chooser could not run; empty otherwise
};

// Shows the dialog opened at initialPath (UTF-8) and answers the chosen folder.
FolderChoice pickFolder(const std::string& initialPath);

// The Windows script: four lines, each ended by a line feed, that show the dialog at
// initialPath and write the chosen folder to the standard output. initialPath sits in
// a single-quoted PowerShell string, so every quote that ends such a string (' and
// its typographic forms, which PowerShell treats alike) is doubled: the path reaches
// the dialog unchanged and can never end the string early.
std::string powerShellFolderScript(const std::string& initialPath);

} // namespace cvn::platform
