/*
 * Cuts a path of three or more characters to its first two, so C:\Games gives C:, and returns
 * shorter text whole.
 */
#include "platform/drive_name.h"

namespace cvn::platform {

std::string driveName(const std::string& folder) { return folder.size() < 3 ? folder : folder.substr(0, 2); }

} // namespace cvn::platform
