#pragma once
// An independent reading of a Windows command line, by the documented rules of
// CommandLineToArgvW, to check that what the launcher builds comes back unchanged.

#include <string>
#include <vector>

namespace cvn::test {

// The first word follows the program-name rules (quotes group, nothing escapes);
// the rest follow the argument rules (2n backslashes + '"' -> n backslashes and a
// quote that opens or closes; 2n+1 -> n backslashes and a literal '"').
std::vector<std::string> splitWindowsCommandLine(const std::string& line);

} // namespace cvn::test
