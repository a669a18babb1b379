/*
 * Keeps each game's line as rows of play_queue: id gives the order, and admitted_at is null while
 * an entry waits. PlaySessions calls dropStale before admit, so places held by unclaimed
 * admissions are free again in the same pass. Time comes in as now from the caller, so one
 * decision uses one moment throughout.
 */
#include "service/play/play_queue.h"

#include <algorithm>

#include "service/storage/database.h"

namespace cvn::service {

namespace {

// An admitted launcher stops polling and asks for its session instead (?2 the claim
// time, ?3 now, ?4 the missed-poll time).
constexpr std::string_view kStale = "game_id = ?1 AND ((admitted_at IS NOT NULL AND admitted_at + ?2 <= ?3) "
                                    "OR (admitted_at IS NULL AND last_poll + ?4 <= ?3))";

} // namespace

// With the default rules an entry admitted at 1000 goes at 1060, however often it polls, and a
// waiting one last polled at 1000 goes at 1030.
void PlayQueue::dropStale(const std::string& gameId, std::int64_t now)
{
    m_db.run("DELETE FROM play_queue WHERE " + std::string(kStale), gameId, m_rules.claimSeconds, now,
             m_rules.missedPollSeconds);
}

bool PlayQueue::hasStale(const std::string& gameId, std::int64_t now)
{
    // Binds the same values in the same order as dropStale, because kStale refers to them by
    // number.
    auto guard = m_db.readLock();
    return m_db.query("SELECT 1 FROM play_queue WHERE " + std::string(kStale) + " LIMIT 1", gameId, m_rules.claimSeconds,
                      now, m_rules.missedPollSeconds)
        .step();
}

std::int64_t PlayQueue::admit(const std::string& gameId, std::optional<std::int64_t> freePlaces, std::int64_t admitted,
                              std::int64_t now)
{
    if (!freePlaces)
        return m_db.run("UPDATE play_queue SET admitted_at = ?2 WHERE game_id = ?1 AND admitted_at IS NULL", gameId, now);
    // freePlaces does not yet count places held for admitted entries: with 3 free and 2 admitted,
    // one more may enter. Zero or less must stop here, before it becomes the LIMIT below.
    const std::int64_t admitting = *freePlaces - admitted;
    if (admitting <= 0)
        return 0;
    // The inner query picks the lowest waiting ids, which are the head of the line.
    return m_db.run("UPDATE play_queue SET admitted_at = ?2 WHERE id IN (SELECT id FROM play_queue WHERE game_id = ?1 "
                    "AND admitted_at IS NULL ORDER BY id LIMIT ?3)",
                    gameId, now, admitting);
}

std::optional<QueueView> PlayQueue::view(const std::string& gameId, std::int64_t accountId,
                                         std::optional<std::int64_t> capacity)
{
    auto entry = m_db.query("SELECT CASE WHEN admitted_at IS NULL THEN 0 ELSE 1 END, "
                            "(SELECT COUNT(*) FROM play_queue w WHERE w.game_id = e.game_id AND w.admitted_at IS NULL "
                            "AND w.id < e.id), "
                            "(SELECT COUNT(*) FROM play_queue t WHERE t.game_id = e.game_id) "
                            "FROM play_queue e WHERE e.game_id = ?1 AND e.account_id = ?2",
                            gameId, accountId);
    if (!entry.step())
        return std::nullopt;
    return viewOf(entry.integer(0) != 0, entry.integer(1), entry.integer(2), capacity);
}

QueueView PlayQueue::viewOf(bool admitted, std::int64_t waitingAhead, std::int64_t total,
                            std::optional<std::int64_t> capacity) const
{
    QueueView view;
    view.admitted = admitted;
    view.total = total;
    // An admitted entry keeps position and waitMinutes at 0.
    if (!view.admitted) {
        view.position = waitingAhead + 1;
        // Each place that frees lets one more in; with none at all, nobody moves.
        const std::int64_t places = std::max<std::int64_t>(1, capacity.value_or(1));
        // Adding places - 1 rounds up: position 3 at 10 minutes with 4 places gives (30 + 3) / 4 =
        // 8.
        view.waitMinutes = (view.position * m_rules.minutesPerPlace + places - 1) / places;
    }
    return view;
}

void PlayQueue::join(const std::string& gameId, std::int64_t accountId, std::int64_t now)
{
    // On a conflict only last_poll changes, so joining again keeps the entry's id, and with it its
    // turn, and any admission.
    m_db.run("INSERT INTO play_queue (game_id, account_id, last_poll) VALUES (?1, ?2, ?3) "
             "ON CONFLICT (game_id, account_id) DO UPDATE SET last_poll = excluded.last_poll",
             gameId, accountId, now);
}

bool PlayQueue::notePoll(const std::string& gameId, std::int64_t accountId, std::int64_t now)
{
    // The count of changed rows tells whether the entry exists; pollQueue answers "gone" when it
    // does not.
    return m_db.run("UPDATE play_queue SET last_poll = ?3 WHERE game_id = ?1 AND account_id = ?2", gameId, accountId,
                    now)
        > 0;
}

void PlayQueue::remove(const std::string& gameId, std::int64_t accountId)
{
    m_db.run("DELETE FROM play_queue WHERE game_id = ?1 AND account_id = ?2", gameId, accountId);
}

} // namespace cvn::service
