#pragma once
// Files that a new build no longer ships (the manifest's "removed" list) are deleted
// from the game folder when a job completes. The list comes from the service, so each
// entry is handled as outside input: only a plain relative path is used, only inside
// the game root (install/game_root.h), never through a link, and only a regular file
// is deleted; a file the build still lists (in any letter case or separator style) is
// kept. Folders left empty by a deletion are removed up to, never including, the root.

#include "install/manifest.h"

#include <functional>
#include <string>
#include <vector>

namespace cvn {

// Deletes the manifest's removed files below folder and answers the entries deleted,
// in list order. log receives one line per refusal, deletion or failure for the
// download error log. Blocks on the file system: callers run it on a worker.
std::vector<std::string> removeObsoleteFiles(const std::string& folder, const Manifest& manifest,
                                             const std::function<void(const std::string&)>& log);

} // namespace cvn
