#pragma once
// Checks of a signed account request ("/v1/me/..."): the bearer token names a live
// session; the X-Device-Fp header is the one the session was issued to (a PC whose
// identifiers cannot be read sends it empty, and an empty header line does not survive
// the HTTP layer, so an absent header counts as the empty fingerprint); X-Signature is the HMAC-SHA-256, keyed with the session's signing key, of
//   method \n path \n X-Timestamp \n X-Nonce \n sha256hex(body)
// in base64url without padding; X-Timestamp is within the window of the service's
// time; X-Nonce (32 lower-case hexadecimal digits) was not used in the window before.
// The signature is checked first, so only the key holder learns that a request was
// stale or replayed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "service/accounts/nonce_cache.h"
#include "service/accounts/session_table.h"
#include "service/common/api_answer.h"
#include "service/common/clock.h"

namespace cvn::service {

// The headers as received; none when the header is absent.
struct SignedRequestInput {
    std::string_view method;
    std::string_view path; // the request target exactly as sent
    std::string_view body;
    std::optional<std::string_view> authorization;
    std::string_view deviceFingerprint;
    std::optional<std::string_view> timestamp;
    std::optional<std::string_view> nonce;
    std::optional<std::string_view> signature;
};

enum class SignedFailure { invalidToken, badSignature, stale, replayed, deviceMismatch };

// The error answer for a refused request: 401 with "invalid token", "bad signature",
// "stale request", "replayed request" or "device mismatch".
ApiAnswer refusal(SignedFailure failure);

// Pure readers of the header texts.
std::optional<std::string_view> bearerToken(std::string_view authorization);
std::optional<std::int64_t> parseTimestamp(std::string_view text);
bool isNonceText(std::string_view text);
std::string canonicalRequestText(std::string_view method, std::string_view path, std::string_view timestamp,
                                 std::string_view nonce, std::string_view body);

class SignedRequestVerifier {
public:
    static constexpr std::int64_t kDefaultWindowSeconds = 300;

    SignedRequestVerifier(Database& db, SessionTable& sessions, const Clock& clock,
                          std::int64_t windowSeconds = kDefaultWindowSeconds)
        : m_sessions(sessions), m_clock(clock), m_window(windowSeconds), m_nonces(db, windowSeconds)
    {
    }

    std::variant<Session, SignedFailure> verify(const SignedRequestInput& request);

private:
    SessionTable& m_sessions;
    const Clock& m_clock;
    std::int64_t m_window;
    NonceCache m_nonces;
};

} // namespace cvn::service
