#pragma once
// How many players a game's servers take at once. A game without a capacity takes
// everyone; with one, players beyond it wait in the queue (play_sessions.h). Kept in
// the store, so it outlives restarts and the admin command can change it while the
// service runs; a change holds the game's row alone, so it waits for the requests that
// are being decided without a limit.

#include <cstdint>
#include <optional>
#include <string_view>

#include "service/storage/database.h"

namespace cvn::service {

class GameCapacity {
public:
    explicit GameCapacity(Database& db) : m_db(db) {}

    // places none: no limit. False when there is no such game.
    bool set(std::string_view gameId, std::optional<std::int64_t> places);

private:
    Database& m_db;
};

} // namespace cvn::service
