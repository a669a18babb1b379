/*
 * Keeps one line of entries per game in joining order. Joining and polling only refresh or append
 * an entry; places are given out in update alone, which first drops lapsed entries and then admits
 * from the head. Viewing changes nothing, so what it reports is as fresh as the last update. A
 * line left empty by update or remove is erased from the map.
 */
#include "service/play_queue.h"

#include <algorithm>

namespace cvn::service {

void PlayQueue::update(const std::string& gameId, std::optional<std::int64_t> freePlaces, std::int64_t now)
{
    const auto it = m_lines.find(gameId);
    if (it == m_lines.end())
        return;
    auto& line = it->second;
    // An admitted launcher stops polling and asks for its session instead.
    std::erase_if(line, [&](const Entry& entry) {
        // An admitted entry is timed from its admission, a waiting one from its last poll. With
        // the default rules, one last polled at 100 is dropped at 130, and one admitted at 100 is
        // dropped at 160 even if it kept polling.
        return entry.admittedAt ? *entry.admittedAt + m_rules.claimSeconds <= now
                                : entry.lastPoll + m_rules.missedPollSeconds <= now;
    });
    // Counted after the purge, so a lapsed admission's place goes to the next in line in the same
    // call. With 3 free places and 1 admission held, two more entries are admitted.
    std::int64_t held = admittedCount(gameId);
    for (Entry& entry : line) {
        if (freePlaces && held >= *freePlaces)
            break;
        if (!entry.admittedAt) {
            entry.admittedAt = now;
            ++held;
        }
    }
    if (line.empty())
        m_lines.erase(it);
}

std::int64_t PlayQueue::admittedCount(const std::string& gameId) const
{
    const auto it = m_lines.find(gameId);
    if (it == m_lines.end())
        return 0;
    return std::count_if(it->second.begin(), it->second.end(), [](const Entry& e) { return e.admittedAt.has_value(); });
}

bool PlayQueue::hasWaiting(const std::string& gameId) const
{
    const auto it = m_lines.find(gameId);
    return it != m_lines.end()
        && std::any_of(it->second.begin(), it->second.end(), [](const Entry& e) { return !e.admittedAt; });
}

std::optional<QueueView> PlayQueue::view(const std::string& gameId, std::int64_t accountId,
                                         std::optional<std::int64_t> capacity) const
{
    const auto it = m_lines.find(gameId);
    if (it == m_lines.end())
        return std::nullopt;
    QueueView view;
    view.total = std::int64_t(it->second.size());
    std::int64_t waitingAhead = 0;
    for (const Entry& entry : it->second) {
        if (entry.accountId == accountId) {
            view.admitted = entry.admittedAt.has_value();
            if (!view.admitted) {
                view.position = waitingAhead + 1;
                // Each place that frees lets one more in; with none at all, nobody moves.
                const std::int64_t places = std::max<std::int64_t>(1, capacity.value_or(1));
                // Adding places - 1 rounds the division up: position 3 with 4 places at 10 minutes
                // each gives (30 + 3) / 4 = 8 minutes.
                view.waitMinutes = (view.position * m_rules.minutesPerPlace + places - 1) / places;
            }
            return view;
        }
        if (!entry.admittedAt)
            ++waitingAhead;
    }
    return std::nullopt;
}

// The pointer leads into the line's vector, so it is valid only until an entry is added or erased.
PlayQueue::Entry* PlayQueue::find(const std::string& gameId, std::int64_t accountId)
{
    const auto it = m_lines.find(gameId);
    if (it == m_lines.end())
        return nullptr;
    const auto entry = std::find_if(it->second.begin(), it->second.end(),
                                    [accountId](const Entry& e) { return e.accountId == accountId; });
    return entry == it->second.end() ? nullptr : &*entry;
}

void PlayQueue::join(const std::string& gameId, std::int64_t accountId, std::int64_t now)
{
    // Joining again refreshes the entry where it stands, so an account keeps its position and has
    // at most one entry per game.
    if (Entry* entry = find(gameId, accountId))
        entry->lastPoll = now;
    else
        m_lines[gameId].push_back(Entry{accountId, now, std::nullopt});
}

bool PlayQueue::notePoll(const std::string& gameId, std::int64_t accountId, std::int64_t now)
{
    Entry* entry = find(gameId, accountId);
    if (entry)
        entry->lastPoll = now;
    return entry != nullptr;
}

void PlayQueue::remove(const std::string& gameId, std::int64_t accountId)
{
    const auto it = m_lines.find(gameId);
    if (it == m_lines.end())
        return;
    std::erase_if(it->second, [accountId](const Entry& e) { return e.accountId == accountId; });
    if (it->second.empty())
        m_lines.erase(it);
}

} // namespace cvn::service
