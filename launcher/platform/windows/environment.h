#pragma once
// Reading the process environment through the wide API, so that values holding
// characters outside the system code page (a user name in APPDATA) stay intact.
// Windows only.

#include <optional>
#include <string>

namespace cvn::platform {

// The variable's value; none when it is not set or empty.
std::optional<std::wstring> environmentVariable(const wchar_t* name);

} // namespace cvn::platform
