/*
 * Opens sign-in bodies that arrive plain or sealed, and seals the answers to the sealed ones.
 * Opening derives a key from the client's ephemeral public key and hands it on in the AuthRequest,
 * where sealedFor finds it again. A request without that key is a plain one.
 */
#include "service/accounts/sealed_envelope.h"

#include "service/common/base64.h"

namespace cvn::service {
namespace {

constexpr std::string_view kBootstrapInfo = "cvn-bootstrap-v1";

} // namespace

// The public key is read from m_key, not from the moved-from parameter; this relies on m_key being
// declared first.
SealingKey::SealingKey(PKey x25519PrivateKey)
    : m_key(std::move(x25519PrivateKey)), m_publicKeyBase64(encodeBase64(rawPublicKey(m_key.get())))
{
}

std::optional<std::string> SealingKey::bootstrapKeyFor(std::string_view ephemeralPublicKey) const
{
    const auto shared = x25519Agree(m_key.get(), ephemeralPublicKey);
    if (!shared)
        return std::nullopt;
    return hkdfSha256(*shared, {}, kBootstrapInfo, kKeySize);
}

std::string SealingKey::storageKey(std::string_view purpose) const
{
    // Replacing the private key changes every key derived here, so whatever was sealed under the
    // old ones no longer opens.
    return hkdfSha256(rawPrivateKey(m_key.get()), {}, purpose, kKeySize);
}

std::optional<std::string> textMember(const Json& fields, std::string_view name)
{
    return textField(fields, name).optional();
}

std::variant<AuthRequest, ApiAnswer> openAuthRequest(std::string_view body, const SealingKey& key)
{
    const auto document = parseJson(body, nullptr, 8);
    if (!document || !document->is_object())
        return errorAnswer(400, "malformed body");
    // The presence of "epk" alone marks a body as sealed. From here on a fault is refused, never
    // treated as a plain request.
    if (!document->contains("epk"))
        return AuthRequest{*document, std::nullopt};

    const auto epkText = textField(*document, "epk");
    const auto encText = textField(*document, "enc");
    if (document->size() != 2 || !epkText.present() || !encText.present())
        return errorAnswer(400, "malformed envelope");
    const auto epk = decodeBase64(epkText.value);
    const auto enc = decodeBase64(encText.value);
    if (!epk || !enc || epk->size() != kKeySize)
        return errorAnswer(400, "malformed envelope");
    auto bootstrapKey = key.bootstrapKeyFor(*epk);
    if (!bootstrapKey)
        return errorAnswer(400, "malformed envelope");
    const auto plain = openAesGcm(*bootstrapKey, *enc);
    const auto fields = plain ? parseJson(*plain, nullptr, 8) : std::nullopt;
    if (!fields || !fields->is_object())
        return errorAnswer(400, "cannot open envelope");
    return AuthRequest{*fields, std::move(bootstrapKey)};
}

Json sealJson(std::string_view key, const Json& plain)
{
    return Json{{"enc", encodeBase64(sealAesGcm(key, dumpCompact(plain)))}};
}

ApiAnswer sealedFor(const AuthRequest& request, ApiAnswer answer)
{
    // Sealing replaces the body only; the status stays readable, and errors keep their plain body.
    if (request.answerKey && answer.status == 200)
        answer.body = sealJson(*request.answerKey, answer.body);
    return answer;
}

} // namespace cvn::service
