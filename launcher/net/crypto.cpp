/*
 * Wraps OpenSSL's hashing, key derivation, signature check, key agreement and AES-256-GCM in
 * functions that take and return raw bytes in strings. The OpenSSL objects created here are held
 * by Owned pointers, so every early return frees them. Key, nonce and signature sizes are checked
 * first, because some OpenSSL calls take only a pointer and assume the length. Hashing, HMAC and
 * random bytes throw when they fail, since no input should cause that; the functions that depend
 * on the caller's keys or data answer none or false instead.
 */
#include "net/crypto.h"

#include <climits>
#include <memory>
#include <stdexcept>

#include <openssl/crypto.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

namespace cvn {
namespace {

constexpr std::size_t kSha256Size = 32;
constexpr std::size_t kCurveKeySize = 32;
constexpr std::size_t kAes256KeySize = 32;
constexpr std::size_t kEd25519SignatureSize = 64;

// One overload for each OpenSSL type in use; Owned<T> for another type does not compile until its
// free function is added here.
struct OpenSslDeleter {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
    void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
    void operator()(EVP_KDF* p) const { EVP_KDF_free(p); }
    void operator()(EVP_KDF_CTX* p) const { EVP_KDF_CTX_free(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, OpenSslDeleter>;

// OpenSSL treats a null pointer as "no value" even with a zero length; an empty
// input must still be an input.
const unsigned char* bytesOf(std::string_view text)
{
    return reinterpret_cast<const unsigned char*>(text.empty() ? "" : text.data());
}

// OpenSSL writes through this pointer without growing the string, so text must already have its
// full size.
unsigned char* bytesOf(std::string& text)
{
    return reinterpret_cast<unsigned char*>(text.data());
}

// Failed calls leave entries in the thread's OpenSSL error queue, where the TLS code
// of the HTTP client would later read them as its own.
template <typename T>
std::optional<T> failed()
{
    ERR_clear_error();
    return std::nullopt;
}

// Null stands for a wrong size as well as for a refusal by OpenSSL; callers must test it before
// use.
Owned<EVP_PKEY> x25519PrivateKey(std::string_view privateKey32)
{
    if (privateKey32.size() != kCurveKeySize)
        return nullptr;
    return Owned<EVP_PKEY>(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, bytesOf(privateKey32), privateKey32.size()));
}

} // namespace

std::string sha256(std::string_view bytes)
{
    std::string digest(kSha256Size, '\0');
    if (EVP_Digest(bytesOf(bytes), bytes.size(), bytesOf(digest), nullptr, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is unavailable");
    return digest;
}

std::string sha256Hex(std::string_view bytes)
{
    return lowerHex(sha256(bytes));
}

std::string lowerHex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0x0F];
    }
    return out;
}

std::string hmacSha256(std::string_view key, std::string_view data)
{
    std::string mac(kSha256Size, '\0');
    std::size_t length = 0;
    // EVP_Q_mac answers a null pointer on failure, not a status code.
    if (!EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, bytesOf(key), key.size(), bytesOf(data), data.size(),
                   bytesOf(mac), mac.size(), &length)
        || length != kSha256Size) {
        ERR_clear_error();
        throw std::runtime_error("HMAC-SHA-256 is unavailable");
    }
    return mac;
}

std::optional<std::string> hkdfSha256(std::string_view inputKey, std::string_view salt, std::string_view info,
                                      std::size_t length)
{
    // HKDF counts its output blocks in a single byte, so 255 blocks of 32 bytes, 8160 bytes in
    // all, are the most it can give.
    if (length == 0 || length > 255 * kSha256Size)
        return std::nullopt;
    Owned<EVP_KDF> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    if (!kdf)
        return failed<std::string>();
    Owned<EVP_KDF_CTX> context(EVP_KDF_CTX_new(kdf.get()));
    if (!context)
        return failed<std::string>();

    // The extract step keys HMAC with the salt; 32 zero bytes and an empty key give
    // the same HMAC, and the explicit form does not depend on how OpenSSL reads an
    // empty parameter.
    const std::string zeroSalt(kSha256Size, '\0');
    const std::string_view effectiveSalt = salt.empty() ? std::string_view(zeroSalt) : salt;
    char digestName[] = "SHA256";
    // No mode is set, so OpenSSL runs both HKDF steps, extract and then expand. The entries only
    // point at the digest name, key, salt and info, which must stay alive until the derive call.
    // The casts are there because the constructors take non-const pointers; a size of 0 for the
    // digest name means that its length is measured.
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digestName, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<unsigned char*>(bytesOf(inputKey)),
                                          inputKey.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<unsigned char*>(bytesOf(effectiveSalt)),
                                          effectiveSalt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<unsigned char*>(bytesOf(info)),
                                          info.size()),
        OSSL_PARAM_construct_end(),
    };
    std::string out(length, '\0');
    if (EVP_KDF_derive(context.get(), bytesOf(out), out.size(), params) != 1) {
        // A derivation that failed partway may have left key material in the buffer.
        wipe(out);
        return failed<std::string>();
    }
    return out;
}

