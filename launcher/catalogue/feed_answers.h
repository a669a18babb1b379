#pragma once
// Reading the answers of the account feeds and of the public player counts.
//
// Every reader is all or nothing: a member of the wrong type anywhere (a mission
// number that is not a decimal integer, a "progress" that is not an integer, an
// invite that is not text) makes the whole answer unreadable, and the previous
// values stay in force. Optional members may be absent or null.

#include "catalogue/account_state.h"
#include "catalogue/notification.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cvn {

// One answer of "/v1/me/state".
struct AccountState {
    std::map<std::string, std::string> lastPlayedAt; // game id -> ISO 8601 date-time text
    std::map<std::int64_t, MissionState> missionProgress;
    std::optional<BanState> accountBan;
    std::map<std::string, BanState> gameBans; // absent or null: empty
    std::set<std::string> invites;            // absent or null: empty
};

// {"games": {id: text}, "missions": {"<number>": {"progress": int, "claimed": bool}},
//  "ban": ban or null, "gameBans": {id: ban} or null, "invites": [text] or null};
// a ban is {"reason": text or null, "until": text or null}.
std::optional<AccountState> parseAccountState(std::string_view text, std::string* error = nullptr);

// {"notices": [{"kind": text, "message": text or null}]}; the kind is checked, not kept.
std::optional<std::vector<NoticeMessage>> parseNotices(std::string_view text, std::string* error = nullptr);

// {"notifications": [notification object]}, in the answer's order.
std::optional<std::vector<Notification>> parseNotifications(std::string_view text,
                                                            std::chrono::system_clock::time_point now,
                                                            std::string* error = nullptr);

// {"games": {id: {"online": number or null}}}: game id -> online players, truncated
// toward zero (0 when null or absent). A "games" that is absent or null, or a count
// beyond 64 bits, makes the answer unusable.
std::optional<std::map<std::string, std::int64_t>> parsePlayerCounts(std::string_view text,
                                                                    std::string* error = nullptr);

// A mission number as the state names it: optional "-", then decimal digits, within
// 64 bits. None for anything else (blanks, "+", "0x10", "").
std::optional<std::int64_t> parseMissionNumber(std::string_view text);

} // namespace cvn
