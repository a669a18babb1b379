#pragma once
// Error texts on their way into a log: the service's address is hidden, so a log a
// player sends in does not tell where the launcher's service lives.

#include <string>
#include <string_view>

namespace cvn {

// error with every occurrence of serviceBase, then of its host name, replaced by
// "<api>". The host is only hidden when serviceBase parses as an address with one.
std::string sanitiseError(std::string_view error, std::string_view serviceBase);

// The host of an address such as "https://user@host:8443/path" ("host"); an IPv6
// literal keeps its brackets. Empty when the text is not scheme://authority.
std::string hostOfAddress(std::string_view address);

} // namespace cvn