std::string randomBytes(std::size_t count)
{
    std::string out(count, '\0');
    // RAND_bytes takes an int, so a larger count is refused rather than cut down by the cast.
    if (count > static_cast<std::size_t>(INT_MAX) || RAND_bytes(bytesOf(out), static_cast<int>(count)) != 1) {
        ERR_clear_error();
        throw std::runtime_error("the secure random source failed");
    }
    return out;
}

bool constantTimeEquals(std::string_view a, std::string_view b)
{
    // CRYPTO_memcmp reads a.size() bytes from both sides, so the sizes must be equal before it
    // runs. Its time depends on that length, not on where the contents differ.
    return a.size() == b.size() && CRYPTO_memcmp(bytesOf(a), bytesOf(b), a.size()) == 0;
}

void wipe(std::string& secret)
{
    // An ordinary overwrite of memory that is not read again may be optimized away;
    // OPENSSL_cleanse is not. It must come before clear(), after which size() is 0 and nothing
    // would be erased.
    OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

bool ed25519Verify(std::string_view publicKey32, std::string_view message, std::string_view signature64)
{
    if (publicKey32.size() != kCurveKeySize || signature64.size() != kEd25519SignatureSize)
        return false;
    Owned<EVP_PKEY> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytesOf(publicKey32), publicKey32.size()));
    Owned<EVP_MD_CTX> context(EVP_MD_CTX_new());
    // Ed25519 does its own hashing, so no digest is named and the whole message goes into one
    // call. EVP_DigestVerify can answer 0 or a negative number for a failure, hence the comparison
    // with 1.
    const bool valid = key && context
        && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1
        && EVP_DigestVerify(context.get(), bytesOf(signature64), signature64.size(), bytesOf(message), message.size())
            == 1;
    if (!valid)
        ERR_clear_error();
    return valid;
}

std::optional<std::string> x25519PublicKey(std::string_view privateKey32)
{
    const Owned<EVP_PKEY> key = x25519PrivateKey(privateKey32);
    std::string publicKey(kCurveKeySize, '\0');
    // Passed in as the room available, handed back as the number of bytes written.
    std::size_t length = publicKey.size();
    if (!key || EVP_PKEY_get_raw_public_key(key.get(), bytesOf(publicKey), &length) != 1 || length != kCurveKeySize)
        return failed<std::string>();
    return publicKey;
}

std::optional<std::string> x25519SharedSecret(std::string_view privateKey32, std::string_view peerPublicKey32)
{
    if (peerPublicKey32.size() != kCurveKeySize)
        return std::nullopt;
    const Owned<EVP_PKEY> key = x25519PrivateKey(privateKey32);
    const Owned<EVP_PKEY> peer(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, bytesOf(peerPublicKey32), peerPublicKey32.size()));
    if (!key || !peer)
        return failed<std::string>();
    // The chain below keeps the order OpenSSL requires, which is init, peer key, derive, and stops
    // at the first step that fails.
    const Owned<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new(key.get(), nullptr));
    std::string shared(kCurveKeySize, '\0');
    std::size_t length = shared.size();
    // OpenSSL refuses a peer key whose result is all zeros (a point of small order).
    if (!context || EVP_PKEY_derive_init(context.get()) != 1 || EVP_PKEY_derive_set_peer(context.get(), peer.get()) != 1
        || EVP_PKEY_derive(context.get(), bytesOf(shared), &length) != 1 || length != kCurveKeySize) {
        wipe(shared);
        return failed<std::string>();
    }
    return shared;
}

