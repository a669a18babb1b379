/*
 * Builds the text that covers a request and signs it with HMAC-SHA-256. signHeaders makes the
 * timestamp and nonce, passes them through canonicalText and signs the result.
 */
#include "net/request_signer.h"

#include "net/base64.h"
#include "net/crypto.h"

namespace cvn {

namespace {
constexpr std::size_t kNonceBytes = 16;
}

std::string canonicalText(std::string_view method, std::string_view path, std::string_view timestamp,
                          std::string_view nonce, std::string_view body)
{
    std::string text;
    // 64 is the length of the hexadecimal hash and 4 the number of line feeds.
    text.reserve(method.size() + path.size() + timestamp.size() + nonce.size() + 64 + 4);
    text.append(method).append("\n");
    text.append(path).append("\n");
    text.append(timestamp).append("\n");
    text.append(nonce).append("\n");
    text.append(sha256Hex(body));
    return text;
}

SignedHeaders signHeaders(std::string_view method, std::string_view path, std::string_view body,
                          std::string_view signingKey, std::int64_t unixSeconds)
{
    SignedHeaders headers;
    headers.timestamp = std::to_string(unixSeconds);
    headers.nonce = lowerHex(randomBytes(kNonceBytes));
    // The signed strings are the very ones returned, so a receiver can rebuild the same text from
    // the headers.
    const std::string canonical = canonicalText(method, path, headers.timestamp, headers.nonce, body);
    headers.signature = base64UrlEncodeNoPad(hmacSha256(signingKey, canonical));
    return headers;
}

} // namespace cvn
