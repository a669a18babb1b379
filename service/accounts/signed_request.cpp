#include "service/accounts/signed_request.h"

#include "service/common/base64.h"
#include "service/common/crypto.h"

namespace cvn::service {

ApiAnswer refusal(SignedFailure failure)
{
    switch (failure) {
    case SignedFailure::invalidToken:
        return errorAnswer(401, "invalid token");
    case SignedFailure::badSignature:
        return errorAnswer(401, "bad signature");
    case SignedFailure::stale:
        return errorAnswer(401, "stale request");
    case SignedFailure::replayed:
        return errorAnswer(401, "replayed request");
    case SignedFailure::deviceMismatch:
        return errorAnswer(401, "device mismatch");
    }
    return errorAnswer(401, "invalid token");
}

std::optional<std::string_view> bearerToken(std::string_view authorization)
{
    constexpr std::string_view kScheme = "bearer ";
    if (authorization.size() <= kScheme.size() || authorization.size() > 512)
        return std::nullopt;
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        const char c = authorization[i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != kScheme[i])
            return std::nullopt;
    }
    return authorization.substr(kScheme.size());
}

std::optional<std::int64_t> parseTimestamp(std::string_view text)
{
    // Twelve digits reach past the year 30000; more cannot be a real time.
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool isNonceText(std::string_view text)
{
    if (text.size() != 32)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

std::string canonicalRequestText(std::string_view method, std::string_view path, std::string_view timestamp,
                                 std::string_view nonce, std::string_view body)
{
    std::string text;
    text.reserve(method.size() + path.size() + timestamp.size() + nonce.size() + 68);
    text.append(method).append("\n").append(path).append("\n").append(timestamp).append("\n").append(nonce).append("\n");
    text.append(sha256Hex(body));
    return text;
}

std::variant<Session, SignedFailure> SignedRequestVerifier::verify(const SignedRequestInput& request)
{
    const auto token = request.authorization ? bearerToken(*request.authorization) : std::nullopt;
    if (!token)
        return SignedFailure::invalidToken;
    const TimePoint now = m_clock.now();
    auto session = m_sessions.find(std::string(*token), now);
    if (!session)
        return SignedFailure::invalidToken;

    const auto timestamp = request.timestamp ? parseTimestamp(*request.timestamp) : std::nullopt;
    const auto signature = request.signature ? decodeBase64Url(*request.signature) : std::nullopt;
    if (!timestamp || !request.nonce || !isNonceText(*request.nonce) || !signature)
        return SignedFailure::badSignature;
    const std::string expected = hmacSha256(
        session->signingKey,
        canonicalRequestText(request.method, request.path, *request.timestamp, *request.nonce, request.body));
    if (!equalConstantTime(expected, *signature))
        return SignedFailure::badSignature;

    const std::int64_t nowSeconds = unixSeconds(now);
    if (*timestamp < nowSeconds - m_window || *timestamp > nowSeconds + m_window)
        return SignedFailure::stale;
    if (!m_nonces.remember(std::string(*request.nonce), *timestamp, nowSeconds))
        return SignedFailure::replayed;
    if (!equalConstantTime(request.deviceFingerprint, session->deviceFingerprint))
        return SignedFailure::deviceMismatch;
    return std::move(*session);
}

} // namespace cvn::service
