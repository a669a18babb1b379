#pragma once
// The user's home folder, which the launcher never deletes nor any folder holding it.
//   Windows: USERPROFILE.  Linux: HOME.

#include <optional>
#include <string>

namespace cvn::platform {

// UTF-8 text; none when the environment does not name it.
std::optional<std::string> homeFolder();

} // namespace cvn::platform
