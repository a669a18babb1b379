#pragma once
// The host's arguments for the launcher library: the process command line split the
// way Windows splits it (CommandLineToArgvW), the program path dropped, each
// argument in UTF-8. An argument that is not valid UTF-16 (an unpaired surrogate)
// becomes an empty string rather than a guess. Windows only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvn::platform {

std::vector<std::string> entryArguments(const wchar_t* commandLine);

// UTF-16 to UTF-8; none when the text holds an unpaired surrogate.
std::optional<std::string> strictUtf8(std::wstring_view wide);

} // namespace cvn::platform
