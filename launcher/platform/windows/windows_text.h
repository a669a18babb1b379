#pragma once
// Text at the Windows API boundary: the launcher keeps UTF-8, the wide ("W") API
// takes and gives UTF-16. Windows only.

#include <string>
#include <string_view>

namespace cvn::platform {

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
std::wstring toWide(std::string_view utf8);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string fromWide(std::wstring_view wide);

// Text in a Windows code page (what a console program such as "reg" prints into a
// pipe: the console's code page, the OEM one unless changed) as UTF-8. A character the
// program could not show in that code page arrived as '?' already.
std::string fromCodePage(std::string_view text, unsigned codePage);

// The system's message for a GetLastError() code, without the trailing line break;
// "error <code>" when the system has no message for it.
std::string systemErrorText(unsigned long code);

} // namespace cvn::platform
