#pragma once
// The publisher's side of launcher offers for tests, on OpenSSL alone: an Ed25519
// key pair, signatures over an installer description, and offer answers built from
// their parts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct evp_pkey_st;

namespace cvn::test {

class OfferSigner {
public:
    OfferSigner();
    ~OfferSigner();
    OfferSigner(const OfferSigner&) = delete;
    OfferSigner& operator=(const OfferSigner&) = delete;

    // Standard base64 of the 32-byte public key (the build setting's form).
    std::string publicKeyBase64() const;
    // Standard base64 of the Ed25519 signature of message.
    std::string signBase64(std::string_view message) const;

private:
    ::evp_pkey_st* m_key;
};

struct InstallerParts {
    std::string url;
    std::string sha256;
    std::string size; // as sent
};

// The offer answer's JSON text: version, url, mandatory, notes and, when given, the
// installer signed by signer over the five lines.
std::string offerAnswer(const OfferSigner& signer, const std::string& version, bool mandatory,
                        const std::optional<InstallerParts>& installer,
                        const std::optional<std::string>& url = std::nullopt);

// Lower-case hexadecimal SHA-256 (OpenSSL's own, not the launcher's).
std::string sha256HexOf(std::string_view bytes);

} // namespace cvn::test
