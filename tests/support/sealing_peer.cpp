/*
 * Plays the far side of the sealed exchange with OpenSSL: it opens an envelope, seals an answer
 * and computes the expected request signature. SealingPeer holds the private key; open combines it
 * with the sender's public key into a shared secret, derives the bootstrap key from that and
 * decrypts with it. The same key is handed back in Opened so that a test can pass it to
 * sealAnswer. Malformed or forged input gives no value, whereas failures of key generation, key
 * derivation or sealing throw.
 */
#include "support/sealing_peer.h"

#include <array>
#include <stdexcept>
#include <vector>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace cvn::test {
namespace {

const unsigned char* bytesOf(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

std::string hex(const unsigned char* bytes, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Derives 32 bytes with HKDF-SHA-256, with no salt set. The info text is part of the derivation,
// so both sides must use the same bytes or the envelope will not open.
std::string bootstrapKeyFrom(const std::string& shared)
{
    std::string key(32, '\0');
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
    std::size_t length = key.size();
    const std::string_view info = "cvn-bootstrap-v1";
    const bool ok = EVP_PKEY_derive_init(context) == 1 && EVP_PKEY_CTX_set_hkdf_md(context, EVP_sha256()) == 1
        && EVP_PKEY_CTX_set1_hkdf_key(context, bytesOf(shared), static_cast<int>(shared.size())) == 1
        && EVP_PKEY_CTX_add1_hkdf_info(context, bytesOf(info), static_cast<int>(info.size())) == 1
        && EVP_PKEY_derive(context, reinterpret_cast<unsigned char*>(key.data()), &length) == 1;
    EVP_PKEY_CTX_free(context);
    if (!ok)
        throw std::runtime_error("hkdf");
    return key;
}

std::optional<std::string> openGcm(std::string_view key, std::string_view sealed)
{
    // 28 is the 12-byte nonce plus the 16-byte tag. A 33-byte input splits into nonce 0 to 11,
    // ciphertext 12 to 16 and tag 17 to 32; exactly 28 bytes is a valid empty message.
    if (key.size() != 32 || sealed.size() < 28)
        return std::nullopt;
    const std::string_view nonce = sealed.substr(0, 12);
    const std::string_view tag = sealed.substr(sealed.size() - 16);
    const std::string_view cipher = sealed.substr(12, sealed.size() - 28);
    std::string plain(cipher.size(), '\0');
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    int tail = 0;
    // The tag has to be set before the final step, which is where GCM checks it. Until that
    // succeeds the decrypted bytes are unauthenticated, so plain is returned only when the whole
    // chain has passed.
    const bool ok = EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, bytesOf(key), bytesOf(nonce)) == 1
        && EVP_DecryptUpdate(context, reinterpret_cast<unsigned char*>(plain.data()), &length, bytesOf(cipher),
                             static_cast<int>(cipher.size())) == 1
        && EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, 16, const_cast<unsigned char*>(bytesOf(tag))) == 1
        && EVP_DecryptFinal_ex(context, reinterpret_cast<unsigned char*>(plain.data()) + length, &tail) == 1;
    EVP_CIPHER_CTX_free(context);
    if (!ok)
        return std::nullopt;
    return plain;
}

} // namespace

