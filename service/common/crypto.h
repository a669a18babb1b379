#pragma once
// The cryptographic primitives the service combines, all from OpenSSL libcrypto.
// Byte strings are carried in std::string. Failures of the library itself (out of
// memory, a broken random source) throw CryptoError; wrong input answers none.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <openssl/evp.h>

namespace cvn::service {

class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PKeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using PKey = std::unique_ptr<EVP_PKEY, PKeyFree>;

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kGcmNonceSize = 12;
constexpr std::size_t kGcmTagSize = 16;

std::string randomBytes(std::size_t count);

std::string sha256(std::string_view data);
std::string hexLower(std::string_view bytes);
std::string sha256Hex(std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data);
std::string hkdfSha256(std::string_view inputKey, std::string_view salt, std::string_view info, std::size_t length);

// Equal length and equal bytes, in time that does not depend on where they differ.
bool equalConstantTime(std::string_view a, std::string_view b);

// AES-256-GCM with a fresh random nonce and no associated data; answers
// nonce (12 bytes) || ciphertext || tag (16 bytes).
std::string sealAesGcm(std::string_view key, std::string_view plain);
// The inverse; none when the key is not 32 bytes, the blob is shorter than 28 bytes or
// the tag does not verify.
std::optional<std::string> openAesGcm(std::string_view key, std::string_view blob);

PKey generateKey(int type); // EVP_PKEY_X25519 or EVP_PKEY_ED25519
// The raw 32-byte public key of an X25519 or Ed25519 key.
std::string rawPublicKey(EVP_PKEY* key);
// The raw 32-byte private key of an X25519 or Ed25519 key.
std::string rawPrivateKey(EVP_PKEY* key);
// X25519 agreement of our private key with a peer's raw public key; none when the peer
// key is not 32 bytes or the agreement yields the all-zero secret.
std::optional<std::string> x25519Agree(EVP_PKEY* privateKey, std::string_view peerPublic);
std::string signEd25519(EVP_PKEY* privateKey, std::string_view message);
// Pure Ed25519 (RFC 8032) verification with a raw 32-byte public key; false for a key
// or signature of the wrong length.
bool verifyEd25519(std::string_view rawPublicKey, std::string_view message, std::string_view signature);

} // namespace cvn::service
