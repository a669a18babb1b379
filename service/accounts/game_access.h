#pragma once
// Whether an account may have a game's files and play it: the refusals a launcher
// shows as dialogs. In this order: no such game (404 "unknown game"); the account, or
// the account from this game, banned (403 "banned"); an invite-only game without an
// invitation (403 "not_invited").

#include <cstdint>
#include <optional>
#include <string_view>

#include "service/accounts/accounts.h"
#include "service/common/api_answer.h"
#include "service/storage/database.h"

namespace cvn::service {

// None when the account may go on.
std::optional<ApiAnswer> refuseGameAccess(Database& db, const Account& account, std::string_view gameId,
                                          std::int64_t now);

} // namespace cvn::service
