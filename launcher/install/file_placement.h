#pragma once
// Moving a verified partial file into the game folder. The file is flushed to the
// disk before it is renamed over the old one, and the rename replaces the old file
// in one step, so a crash at any instant leaves either the old file or the new one,
// never a half-written file and never no file. A file held open by another program
// (a running game) is tried again a few times before the run gives up on it.

#include "install/download_outcome.h"
#include "install/download_problems.h"
#include "install/download_tunables.h"
#include "install/stop_request.h"

#include <filesystem>
#include <functional>
#include <string>

#include <qcoro/qcorotask.h>

namespace cvn {

struct Placement {
    std::filesystem::path partial;
    std::filesystem::path final;
    bool executable = false; // the build's program: gets its execute permission
};

// The single try moveIntoPlace makes each time (PlacementGroups::place in a run):
// creates final's folder, flushes partial, renames it over final, flushes the folder
// and sets the execute permission when asked. Raises platform::FileSystemError.
using PlaceStep = std::function<QCoro::Task<void>(Placement placement)>;

// Places the file, trying again while it is in use (inUseTries tries, inUseDelay
// apart, pause and cancel checked every waitStep). Answers done, paused, cancelled,
// or failed after recording the problem under path (the manifest's relative path).
// place is the single try (tests put a locked file in its way).
QCoro::Task<FileOutcome> moveIntoPlace(Placement placement, std::string path, DownloadProblems& problems,
                                       const StopRequest& stop, DownloadTunables tunables, PlaceStep place);

} // namespace cvn
