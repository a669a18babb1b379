#pragma once
// Which addresses the launcher hands to the system browser: absolute http and https
// addresses with a host, nothing else (no files, no custom schemes, no options that a
// program could mistake for a switch).

#include <string>

namespace cvn {

bool isOpenableWebAddress(const std::string& address);

} // namespace cvn
