/*
 * Checks a manifest's signature over its raw bytes and parses them only after it matches. Length
 * checks on the decoded signature and key come first, so a malformed input is reported differently
 * from a genuine mismatch.
 */
#include "install/manifest_verification.h"

#include "core/text.h"
#include "install/manifest_parser.h"
#include "net/base64.h"
#include "net/crypto.h"

namespace cvn {
namespace {

constexpr std::size_t kPublicKeySize = 32;
constexpr std::size_t kSignatureSize = 64;

} // namespace

Manifest verifyAndParse(std::string_view bytes, std::string_view signatureText, std::string_view publicKeyBase64)
{
    const auto signature = base64Decode(trimmedText(signatureText));
    if (!signature)
        throw std::runtime_error("manifest: the signature is not base64");
    if (signature->size() != kSignatureSize)
        throw std::runtime_error("manifest: the signature is not 64 bytes");
    const auto key = base64Decode(trimmedText(publicKeyBase64));
    if (!key || key->size() != kPublicKeySize)
        throw std::runtime_error("manifest: the verification key is not a 32-byte base64 key");
    if (!ed25519Verify(*key, bytes, *signature))
        throw ManifestVerificationError();
    return parseManifest(bytes);
}

std::string buildIdOf(std::string_view bytes)
{
    // Hashes the raw bytes, not the parsed content, so even a change of whitespace gives another
    // build id.
    return sha256Hex(bytes);
}

} // namespace cvn
