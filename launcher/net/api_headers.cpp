/*
 * Builds the header lists of sign-in and signed requests; timestamp, nonce and signature come from
 * a single signHeaders() call, so they always match each other.
 */
#include "net/api_headers.h"

#include "net/request_signer.h"

namespace cvn {

HttpHeaders signInHeaders(std::string_view fingerprint)
{
    return {{"content-type", std::string(kJsonContentType)}, {"X-Device-Fp", std::string(fingerprint)}};
}

HttpHeaders signedCallHeaders(std::string_view method, std::string_view path, std::string_view body,
                              std::string_view accessToken, std::string_view signingKey,
                              std::string_view fingerprint, std::int64_t unixSeconds)
{
    // The caller must send exactly these body bytes, with this method and path, or the signature
    // will not fit the request.
    SignedHeaders signature = signHeaders(method, path, body, signingKey, unixSeconds);
    HttpHeaders headers{
        {"authorization", "Bearer " + std::string(accessToken)},
        {"X-Device-Fp", std::string(fingerprint)},
        {"X-Timestamp", std::move(signature.timestamp)},
        {"X-Nonce", std::move(signature.nonce)},
        {"X-Signature", std::move(signature.signature)},
    };
    if (!body.empty())
        headers.add("content-type", std::string(kJsonContentType));
    return headers;
}

} // namespace cvn
