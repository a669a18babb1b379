#pragma once
// The account feeds (state, notices, notifications), the public player counts and
// the player's two account actions, each applied to the controller as its answer
// arrives. The account requests are signed calls made with the session's token
// (renewed once when refused); without a signed-in player they give no answer and
// nothing changes. No operation here raises: an answer that cannot be read is
// written to the debug output and leaves the previous values in place.

#include "app/catalogue_service.h"
#include "app/launcher_controller.h"
#include "catalogue/feed_answers.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

namespace cvn {

class ApiClient;
class SessionManager;

// One signed account request with the session's token, renewed once when refused:
// the unsealed answer, or none (no session, refused, failed). Never raises.
QCoro::Task<std::optional<std::string>> signedServiceCall(ApiClient& api, SessionManager& session, std::string method,
                                                          std::string path, std::string body = {});

class AccountFeeds {
public:
    // All references live as long as the feeds (the whole run).
    AccountFeeds(ApiClient& api, SessionManager& session, LauncherController& controller,
                 CatalogueService::StatusInputs statusInputs);

    // GET "/v1/me/state" and apply it (applyAccountState), then start the registry
    // adoption.
    QCoro::Task<void> refreshAccountState();
    // GET "/v1/me/notices" / "/v1/me/notifications"; none without a readable answer.
    QCoro::Task<std::optional<std::vector<NoticeMessage>>> fetchNotices();
    QCoro::Task<std::optional<std::vector<Notification>>> fetchNotifications();
    // GET "/v1/stats" (public) and replace the counts; any failure empties them.
    QCoro::Task<void> refreshPlayerCounts();
    // POST the claim; true when the service accepted it, and the mission is then
    // marked claimed (its progress kept, 0 when unknown).
    QCoro::Task<bool> claimMission(std::int64_t missionNumber);
    // Marks every notification read here at once and tells the service without
    // waiting for (or looking at) its answer.
    void markAllNotificationsRead();

    // Applies one account-state answer: last plays of known games as relative
    // times, the missions, bans and invites replaced, bans laid over the statuses,
    // the ban announcements, notify.
    void applyAccountState(const AccountState& state);

private:
    ApiClient& m_api;
    SessionManager& m_session;
    LauncherController& m_controller;
    CatalogueService::StatusInputs m_statusInputs;
};

} // namespace cvn
