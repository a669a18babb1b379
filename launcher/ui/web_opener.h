#pragma once
// Opens a web address in the player's browser through the desktop's own handler
// (never a command shell). Only addresses that isOpenableWebAddress accepts are
// opened; a refusal or a failure is written to the debug output as
// "openInBrowser failed (…)" and nothing is shown to the player.

#include <string>

namespace cvn {

void openInBrowser(const std::string& address);

} // namespace cvn
