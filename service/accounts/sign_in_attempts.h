#pragma once
// The count of an e-mail's failed sign-ins, in the store, shared by every instance:
// an attempt is counted as a failure before its password is checked, so attempts that
// arrive together cannot all be checked before any of them counts, and a right
// password then takes back the failures counted up to its own attempt (attempts counted
// after it are still being checked and stay counted).

#include <atomic>
#include <cstdint>
#include <string>
#include <variant>

#include "service/storage/database.h"

namespace cvn::service {

struct SignInLimits {
    int maxFailures = 5;
    std::int64_t failureWindowSeconds = 600;
};

// The seconds an attempt must wait: the e-mail is locked out, nothing was counted.
struct LockedOut {
    std::int64_t retryAfter = 0;
};
// A counted attempt: its number among the e-mail's attempts, to take it back by.
struct CountedAttempt {
    std::int64_t number = 0;
};

class SignInAttempts {
public:
    SignInAttempts(Database& db, SignInLimits limits) : m_db(db), m_limits(limits) {}

    // Locked out, or counted as a failure at once in the same transaction as the check.
    std::variant<LockedOut, CountedAttempt> lockOrCount(const std::string& email, std::int64_t now);
    // A right password: forgets the e-mail's failures counted up to this attempt.
    void takeBack(const std::string& email, const CountedAttempt& attempt);

private:
    // At most once a minute: forgets failures (and lock rows) older than the window.
    void sweepOldFailures(std::int64_t now);

    Database& m_db;
    SignInLimits m_limits;
    std::atomic<std::int64_t> m_nextSweep{0};
};

} // namespace cvn::service
