/*
 * Plays the publisher for the update tests: it makes a key pair, signs text and builds the JSON
 * answer a launcher would read. offerAnswer joins the installer's parts into one text, has the
 * signer sign it and puts the signature beside the same parts. The parts are not checked, so a
 * test can get a valid signature over malformed values.
 */
#include "offer_signer.h"

#include "support/sealing_peer.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include <openssl/evp.h>

namespace cvn::test {

// Each signer gets a new random key, so two signers never accept each other's signatures. If this
// throws, the destructor does not run, but there is no key to free either.
OfferSigner::OfferSigner() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"))
{
    if (!m_key)
        throw std::runtime_error("Ed25519 key generation failed");
}

OfferSigner::~OfferSigner() { EVP_PKEY_free(m_key); }

std::string OfferSigner::publicKeyBase64() const
{
    unsigned char raw[32];
    std::size_t length = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(m_key, raw, &length) != 1)
        throw std::runtime_error("no raw public key");
    return base64(std::string_view(reinterpret_cast<const char*>(raw), length));
}

std::string OfferSigner::signBase64(std::string_view message) const
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned char signature[64];
    std::size_t length = sizeof signature;
    // Ed25519 hashes internally and signs in one call, hence the null digest and no separate
    // update step. A null context stops the chain before it is used.
    const bool ok = context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key) == 1
        && EVP_DigestSign(context, signature, &length, reinterpret_cast<const unsigned char*>(message.data()),
                          message.size())
            == 1;
    // Freed before the throw so that a failure does not leak it; a null context is allowed here.
    EVP_MD_CTX_free(context);
    if (!ok)
        throw std::runtime_error("Ed25519 signing failed");
    return base64(std::string_view(reinterpret_cast<const char*>(signature), length));
}

std::string offerAnswer(const OfferSigner& signer, const std::string& version, bool mandatory,
                        const std::optional<InstallerParts>& installer, const std::optional<std::string>& url)
{
    // The ordered type keeps the keys as written. A missing url is sent as JSON null, not left
    // out.
    nlohmann::ordered_json answer = {{"version", version},
                                     {"url", url ? nlohmann::ordered_json(*url) : nlohmann::ordered_json(nullptr)},
                                     {"mandatory", mandatory},
                                     {"notes", "Faster downloads"}};
    if (installer) {
        // The version is part of the signed text, so an installer cannot be moved to another
        // version. There is no line feed after the size, and a verifier must rebuild these bytes
        // exactly.
        const std::string signedText = "cvn-launcher-installer\n" + version + "\n" + installer->url + "\n"
            + installer->sha256 + "\n" + installer->size;
        answer["installer"] = {{"url", installer->url},
                               {"sha256", installer->sha256},
                               {"size", installer->size},
                               {"sig", signer.signBase64(signedText)}};
    }
    return answer.dump();
}

std::string sha256HexOf(std::string_view bytes)
{
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // The high half comes first: byte 0xA7 gives "a7".
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

} // namespace cvn::test
