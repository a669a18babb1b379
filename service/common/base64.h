#pragma once
// Base64 as the launcher's protocol uses it: standard alphabet with padding for keys,
// sealed blobs and signatures of offers; URL-safe without padding for request
// signatures and the tokens the service hands out. Decoding is strict: wrong length,
// a foreign character, misplaced padding or non-zero spare bits make it fail, so one
// text never decodes to the bytes of another.

#include <optional>
#include <string>
#include <string_view>

namespace cvn::service {

std::string encodeBase64(std::string_view bytes);
std::optional<std::string> decodeBase64(std::string_view text);

std::string encodeBase64Url(std::string_view bytes);
std::optional<std::string> decodeBase64Url(std::string_view text);

} // namespace cvn::service
