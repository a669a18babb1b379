#pragma once
// Reading the raw SMBIOS table that Windows' GetSystemFirmwareTable('RSMB') answers:
// an 8-byte header (calling method, version, length) followed by the structures.
// Pure, so it is tested and fuzzed with hand-made tables on any system.

#include <optional>
#include <string>
#include <string_view>

namespace cvn::platform {

// The System Information (type 1) UUID of the table, in the usual SMBIOS text form
// (36 lower-case characters; the first three groups stored little-endian). None when
// no type 1 structure with a UUID comes before the end-of-table structure (type 127),
// or when a structure is malformed (formatted length below 4). Never reads outside
// table.
std::optional<std::string> smbiosSystemUuid(std::string_view table);

} // namespace cvn::platform
