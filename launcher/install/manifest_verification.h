#pragma once
// A manifest is accepted only when its Ed25519 signature (pure Ed25519, RFC 8032)
// verifies against the launcher's built-in public key; only then is it parsed.

#include "install/manifest.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace cvn {

// The signature is well formed but does not match the bytes: the build must not be
// installed. Kept apart from ordinary errors, which mean a malformed answer.
class ManifestVerificationError : public std::runtime_error {
public:
    ManifestVerificationError() : std::runtime_error("the manifest signature does not verify") {}
};

// The key that verifies manifests: the build's (CVN_PUBLIC_KEY in development builds).
std::string manifestPublicKey();

// Verifies signatureText (base64 of 64 bytes, blanks around it ignored) over bytes
// with publicKeyBase64, then parses the bytes. A signature that is not base64 or not
// 64 bytes, an unusable key, or bytes that do not parse raise std::runtime_error
// (ManifestFormatError for the bytes); a signature that does not match raises
// ManifestVerificationError.
Manifest verifyAndParse(std::string_view bytes, std::string_view signatureText, std::string_view publicKeyBase64);

// The lower-case hex SHA-256 of the signed bytes: the build id.
std::string buildIdOf(std::string_view bytes);

} // namespace cvn
