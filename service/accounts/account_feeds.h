#pragma once
// The per-account feeds and actions behind "/v1/me/...":
//   state          {"games": {id: last played, ISO 8601 UTC}, "missions": {"<number>":
//                  {"progress", "claimed"}} for every mission, "ban": {"reason",
//                  "until"} or null, "gameBans": {id: {"reason", "until"}}, "invites":
//                  [id, ...]}; only bans still in force are listed
//   notices        {"notices": [{"kind", "message"}]}: every notice meant for the account
//                  (or for everyone) that it has not received yet, oldest first; each is
//                  handed out once. A notice for everyone reaches accounts that existed
//                  when it was made.
//   notifications  {"notifications": [{"id", "kind", "title", "createdAt", "read"}]}:
//                  the newest 30, newest first
//   mark read      every notification of the account becomes read
//   claim          a mission whose progress has reached its goal becomes claimed:
//                  404 "unknown mission", 403 "banned" (account or the mission's game),
//                  409 "already claimed" or "mission not complete" otherwise

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "service/accounts/accounts.h"
#include "service/common/api_answer.h"
#include "service/common/clock.h"
#include "service/storage/database.h"

namespace cvn::service {

class AccountFeeds {
public:
    static constexpr int kNotificationsShown = 30;

    AccountFeeds(Database& db, const Clock& clock) : m_db(db), m_clock(clock) {}

    Json state(const Account& account);
    Json takeNotices(std::int64_t accountId);
    Json notifications(std::int64_t accountId);
    void markNotificationsRead(std::int64_t accountId);
    ApiAnswer claimMission(const Account& account, std::int64_t missionId);

    // Writers for the admin command and the demo. accountId none: every account.
    std::int64_t addNotice(std::optional<std::int64_t> accountId, std::string_view kind,
                           std::optional<std::string> message);
    std::int64_t addNotification(std::optional<std::int64_t> accountId, std::string_view kind, std::string_view title,
                                 std::int64_t createdAt);
    void markNotificationRead(std::int64_t accountId, std::int64_t notificationId);
    void setMissionProgress(std::int64_t accountId, std::int64_t missionId, std::int64_t progress, bool claimed);
    void notePlayed(std::int64_t accountId, std::string_view gameId, std::int64_t at);

private:
    Database& m_db;
    const Clock& m_clock;
};

} // namespace cvn::service
