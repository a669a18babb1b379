#pragma once
// Signs account requests so that the service can check that a request comes from
// the holder of the session's signing key, is fresh, and was not altered on the way.
// The three values travel as the headers "X-Timestamp", "X-Nonce" and "X-Signature".

#include <cstdint>
#include <string>
#include <string_view>

namespace cvn {

struct SignedHeaders {
    std::string timestamp; // decimal whole seconds since 1970-01-01 UTC
    std::string nonce;     // 16 fresh random bytes as 32 lower-case hexadecimal digits
    std::string signature; // base64url of the HMAC-SHA-256 of the canonical text, no "=" (43 characters)
};

// The five lines the signature covers: method, path, timestamp, nonce and the
// lower-case hexadecimal SHA-256 of the body, joined by "\n" with no trailing line
// feed. method is upper case ("GET", "POST"); path is exactly as sent, without the
// service base address ("/v1/me/state"); an empty body hashes the empty text.
std::string canonicalText(std::string_view method, std::string_view path, std::string_view timestamp,
                          std::string_view nonce, std::string_view body);

// The headers of one request. signingKey's UTF-8 bytes are the HMAC key.
// unixSeconds: whole seconds of (local clock + clock offset to the service),
// computed by the caller. Every call draws a new nonce, so two signatures of the
// same request differ. Throws std::runtime_error only when the secure random source
// fails (see randomBytes).
SignedHeaders signHeaders(std::string_view method, std::string_view path, std::string_view body,
                          std::string_view signingKey, std::int64_t unixSeconds);

} // namespace cvn
