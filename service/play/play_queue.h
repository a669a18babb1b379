#pragma once
// The waiting lines of full games, in the store (table play_queue), so that every
// instance sharing it sees one line per game, in order of joining. An entry is waiting until a place frees for it; it is then
// admitted and holds that place until its launcher asks for the session or the claim
// time passes. A launcher polls every few seconds: an entry not polled for
// missedPollSeconds is dropped.
//
// What moves the line on (dropStale, admit, join, remove) runs inside its owner's
// (PlaySessions') transaction, after it has locked the game's row: one decision about a
// game's places and line at a time, across instances. A poll (notePoll) and a look at
// the line (hasStale, view) change or read no more than the account's own entry and
// need no lock.

#include <cstdint>
#include <optional>
#include <string>

namespace cvn::service {

class Database;

struct QueueRules {
    std::int64_t missedPollSeconds = 30;  // six missed polls at the launcher's 5 s
    std::int64_t claimSeconds = 60;       // an admitted entry's place is held this long
    std::int64_t minutesPerPlace = 10;    // assumed time until a place frees, for the estimate
};

struct QueueView {
    bool admitted = false;
    std::int64_t position = 0; // 1 for the first waiting entry; 0 once admitted
    std::int64_t total = 0;    // entries in the line, admitted ones included
    std::int64_t waitMinutes = 0;
};

class PlayQueue {
public:
    PlayQueue(Database& db, QueueRules rules = {}) : m_db(db), m_rules(rules) {}

    // Drops the entries of a game whose launcher stopped polling and admissions not
    // claimed in time.
    void dropStale(const std::string& gameId, std::int64_t now);
    // Whether dropStale would drop an entry now.
    bool hasStale(const std::string& gameId, std::int64_t now);
    // Admits waiting entries from the head while the free places outnumber the places
    // already held for admitted entries (admitted); freePlaces none: no limit. Answers
    // how many it admitted.
    std::int64_t admit(const std::string& gameId, std::optional<std::int64_t> freePlaces, std::int64_t admitted,
                       std::int64_t now);

    // The account's entry, seen from its launcher; none when it has none.
    std::optional<QueueView> view(const std::string& gameId, std::int64_t accountId,
                                  std::optional<std::int64_t> capacity);
    // An entry seen from its launcher, from what was read of the line: whether it is
    // admitted, the waiting entries ahead of it and all entries.
    QueueView viewOf(bool admitted, std::int64_t waitingAhead, std::int64_t total,
                     std::optional<std::int64_t> capacity) const;
    // Adds the account at the end when it has no entry; either way notes a poll.
    void join(const std::string& gameId, std::int64_t accountId, std::int64_t now);
    // Notes a poll; false when the account has no entry.
    bool notePoll(const std::string& gameId, std::int64_t accountId, std::int64_t now);
    void remove(const std::string& gameId, std::int64_t accountId);

private:
    Database& m_db;
    QueueRules m_rules;
};

} // namespace cvn::service
