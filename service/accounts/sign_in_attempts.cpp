#include "service/accounts/sign_in_attempts.h"

#include <algorithm>
#include <vector>

namespace cvn::service {

std::variant<LockedOut, CountedAttempt> SignInAttempts::lockOrCount(const std::string& email, std::int64_t now)
{
    const std::int64_t windowStart = now - m_limits.failureWindowSeconds;
    sweepOldFailures(now);
    Database::Transaction transaction(m_db);
    // The e-mail's lock row: attempts of one e-mail count one at a time, on every
    // instance, so that attempts sent together never check more passwords than the limit.
    // It also numbers the e-mail's attempts.
    std::int64_t number = 0;
    {
        auto lockRow = m_db.query("INSERT INTO sign_in_locks (email, last_at, attempts) VALUES (?1, ?2, 1) "
                                  "ON CONFLICT (email) DO UPDATE SET last_at = excluded.last_at, "
                                  "attempts = sign_in_locks.attempts + 1 RETURNING attempts",
                                  email, now);
        if (!lockRow.step())
            throw DatabaseError("sign-in: the e-mail's lock row was not made");
        number = lockRow.integer(0);
    }
    // Older failures are left to the sweep: deleting them here too could meet the
    // sweep's deletion of the same rows in the other order on another instance.
    auto rows = m_db.query("SELECT at FROM sign_in_failures WHERE email = ?1 AND at > ?2 ORDER BY at DESC", email,
                           windowStart);
    std::vector<std::int64_t> newestFirst;
    while (rows.step())
        newestFirst.push_back(rows.integer(0));
    if (int(newestFirst.size()) >= m_limits.maxFailures) {
        // The lock lifts when fewer than maxFailures remain in the window.
        const std::int64_t lifts = newestFirst[std::size_t(m_limits.maxFailures) - 1] + m_limits.failureWindowSeconds;
        return LockedOut{std::max<std::int64_t>(1, lifts - now)};
    }
    m_db.run("INSERT INTO sign_in_failures (email, at, attempt) VALUES (?1, ?2, ?3)", email, now, number);
    transaction.commit();
    return CountedAttempt{number};
}

void SignInAttempts::takeBack(const std::string& email, const CountedAttempt& attempt)
{
    // Attempts counted after this one may still be checking their passwords: if they
    // fail they stay failures, so a right password in their midst gives a guesser no
    // more checks than the limit. (The numbering starts again only after the lock row
    // has gone unused for the whole window, with every failure numbered under it.)
    auto guard = m_db.lock();
    m_db.run("DELETE FROM sign_in_failures WHERE email = ?1 AND attempt <= ?2", email, attempt.number);
}

void SignInAttempts::sweepOldFailures(std::int64_t now)
{
    std::int64_t due = m_nextSweep;
    if (now < due || !m_nextSweep.compare_exchange_strong(due, now + 60))
        return;
    auto guard = m_db.lock();
    const std::int64_t windowStart = now - m_limits.failureWindowSeconds;
    m_db.run("DELETE FROM sign_in_failures WHERE at <= ?1", windowStart);
    m_db.run("DELETE FROM sign_in_locks WHERE last_at <= ?1", windowStart);
}

} // namespace cvn::service
