#pragma once
// Sealed payloads. Sign-in fields are encrypted to the service's X25519 public key
// with a fresh ephemeral key pair; the answer comes back encrypted under the
// "bootstrap key" derived from that agreement. Answers of signed account requests
// come back encrypted under the session's encryption key.
//
// "enc" layout (standard base64 with padding): nonce (12 bytes) | ciphertext | tag (16 bytes),
// AES-256-GCM with no associated data.
// Bootstrap key: HKDF-SHA-256 of the X25519 shared secret, empty salt,
// info "cvn-bootstrap-v1", 32 bytes.

#include <optional>
#include <string>
#include <string_view>

namespace cvn {

struct SealedRequest {
    std::string epk;          // standard base64 of the ephemeral public key: the envelope's "epk"
    std::string enc;          // the envelope's "enc"
    std::string bootstrapKey; // 32 raw bytes that open the sealed answer; never logged

    // The key is wiped with the request (copies wipe their own).
    ~SealedRequest();
};

// Seals plainText to the service key (standard base64 of 32 bytes, as "/v1/pubkey"
// answers it). None when that key is not valid base64, not 32 bytes or unusable;
// the caller then sends the fields unsealed. Throws std::runtime_error only when the
// secure random source fails (see randomBytes).
std::optional<SealedRequest> seal(std::string_view serverPublicKeyBase64, std::string_view plainText);

// Opens an "enc" text with a 32-byte key. None when enc is not strict base64, is
// shorter than nonce plus tag (28 bytes), the key is not 32 bytes, the tag does not
// verify, or the plain bytes are not valid UTF-8.
std::optional<std::string> unseal(std::string_view key32, std::string_view encBase64);

// unseal with the session's encryption key, which arrives as standard base64 of
// 32 bytes. None also when that key does not decode to 32 bytes.
std::optional<std::string> unsealWithEncryptionKey(std::string_view encryptionKeyBase64, std::string_view encBase64);

} // namespace cvn
