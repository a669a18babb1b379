#pragma once
// The service's side of sealed payloads, written for the tests with OpenSSL alone
// (independent of the launcher's sealing code): an X25519 key pair that opens
// sealed sign-in envelopes, sealing of answers, and the request signature check.

#include <optional>
#include <string>
#include <string_view>

struct evp_pkey_st;

namespace cvn::test {

std::string base64(std::string_view bytes);
std::optional<std::string> unbase64(std::string_view text);

class SealingPeer {
public:
    SealingPeer();
    ~SealingPeer();
    SealingPeer(const SealingPeer&) = delete;
    SealingPeer& operator=(const SealingPeer&) = delete;

    // Standard base64 of the 32-byte public key, as "/v1/pubkey" answers it.
    std::string publicKeyBase64() const;

    struct Opened {
        std::string plainText;
        std::string bootstrapKey; // 32 bytes that seal the answer
    };
    // Opens an envelope's "epk" and "enc"; none when anything does not fit.
    std::optional<Opened> open(std::string_view epkBase64, std::string_view encBase64) const;

private:
    ::evp_pkey_st* m_key;
};

// "enc" of plainText under a 32-byte key: base64(nonce | ciphertext | tag), AES-256-GCM.
std::string sealAnswer(std::string_view key32, std::string_view plainText);

// The signature a signed request must carry: base64url without "=" of
// HMAC-SHA-256(signingKey, method \n path \n timestamp \n nonce \n hex(SHA-256(body))).
std::string expectedSignature(std::string_view signingKey, std::string_view method, std::string_view path,
                              std::string_view timestamp, std::string_view nonce, std::string_view body);

} // namespace cvn::test
