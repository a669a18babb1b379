#pragma once
// Reading the STORAGE_DEVICE_DESCRIPTOR that Windows' IOCTL_STORAGE_QUERY_PROPERTY
// answers for a physical disk. Pure, so it is tested and fuzzed on any system.

#include <optional>
#include <string>
#include <string_view>

namespace cvn::platform {

// The disk's serial number: the text at the 32-bit little-endian offset stored at
// byte 24, up to the first zero byte or the end of the buffer, with bytes above 127
// turned into U+FFFD and surrounding white space trimmed. None when the offset is 0
// or outside the buffer, or the text is empty.
std::optional<std::string> storageDescriptorSerial(std::string_view descriptor);

} // namespace cvn::platform
