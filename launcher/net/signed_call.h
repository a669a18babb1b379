#pragma once
// One signed account request, made with whatever token and keys the session holds
// when it runs (so a renewal can repeat it with new ones).

#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

namespace cvn {

// Answers the unsealed text or none; raises UnauthorizedError when the token was refused.
using SignedCall = std::function<QCoro::Task<std::optional<std::string>>(
    const std::string& accessToken, const std::string& signingKey, const std::string& encryptionKey)>;

} // namespace cvn
