#pragma once
// The texts the player reads about signing in and suspensions.

#include <cstdint>
#include <optional>
#include <string>

namespace cvn {

class AuthError;

inline constexpr const char* kEnterEmailText = "Enter your email";
inline constexpr const char* kEnterPasswordText = "Enter your password";
inline constexpr const char* kCannotReachServerText = "Can't reach the server. Check your connection and try again.";
inline constexpr const char* kInvalidCredentialsText = "Invalid email or password.";
inline constexpr const char* kConfirmEmailText =
    "Confirm your email first: open the link we sent to your inbox, then sign in.";

// "Permanent" for none or a text that is not a date-time; otherwise "Until " + the
// local date as "Mar 5, 2026".
std::string formatBanUntil(const std::optional<std::string>& until);

// The sign-in screen's text for a refusal: suspension, too many attempts,
// unconfirmed e-mail, or bad credentials, in that order.
std::string signInRefusalText(const AuthError& error);

// "a minute" for up to 60 s, else the whole minutes rounded up + " minutes".
std::string retryWaitText(std::int64_t retryAfterSeconds);

} // namespace cvn
