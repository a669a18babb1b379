#pragma once
// The commands of `cvn`. Each takes the arguments after its own name and answers
// the process exit code.

#include <string>
#include <vector>

namespace cvn::cli {

inline constexpr int kUsageError = 2;

// `cvn settings` prints the four settings; `cvn settings set NAME VALUE` changes one
// through the controller, exactly as the settings screen does (saved, and the logon
// entry brought in step).
int settingsCommand(const std::vector<std::string>& args);

} // namespace cvn::cli
