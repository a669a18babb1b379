/*
 * Fetches the account feeds and player counts and carries out the account actions. Signed requests
 * go through signedServiceCall, which turns a failure into an empty answer, so callers test an
 * optional instead of catching. Account state, counts and claims are written to the controller,
 * followed by a notify; notices and notifications are handed back to the caller.
 */
#include "app/account_feeds.h"

#include "app/session_manager.h"
#include "catalogue/relative_time.h"
#include "core/debug_log.h"
#include "core/iso_date_time.h"
#include "net/api_client.h"

#include <exception>
#include <set>

namespace cvn {

AccountFeeds::AccountFeeds(ApiClient& api, SessionManager& session, LauncherController& controller,
                           CatalogueService::StatusInputs statusInputs)
    : m_api(api), m_session(session), m_controller(controller), m_statusInputs(std::move(statusInputs))
{
}

// The strings are taken by value because the coroutine may still run after the caller's arguments
// are gone. The api and session are references and must outlive the request.
QCoro::Task<std::optional<std::string>> signedServiceCall(ApiClient& api, SessionManager& session, std::string method,
                                                          std::string path, std::string body)
{
    // Copies the strings instead of moving them: the call may be made a second time after a token
    // renewal, and the catch below still needs method and path for its message.
    SignedCall call = [&api, method, path, body](const std::string& accessToken, const std::string& signingKey,
                                                 const std::string& encryptionKey) {
        return api.callSigned(method, path, accessToken, signingKey, encryptionKey, body);
    };
    try {
        auto answering = session.callWithSession(std::move(call));
        co_return co_await answering;
    } catch (const std::exception& error) {
        debugOutput("feeds: " + method + " " + path + " failed: " + error.what());
        co_return std::nullopt;
    }
}

QCoro::Task<void> AccountFeeds::refreshAccountState()
{
    auto fetching = signedServiceCall(m_api, m_session, "GET", "/v1/me/state");
    const std::optional<std::string> answer = co_await fetching;
    if (answer) {
        std::string error;
        if (const auto state = parseAccountState(*answer, &error)) {
            // Applying can raise as well, for instance in the status inputs. It is caught here so
            // that the adoption below is still started.
            try {
                applyAccountState(*state);
            } catch (const std::exception& failure) {
                debugOutput(std::string("feeds: account state not applied: ") + failure.what());
            }
        } else {
            debugOutput("feeds: unreadable account state (" + error + ")");
        }
    }
    // Reached whether or not an answer came, as adoption does not depend on the account state
    // having been read.
    if (m_controller.services.adoptInstalledGames)
        m_controller.services.adoptInstalledGames(); // runs in the background
}

void AccountFeeds::applyAccountState(const AccountState& state)
{
    LauncherController& c = m_controller;
    // A game missing from the list or a time that cannot be parsed is skipped, and that game keeps
    // its earlier text.
    for (const auto& [gameId, playedAt] : state.lastPlayedAt) {
        GameRecord* game = c.findGame(gameId);
        const auto moment = parseIsoDateTime(playedAt);
        if (game && moment)
            game->lastPlayed = relativeTimeText(*moment);
    }
    c.missionProgress = state.missionProgress;
    c.accountBan = state.accountBan;
    c.gameBans = state.gameBans;
    c.invites = state.invites;
    // Laying bans over the statuses takes just the ids; the details of a ban stay in gameBans.
    std::set<std::string> banned;
    for (const auto& [gameId, ban] : state.gameBans)
        banned.insert(gameId);
    // Runs after gameBans is replaced and before the queue is pruned, so that the announcement and
    // the pruning meet the new bans and statuses.
    applyGameBans(c.games, banned, m_statusInputs());
    c.announceBans();
    if (c.services.pruneDownloadQueue)
        c.services.pruneDownloadQueue();
    // Comes last, so that listeners see the whole answer applied and not a mixture of old and new.
    c.notify();
}

// Leaves the controller untouched. An empty optional means no readable answer, which differs from
// a present but empty list.
QCoro::Task<std::optional<std::vector<NoticeMessage>>> AccountFeeds::fetchNotices()
{
    auto fetching = signedServiceCall(m_api, m_session, "GET", "/v1/me/notices");
    const std::optional<std::string> answer = co_await fetching;
    if (!answer)
        co_return std::nullopt;
    std::string error;
    auto notices = parseNotices(*answer, &error);
    if (!notices)
        debugOutput("feeds: unreadable notices (" + error + ")");
    co_return notices;
}

QCoro::Task<std::optional<std::vector<Notification>>> AccountFeeds::fetchNotifications()
{
    auto fetching = signedServiceCall(m_api, m_session, "GET", "/v1/me/notifications");
    const std::optional<std::string> answer = co_await fetching;
    if (!answer)
        co_return std::nullopt;
    std::string error;
    // The current time is passed in, so the parser is given the moment to work from.
    auto notifications = parseNotifications(*answer, clock().now(), &error);
    if (!notifications)
        debugOutput("feeds: unreadable notifications (" + error + ")");
    co_return notifications;
}

QCoro::Task<void> AccountFeeds::refreshPlayerCounts()
{
    // Starts empty and is filled on a readable 200 alone. Each failure path below therefore
    // arrives at the assignment with an empty map, which clears the old counts.
    std::map<std::string, std::int64_t> counts;
    try {
        auto asking = m_api.getStats();
        const ServiceAnswer answer = co_await asking;
        std::string error;
        // An answer with another status arrives here as a value, not as an exception, so it needs
        // its own check.
        if (answer.status != 200)
            debugOutput("feeds: player counts answered status " + std::to_string(answer.status));
        else if (auto read = parsePlayerCounts(answer.body, &error))
            counts = std::move(*read);
        else
            debugOutput("feeds: unreadable player counts (" + error + ")");
    } catch (const std::exception& error) {
        debugOutput(std::string("feeds: player counts failed: ") + error.what());
    }
    m_controller.playerCounts = std::move(counts);
    m_controller.notify();
}

QCoro::Task<bool> AccountFeeds::claimMission(std::int64_t missionNumber)
{
    // Mission 7 is claimed at "/v1/me/missions/7/claim".
    auto claiming = signedServiceCall(m_api, m_session, "POST", "/v1/me/missions/" + std::to_string(missionNumber) + "/claim");
    const std::optional<std::string> answer = co_await claiming;
    if (!answer)
        co_return false;
    // Looked up after the wait, since an account state applied meanwhile replaces the whole map
    // and would leave an earlier reference dangling.
    MissionState& mission = m_controller.missionProgress[missionNumber]; // progress 0 when unknown
    mission.claimed = true;
    m_controller.notify();
    co_return true;
}

// The request begins when the coroutine is called, and dropping its task does not cancel it. It
// owns copies of its strings, so it can finish after this method has returned.
void AccountFeeds::markAllNotificationsRead()
{
    for (Notification& notification : m_controller.notifications)
        notification.read = true;
    // Nobody waits: the answer is not looked at, and a failure is not retried.
    (void)signedServiceCall(m_api, m_session, "POST", "/v1/me/notifications/read");
    m_controller.notify();
}

} // namespace cvn
