#pragma once
// Building a Windows command line from a program and its arguments. Windows hands a
// child one command-line string; programs split it back with the rules of
// CommandLineToArgvW (and the C runtime), so every argument is quoted for those rules:
//   - an argument that is empty or holds a space, tab, line break, vertical tab or '"'
//     is enclosed in double quotes;
//   - inside the quotes, each '"' is preceded by a backslash, and the backslashes that
//     come right before a '"' (or before the closing quote) are doubled;
//   - backslashes anywhere else stand for themselves.
// Pure text functions, so they are tested on every system.

#include <string>
#include <vector>

namespace cvn::platform {

// One argument, quoted so that CommandLineToArgvW gives it back unchanged.
std::string quoteWindowsArgument(const std::string& argument);

// The program (always enclosed in double quotes: the first word follows simpler
// rules that know no escapes, and a Windows file name holds no '"'), then each
// argument quoted, separated by single spaces.
std::string windowsCommandLine(const std::string& program, const std::vector<std::string>& arguments);

} // namespace cvn::platform