std::string base64(std::string_view bytes)
{
    // Four characters for every three bytes begun: 32 bytes give 4 * (34 / 3) = 44 characters.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytesOf(bytes),
                                       static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::optional<std::string> unbase64(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out(3 * text.size() / 4, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytesOf(text),
                                       static_cast<int>(text.size()));
    if (length < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts padding as decoded zero bytes, so they are cut off here. For a
    // 32-byte key, 44 characters ending in one "=" decode to 33 bytes, and 33 - 1 leaves 32.
    std::size_t padding = 0;
    while (padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    out.resize(static_cast<std::size_t>(length) - padding);
    return out;
}

SealingPeer::SealingPeer() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"))
{
    if (!m_key)
        throw std::runtime_error("x25519 key");
}

SealingPeer::~SealingPeer() { EVP_PKEY_free(m_key); }

std::string SealingPeer::publicKeyBase64() const
{
    std::string key(32, '\0');
    std::size_t length = key.size();
    EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char*>(key.data()), &length);
    return base64(key);
}

std::optional<SealingPeer::Opened> SealingPeer::open(std::string_view epkBase64, std::string_view encBase64) const
{
    const auto epk = unbase64(epkBase64);
    const auto enc = unbase64(encBase64);
    if (!epk || !enc || epk->size() != 32)
        return std::nullopt;
    EVP_PKEY* peer = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, bytesOf(*epk), epk->size());
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(m_key, nullptr);
    std::string shared(32, '\0');
    std::size_t length = shared.size();
    // X25519 agreement between our private key and the sender's public key. The null checks come
    // first so that a key OpenSSL refused ends the chain, and both frees below accept null.
    const bool ok = peer && context && EVP_PKEY_derive_init(context) == 1 && EVP_PKEY_derive_set_peer(context, peer) == 1
        && EVP_PKEY_derive(context, reinterpret_cast<unsigned char*>(shared.data()), &length) == 1;
    EVP_PKEY_CTX_free(context);
    EVP_PKEY_free(peer);
    if (!ok)
        return std::nullopt;
    Opened opened;
    opened.bootstrapKey = bootstrapKeyFrom(shared);
    // A wrong key pair shows up only here, as a failed tag check: the agreement itself still
    // yields a secret, just a different one.
    auto plain = openGcm(opened.bootstrapKey, *enc);
    if (!plain)
        return std::nullopt;
    opened.plainText = std::move(*plain);
    return opened;
}

// key32 must hold 32 bytes, because the cipher reads that many without seeing the view's size. A
// new random nonce is drawn for each call, so sealing the same text twice gives different results.
std::string sealAnswer(std::string_view key32, std::string_view plainText)
{
    std::array<unsigned char, 12> nonce{};
    RAND_bytes(nonce.data(), static_cast<int>(nonce.size()));
    std::string cipher(plainText.size(), '\0');
    std::array<unsigned char, 16> tag{};
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    int tail = 0;
    // The tag exists only after the final step, so it is fetched last.
    const bool ok = EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, bytesOf(key32), nonce.data()) == 1
        && EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(cipher.data()), &length, bytesOf(plainText),
                             static_cast<int>(plainText.size())) == 1
        && EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(cipher.data()) + length, &tail) == 1
        && EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, 16, tag.data()) == 1;
    EVP_CIPHER_CTX_free(context);
    if (!ok)
        throw std::runtime_error("aes-gcm");
    std::string sealed(reinterpret_cast<const char*>(nonce.data()), nonce.size());
    sealed += cipher;
    sealed.append(reinterpret_cast<const char*>(tag.data()), tag.size());
    return base64(sealed);
}

std::string expectedSignature(std::string_view signingKey, std::string_view method, std::string_view path,
                              std::string_view timestamp, std::string_view nonce, std::string_view body)
{
    unsigned char bodyHash[SHA256_DIGEST_LENGTH];
    SHA256(bytesOf(body), body.size(), bodyHash);
    // Signer and checker must build this text byte for byte alike: newlines between the five
    // parts, none at the end, and the body hash in lowercase hex. An empty body still contributes
    // its hash.
    std::string canonical = std::string(method) + "\n" + std::string(path) + "\n" + std::string(timestamp) + "\n"
        + std::string(nonce) + "\n" + hex(bodyHash, sizeof bodyHash);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    HMAC(EVP_sha256(), signingKey.data(), static_cast<int>(signingKey.size()), bytesOf(canonical), canonical.size(),
         mac, &macLength);
    std::string encoded = base64(std::string_view(reinterpret_cast<const char*>(mac), macLength));
    std::string out;
    // Turns standard base64 into the URL alphabet and drops the padding: the 32-byte MAC encodes
    // to 44 characters, of which 43 remain.
    for (char c : encoded) {
        if (c == '+')
            out += '-';
        else if (c == '/')
            out += '_';
        else if (c != '=')
            out += c;
    }
    return out;
}

} // namespace cvn::test
