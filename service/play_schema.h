#pragma once
// The tables of play sessions: game capacities, hashed game-server secrets and the
// issued session tokens with the places they hold.

#include "service/database.h"

namespace cvn::service {

void createPlaySchema(Database& db);

} // namespace cvn::service
