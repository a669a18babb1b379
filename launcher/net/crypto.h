#pragma once
// The cryptographic primitives the launcher uses, over OpenSSL 3 libcrypto. Bytes are
// carried in std::string. Functions that take a key of a fixed size answer none (or
// false) when it has another size; none of them logs or reports key material.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cvn {

// SHA-256: 32 raw bytes, or 64 lower-case hexadecimal digits.
std::string sha256(std::string_view bytes);
std::string sha256Hex(std::string_view bytes);

// Each byte as two lower-case hexadecimal digits.
std::string lowerHex(std::string_view bytes);

// HMAC-SHA-256 (32 raw bytes). Any key length; a key longer than 64 bytes is hashed
// first, as HMAC prescribes.
std::string hmacSha256(std::string_view key, std::string_view data);

// HKDF-SHA-256 (extract and expand). An empty salt stands for 32 zero bytes.
// None when length is 0 or above 255 * 32.
std::optional<std::string> hkdfSha256(std::string_view inputKey, std::string_view salt, std::string_view info,
                                      std::size_t length);

// count bytes from the system's secure random source. Throws std::runtime_error
// when the source fails, so that no predictable nonce or key is ever used.
std::string randomBytes(std::size_t count);

// Compares in a time that does not depend on where the texts differ. Texts of
// different lengths are unequal (the length is not secret).
bool constantTimeEquals(std::string_view a, std::string_view b);

// Overwrites the bytes (in a way the compiler keeps) and empties the text. For key
// material the caller owns.
void wipe(std::string& secret);

// True when signature64 is a valid Ed25519 signature of message under publicKey32.
bool ed25519Verify(std::string_view publicKey32, std::string_view message, std::string_view signature64);

// X25519: the public key (32 bytes) of a 32-byte private key, and the shared secret
// of a private key and a peer's public key. None on a wrong size, and for a peer key
// of small order (the shared secret would be all zeros).
std::optional<std::string> x25519PublicKey(std::string_view privateKey32);
std::optional<std::string> x25519SharedSecret(std::string_view privateKey32, std::string_view peerPublicKey32);

inline constexpr std::size_t kAesGcmNonceSize = 12;
inline constexpr std::size_t kAesGcmTagSize = 16;

// AES-256-GCM with a 12-byte nonce, no associated data and a 16-byte tag.
// Seal answers ciphertext followed by the tag; open answers the plain bytes only when
// the tag verifies. None on a wrong key or nonce size.
std::optional<std::string> aes256GcmSeal(std::string_view key32, std::string_view nonce12, std::string_view plain);
std::optional<std::string> aes256GcmOpen(std::string_view key32, std::string_view nonce12,
                                         std::string_view cipherAndTag);

} // namespace cvn
