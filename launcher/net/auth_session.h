#pragma once
// The session the service answers to a sign-in or a refresh.

#include "core/json.h"

#include <optional>
#include <string>

namespace cvn {

struct AuthSession {
    std::string accessToken;
    std::string signingKey;
    std::string encryptionKey;               // standard base64 of 32 bytes
    std::string displayName;
    std::string email;                       // only for a diagnostic line
    std::optional<std::string> refreshToken; // absent when the service gives none
};

// The session in a sign-in answer: every required member present as text, and
// "refreshToken" text, null or absent. Anything else makes the answer unusable.
std::optional<AuthSession> parseAuthSession(const Json& answer);

} // namespace cvn
