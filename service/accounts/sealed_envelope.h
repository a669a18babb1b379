#pragma once
// Sealed bodies. A sign-in request arrives either as its plain fields or sealed to the
// service's X25519 key as {"epk", "enc"}: epk is the client's ephemeral public key,
// and the bootstrap key HKDF-SHA-256(X25519(service key, epk), empty salt,
// "cvn-bootstrap-v1") opens enc = nonce || AES-256-GCM ciphertext || tag (all
// standard base64). A sealed request is answered sealed under that bootstrap key;
// the answers of signed account requests are sealed the same way under the session's
// encryption key. Both answers are {"enc": ...}.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/json.h"
#include "service/common/api_answer.h"
#include "service/common/crypto.h"

namespace cvn::service {

class SealingKey {
public:
    explicit SealingKey(PKey x25519PrivateKey);
    const std::string& publicKeyBase64() const { return m_publicKeyBase64; }
    // The bootstrap key for a client's ephemeral public key (32 raw bytes).
    std::optional<std::string> bootstrapKeyFor(std::string_view ephemeralPublicKey) const;
    // A 32-byte AES key for sealing what the service keeps in its store (HKDF-SHA-256 of
    // the private key with purpose as info): every instance with the same key file
    // derives the same key, and the store alone opens nothing.
    std::string storageKey(std::string_view purpose) const;

private:
    PKey m_key;
    std::string m_publicKeyBase64;
};

// A sign-in request after opening: its fields (a JSON object) and, when it came
// sealed, the key its answer is sealed with.
struct AuthRequest {
    Json fields;
    std::optional<std::string> answerKey;
};

// Opens a sign-in body, or answers the 400 that refuses it: "malformed body" (not a
// JSON object), "malformed envelope" (members of the wrong type, bad base64, a key
// that is not 32 bytes) or "cannot open envelope" (the tag does not verify, or the
// plain text is not a JSON object).
std::variant<AuthRequest, ApiAnswer> openAuthRequest(std::string_view body, const SealingKey& key);

// The text member of a request's fields; none when absent or not text.
std::optional<std::string> textMember(const Json& fields, std::string_view name);

// {"enc": base64(nonce || ciphertext || tag)} of the JSON text of plain.
Json sealJson(std::string_view key, const Json& plain);

// A 200 answer to a sealed request is sealed under its key; everything else (every
// error, and answers to plain requests) goes out as it is.
ApiAnswer sealedFor(const AuthRequest& request, ApiAnswer answer);

} // namespace cvn::service
