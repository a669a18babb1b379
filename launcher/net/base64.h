#pragma once
// Base64 as the launcher service uses it: the standard alphabet with padding for
// keys, envelopes and sealed answers; the URL-safe alphabet without padding for
// request signatures.

#include <optional>
#include <string>
#include <string_view>

namespace cvn {

// Standard alphabet ("+", "/"), padded with "=" to a multiple of four characters.
std::string base64Encode(std::string_view bytes);

// Strict standard base64: a multiple of four characters from the standard alphabet,
// at most two "=" and only at the end, and unused low bits of the last character
// zero (so every byte string has exactly one accepted text). White space, the
// URL-safe alphabet and missing padding are refused. None on any bad input.
std::optional<std::string> base64Decode(std::string_view text);

// URL-safe alphabet ("-", "_"), no padding.
std::string base64UrlEncodeNoPad(std::string_view bytes);

} // namespace cvn
