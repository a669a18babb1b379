/*
 * Wraps OpenSSL's random source, hashes, key derivation, AES-GCM, X25519 and Ed25519 in functions
 * that take and return byte strings. OpenSSL contexts are held by owning pointers, so they are
 * released on the throwing paths too. The checks go through require where a failure means the
 * library did not do its work, while input that a peer may have got wrong ends in an empty
 * optional or false. The functions share no state of their own, and each call builds the context
 * it needs.
 */
#include "service/common/crypto.h"

#include <openssl/crypto.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace cvn::service {
namespace {

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct PKeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;
using PKeyCtx = std::unique_ptr<EVP_PKEY_CTX, PKeyCtxFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

const unsigned char* bytesOf(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* bytesOf(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

// Chained OpenSSL calls are passed in as one condition joined by &&, so the first failing step
// stops the rest and what names the whole stage.
void require(bool ok, const char* what)
{
    if (!ok)
        throw CryptoError(what);
}

} // namespace

std::string randomBytes(std::size_t count)
{
    std::string out(count, '\0');
    // Anything but 1 means the bytes are not usable as random, so the zero-filled string must not
    // be returned.
    require(RAND_bytes(bytesOf(out), int(count)) == 1, "random source failed");
    return out;
}

std::string sha256(std::string_view data)
{
    std::string out(SHA256_DIGEST_LENGTH, '\0');
    SHA256(bytesOf(data), data.size(), bytesOf(out));
    return out;
}

std::string hexLower(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // The cast matters where char is signed: byte 0xFF would be -1 and index outside the
        // table, while as unsigned it gives 15 and 15, "ff".
        out += kDigits[(unsigned char)c >> 4];
        out += kDigits[(unsigned char)c & 15];
    }
    return out;
}

std::string sha256Hex(std::string_view data) { return hexLower(sha256(data)); }

std::string hmacSha256(std::string_view key, std::string_view data)
{
    std::string out(32, '\0');
    unsigned int length = 0;
    require(HMAC(EVP_sha256(), key.data(), int(key.size()), bytesOf(data), data.size(), bytesOf(out), &length) != nullptr
                && length == 32,
            "HMAC failed");
    return out;
}

// Derives length bytes from inputKey; the same key, salt and info give the same output, so a
// different info yields a separate key from one secret. HKDF with SHA-256 can give at most 255 *
// 32 = 8160 bytes, and a longer request ends in CryptoError.
std::string hkdfSha256(std::string_view inputKey, std::string_view salt, std::string_view info, std::size_t length)
{
    PKeyCtx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
    // OpenSSL refuses a null salt pointer; an unset salt is the empty salt.
    require(ctx && EVP_PKEY_derive_init(ctx.get()) == 1 && EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) == 1
                && (salt.empty() || EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), bytesOf(salt), int(salt.size())) == 1)
                && EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), bytesOf(inputKey), int(inputKey.size())) == 1
                && EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), bytesOf(info), int(info.size())) == 1,
            "HKDF set-up failed");
    std::string out(length, '\0');
    // outLength goes in as the room available and comes back as the bytes written, hence the
    // comparison afterwards.
    std::size_t outLength = length;
    require(EVP_PKEY_derive(ctx.get(), bytesOf(out), &outLength) == 1 && outLength == length, "HKDF failed");
    return out;
}

bool equalConstantTime(std::string_view a, std::string_view b)
{
    // The sizes are compared first because CRYPTO_memcmp reads the same count from both sides. A
    // difference in length therefore returns early; the contents do not affect the time.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string sealAesGcm(std::string_view key, std::string_view plain)
{
    require(key.size() == kKeySize, "AES-256-GCM needs a 32-byte key");
    // The nonce is drawn anew for each call, because repeating one under the same key breaks both
    // the secrecy and the integrity of GCM. The string starts as the nonce, and growing it keeps
    // those bytes in front: 5 plain bytes give 12 + 5 + 16 = 33.
    std::string out = randomBytes(kGcmNonceSize);
    out.resize(kGcmNonceSize + plain.size() + kGcmTagSize);
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    require(ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytesOf(key), bytesOf(out)) == 1,
            "AES-GCM set-up failed");
    // Taken after the resize, which may move the string's buffer.
    unsigned char* cipher = bytesOf(out) + kGcmNonceSize;
    require(EVP_EncryptUpdate(ctx.get(), cipher, &length, bytesOf(plain), int(plain.size())) == 1, "AES-GCM failed");
    int tail = 0;
    require(EVP_EncryptFinal_ex(ctx.get(), cipher + length, &tail) == 1, "AES-GCM failed");
    // The tag exists only once EncryptFinal has run. GCM adds no padding, so the ciphertext is as
    // long as plain and the tag goes right behind it.
    require(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(kGcmTagSize), cipher + plain.size()) == 1,
            "AES-GCM tag failed");
    return out;
}

