/*
 * Encrypts text to a server's public key and decrypts texts of the same layout. seal makes a
 * one-time X25519 key pair, derives an AES-256-GCM key from the shared secret with HKDF, and
 * returns that key with the public half and the sealed text. unseal takes a 32-byte key directly;
 * unsealWithEncryptionKey decodes one from base64 first.
 */
#include "net/sealed_channel.h"

#include "core/utf8.h"
#include "net/base64.h"
#include "net/crypto.h"

namespace cvn {
namespace {

constexpr std::size_t kKeySize = 32;
// Part of the key derivation: any change to this text yields a different key.
constexpr std::string_view kBootstrapInfo = "cvn-bootstrap-v1";

// Wipes a local secret on every way out of the function.
class WipeOnExit {
public:
    // Keeps a reference, so the guard must be declared after its string in order to be destroyed
    // before it.
    explicit WipeOnExit(std::string& secret) : m_secret(secret) {}
    ~WipeOnExit() { wipe(m_secret); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    std::string& m_secret;
};

} // namespace

SealedRequest::~SealedRequest()
{
    wipe(bootstrapKey);
}

std::optional<SealedRequest> seal(std::string_view serverPublicKeyBase64, std::string_view plainText)
{
    const std::optional<std::string> serverKey = base64Decode(serverPublicKeyBase64);
    if (!serverKey || serverKey->size() != kKeySize)
        return std::nullopt;

    std::string ephemeralPrivate = randomBytes(kKeySize);
    // Set before the first early return below, so the private key is wiped on failure too.
    const WipeOnExit wipePrivate(ephemeralPrivate);
    const std::optional<std::string> ephemeralPublic = x25519PublicKey(ephemeralPrivate);
    std::optional<std::string> shared = x25519SharedSecret(ephemeralPrivate, *serverKey);
    if (!ephemeralPublic || !shared)
        return std::nullopt;
    const WipeOnExit wipeShared(*shared);

    std::optional<std::string> bootstrapKey = hkdfSha256(*shared, {}, kBootstrapInfo, kKeySize);
    if (!bootstrapKey)
        return std::nullopt;
    const std::string nonce = randomBytes(kAesGcmNonceSize);
    const std::optional<std::string> sealed = aes256GcmSeal(*bootstrapKey, nonce, plainText);
    if (!sealed) {
        // This key has no guard because success moves it into the request, so this way out wipes
        // it by hand.
        wipe(*bootstrapKey);
        return std::nullopt;
    }
    SealedRequest request;
    request.epk = base64Encode(*ephemeralPublic);
    // The nonce goes first, where unseal cuts it off again by its fixed size.
    request.enc = base64Encode(nonce + *sealed);
    request.bootstrapKey = std::move(*bootstrapKey);
    return request;
}

std::optional<std::string> unseal(std::string_view key32, std::string_view encBase64)
{
    if (key32.size() != kKeySize)
        return std::nullopt;
    const std::optional<std::string> enc = base64Decode(encBase64);
    // Nonce and tag alone are the shortest valid input, an empty plain text. The check also keeps
    // the substr offsets below within range.
    if (!enc || enc->size() < kAesGcmNonceSize + kAesGcmTagSize)
        return std::nullopt;
    const std::string_view bytes(*enc);
    std::optional<std::string> plain =
        aes256GcmOpen(key32, bytes.substr(0, kAesGcmNonceSize), bytes.substr(kAesGcmNonceSize));
    if (!plain || !isValidUtf8(*plain))
        return std::nullopt;
    return plain;
}

std::optional<std::string> unsealWithEncryptionKey(std::string_view encryptionKeyBase64, std::string_view encBase64)
{
    std::optional<std::string> key = base64Decode(encryptionKeyBase64);
    if (!key)
        return std::nullopt;
    const WipeOnExit wipeKey(*key);
    // A decoded key of the wrong length is refused by unseal.
    return unseal(*key, encBase64);
}

} // namespace cvn