// The result is the ciphertext followed by the tag, the layout aes256GcmOpen expects. The caller
// must never use a nonce twice with the same key: GCM then loses both secrecy and authenticity,
// and nothing here can detect it.
std::optional<std::string> aes256GcmSeal(std::string_view key32, std::string_view nonce12, std::string_view plain)
{
    // The EVP update calls take int lengths, hence the upper limit.
    if (key32.size() != kAes256KeySize || nonce12.size() != kAesGcmNonceSize
        || plain.size() > static_cast<std::size_t>(INT_MAX))
        return std::nullopt;
    const Owned<EVP_CIPHER_CTX> context(EVP_CIPHER_CTX_new());
    std::string out(plain.size() + kAesGcmTagSize, '\0');
    int written = 0;
    int finalWritten = 0;
    // GCM output is as long as its input, which the size comparison confirms. The tag can be read
    // only after the final call. An empty text skips the update, so its result is the tag alone.
    if (!context
        || EVP_EncryptInit_ex2(context.get(), EVP_aes_256_gcm(), bytesOf(key32), bytesOf(nonce12), nullptr) != 1
        || (!plain.empty()
            && EVP_EncryptUpdate(context.get(), bytesOf(out), &written, bytesOf(plain), static_cast<int>(plain.size()))
                != 1)
        || EVP_EncryptFinal_ex(context.get(), bytesOf(out) + written, &finalWritten) != 1
        || static_cast<std::size_t>(written + finalWritten) != plain.size()
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kAesGcmTagSize),
                               bytesOf(out) + plain.size())
            != 1)
        return failed<std::string>();
    return out;
}

std::optional<std::string> aes256GcmOpen(std::string_view key32, std::string_view nonce12,
                                         std::string_view cipherAndTag)
{
    // The lower limit also keeps the subtraction below from wrapping around; input of exactly the
    // tag's size is a valid empty text.
    if (key32.size() != kAes256KeySize || nonce12.size() != kAesGcmNonceSize || cipherAndTag.size() < kAesGcmTagSize
        || cipherAndTag.size() > static_cast<std::size_t>(INT_MAX))
        return std::nullopt;
    const std::string_view cipher = cipherAndTag.substr(0, cipherAndTag.size() - kAesGcmTagSize);
    // A copy, because the control call takes a non-const pointer.
    std::string tag(cipherAndTag.substr(cipher.size()));
    const Owned<EVP_CIPHER_CTX> context(EVP_CIPHER_CTX_new());
    std::string plain(cipher.size(), '\0');
    int written = 0;
    int finalWritten = 0;
    // The update already writes plain text, but only the final call compares the tag, which must
    // be set before it. So plain is returned only once the whole chain has passed.
    if (!context
        || EVP_DecryptInit_ex2(context.get(), EVP_aes_256_gcm(), bytesOf(key32), bytesOf(nonce12), nullptr) != 1
        || (!cipher.empty()
            && EVP_DecryptUpdate(context.get(), bytesOf(plain), &written, bytesOf(cipher),
                                 static_cast<int>(cipher.size()))
                != 1)
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kAesGcmTagSize), bytesOf(tag))
            != 1
        || EVP_DecryptFinal_ex(context.get(), bytesOf(plain) + written, &finalWritten) != 1
        || static_cast<std::size_t>(written + finalWritten) != cipher.size()) {
        // Bytes decrypted before the tag failed to verify are not to be trusted or kept.
        wipe(plain);
        return failed<std::string>();
    }
    return plain;
}

} // namespace cvn