std::optional<std::string> openAesGcm(std::string_view key, std::string_view blob)
{
    // The length check also keeps the subtractions below from wrapping. A blob of exactly 28 bytes
    // is valid and holds an empty text.
    if (key.size() != kKeySize || blob.size() < kGcmNonceSize + kGcmTagSize)
        return std::nullopt;
    const std::string_view nonce = blob.substr(0, kGcmNonceSize);
    const std::string_view cipher = blob.substr(kGcmNonceSize, blob.size() - kGcmNonceSize - kGcmTagSize);
    // A copy, because the control call that sets the tag takes a non-const pointer.
    std::string tag(blob.substr(blob.size() - kGcmTagSize));
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    require(ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytesOf(key), bytesOf(nonce)) == 1,
            "AES-GCM set-up failed");
    std::string plain(cipher.size(), '\0');
    int length = 0;
    // The bytes written here are not yet authenticated, so plain must not leave this function
    // before DecryptFinal succeeds.
    if (EVP_DecryptUpdate(ctx.get(), bytesOf(plain), &length, bytesOf(cipher), int(cipher.size())) != 1)
        return std::nullopt;
    // The expected tag has to be set before DecryptFinal, which compares it with the computed one.
    require(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(kGcmTagSize), tag.data()) == 1, "AES-GCM tag failed");
    int tail = 0;
    if (EVP_DecryptFinal_ex(ctx.get(), bytesOf(plain) + length, &tail) != 1)
        return std::nullopt;
    return plain;
}

PKey generateKey(int type)
{
    PKeyCtx ctx(EVP_PKEY_CTX_new_id(type, nullptr));
    EVP_PKEY* key = nullptr;
    require(ctx && EVP_PKEY_keygen_init(ctx.get()) == 1 && EVP_PKEY_keygen(ctx.get(), &key) == 1, "key generation failed");
    // Ownership of the raw key passes to the caller here; require has already thrown if generation
    // failed, so the pointer is not null.
    return PKey(key);
}

std::string rawPublicKey(EVP_PKEY* key)
{
    std::string out(kKeySize, '\0');
    std::size_t length = out.size();
    // The length goes in as the buffer size and comes back as the key's size. Key types without a
    // raw form fail here as well.
    require(EVP_PKEY_get_raw_public_key(key, bytesOf(out), &length) == 1 && length == kKeySize,
            "not a 32-byte public key");
    return out;
}

std::string rawPrivateKey(EVP_PKEY* key)
{
    std::string out(kKeySize, '\0');
    std::size_t length = out.size();
    require(EVP_PKEY_get_raw_private_key(key, bytesOf(out), &length) == 1 && length == kKeySize,
            "not a 32-byte private key");
    return out;
}

std::optional<std::string> x25519Agree(EVP_PKEY* privateKey, std::string_view peerPublic)
{
    if (peerPublic.size() != kKeySize)
        return std::nullopt;
    PKey peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, bytesOf(peerPublic), peerPublic.size()));
    if (!peer)
        return std::nullopt;
    PKeyCtx ctx(EVP_PKEY_CTX_new(privateKey, nullptr));
    require(ctx && EVP_PKEY_derive_init(ctx.get()) == 1, "X25519 set-up failed");
    // OpenSSL refuses peers of small order (an all-zero shared secret) here.
    if (EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1)
        return std::nullopt;
    std::string shared(kKeySize, '\0');
    std::size_t length = shared.size();
    if (EVP_PKEY_derive(ctx.get(), bytesOf(shared), &length) != 1 || length != kKeySize)
        return std::nullopt;
    // This is the raw agreement result, which is normally put through a derivation such as
    // hkdfSha256 before it serves as a key.
    return shared;
}

std::string signEd25519(EVP_PKEY* privateKey, std::string_view message)
{
    MdCtx ctx(EVP_MD_CTX_new());
    std::string signature(64, '\0');
    std::size_t length = signature.size();
    // The digest argument stays null because Ed25519 hashes internally and OpenSSL refuses a
    // separate digest. It also has no streaming form, so the whole message goes in one call.
    require(ctx && EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, privateKey) == 1
                && EVP_DigestSign(ctx.get(), bytesOf(signature), &length, bytesOf(message), message.size()) == 1
                && length == 64,
            "Ed25519 signing failed");
    return signature;
}

bool verifyEd25519(std::string_view rawPublicKey, std::string_view message, std::string_view signature)
{
    if (rawPublicKey.size() != kKeySize || signature.size() != 64)
        return false;
    const PKey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytesOf(rawPublicKey), rawPublicKey.size()));
    MdCtx ctx(EVP_MD_CTX_new());
    // Only 1 counts as verified: OpenSSL returns 0 for a mismatch and may return a negative value
    // for an error, which would be true as a bare condition.
    return key && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1
        && EVP_DigestVerify(ctx.get(), bytesOf(signature), signature.size(), bytesOf(message), message.size()) == 1;
}

} // namespace cvn::service
