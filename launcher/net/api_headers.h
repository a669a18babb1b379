#pragma once
// The launcher headers of the sign-in and signed account families, in the order
// they are sent. Qt-free.

#include "net/http_message.h"

#include <cstdint>
#include <string_view>

namespace cvn {

inline constexpr std::string_view kJsonContentType = "application/json; charset=utf-8";

// "content-type" (JSON, UTF-8), "X-Device-Fp".
HttpHeaders signInHeaders(std::string_view fingerprint);

// "authorization" ("Bearer " + token), "X-Device-Fp", "X-Timestamp", "X-Nonce",
// "X-Signature" (signed over method, path and body at unixSeconds), and
// "content-type" only when the body is not empty.
HttpHeaders signedCallHeaders(std::string_view method, std::string_view path, std::string_view body,
                              std::string_view accessToken, std::string_view signingKey,
                              std::string_view fingerprint, std::int64_t unixSeconds);

} // namespace cvn
