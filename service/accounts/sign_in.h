#pragma once
// Sign-in, renewal and sign-out ("/v1/auth/login", "/refresh", "/logout"), after the
// body has been opened (sealed_envelope.h).
//
// Sign-in answers, in this order of checks:
//   429 {"retryAfter": s}        5 failed sign-ins of the e-mail within 10 minutes; s
//                                 is the time until the oldest of them leaves the window
//   401 {"error": "invalid credentials"}   unknown e-mail or wrong password (counted)
//   401 {"error": "email unverified"}      right password, e-mail not verified
//   403 {"reason": r, "until": u}          right password, account banned (u null:
//                                           permanent)
//   200 the session: accessToken, refreshToken, signingKey, encryptionKey, expiresIn,
//       displayName, email
// Renewal takes a refresh token and answers the same session members without
// "refreshToken": the token stays the same (the launcher keeps the one it stored), and
// is good until it goes unused for 30 days. Sign-out forgets the refresh token and ends
// the sessions it made; it answers 200 whether or not the token was known.

#include <cstdint>
#include <string>

#include "core/json.h"
#include "service/accounts/accounts.h"
#include "service/accounts/session_table.h"
#include "service/accounts/sign_in_attempts.h"
#include "service/common/api_answer.h"
#include "service/common/clock.h"
#include "service/storage/database.h"

namespace cvn::service {

struct SignInRules {
    SignInLimits attempts;
    std::int64_t refreshTokenIdleSeconds = 30 * 86400;
};

class SignIn {
public:
    SignIn(Database& db, Accounts& accounts, SessionTable& sessions, const Clock& clock, SignInRules rules = {});

    ApiAnswer login(const Json& fields, const std::string& deviceFingerprint);
    ApiAnswer refresh(const Json& fields, const std::string& deviceFingerprint);
    ApiAnswer logout(const Json& fields);

private:
    Json sessionAnswer(const Account& account, const std::string& deviceFingerprint,
                       const std::string& refreshTokenHash);

    Database& m_db;
    Accounts& m_accounts;
    SessionTable& m_sessions;
    const Clock& m_clock;
    SignInRules m_rules;
    SignInAttempts m_attempts;
};

} // namespace cvn::service
