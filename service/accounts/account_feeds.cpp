/*
 * Reads and writes an account's play history, missions, bans, invites, notices and notifications
 * in the database, and shapes the answers as JSON. Simple reads and writes hold the database lock,
 * while takeNotices and claimMission use a transaction because what they write depends on what
 * they have just read. A row without an account id in notices or notifications is meant for
 * everyone, so who has received or read it is kept per account in separate tables. Times are
 * stored as Unix seconds and leave as UTC text.
 */
#include "service/accounts/account_feeds.h"

#include <vector>

#include "service/common/utc_time.h"

namespace cvn::service {
namespace {

Json banJson(const std::optional<std::string>& reason, const std::optional<std::int64_t>& until)
{
    // Both keys are present in every ban, with null for a missing value. A null until means a ban
    // without an end, as the ban queries also treat it.
    Json ban = Json::object();
    ban["reason"] = reason ? Json(*reason) : Json(nullptr);
    ban["until"] = until ? Json(isoUtc(*until)) : Json(nullptr);
    return ban;
}

} // namespace

Json AccountFeeds::state(const Account& account)
{
    const std::int64_t now = unixSeconds(m_clock.now());
    // The guard is held across all four queries, so no other holder of this lock can change the
    // tables between them.
    auto guard = m_db.lock();
    Json games = Json::object();
    auto played = m_db.query("SELECT game_id, at FROM last_played WHERE account_id = ?1 ORDER BY game_id", account.id);
    while (played.step())
        games[played.text(0)] = isoUtc(played.integer(1));

    Json missions = Json::object();
    // Starting from missions lists each one, with progress 0 and unclaimed where the account has
    // no row. The account test belongs in the join condition; in a WHERE clause it would drop the
    // missions not yet started.
    auto progress = m_db.query("SELECT m.id, COALESCE(p.progress, 0), COALESCE(p.claimed, 0) FROM missions m "
                               "LEFT JOIN mission_progress p ON p.mission_id = m.id AND p.account_id = ?1 ORDER BY m.id",
                               account.id);
    while (progress.step())
        missions[std::to_string(progress.integer(0))] = Json{{"progress", progress.integer(1)},
                                                             {"claimed", progress.integer(2) != 0}};

    Json gameBans = Json::object();
    // Ended bans stay in the table and are filtered out here. A ban whose until equals now has
    // already ended.
    auto bans = m_db.query("SELECT game_id, reason, until FROM game_bans WHERE account_id = ?1 "
                           "AND (until IS NULL OR until > ?2) ORDER BY game_id",
                           account.id, now);
    while (bans.step())
        gameBans[bans.text(0)] = banJson(bans.optionalText(1), bans.optionalInteger(2));

    Json invites = Json::array();
    auto invited = m_db.query("SELECT game_id FROM invites WHERE account_id = ?1 ORDER BY game_id", account.id);
    while (invited.step())
        invites.push_back(invited.text(0));

    Json state = Json::object();
    state["games"] = std::move(games);
    state["missions"] = std::move(missions);
    // This ban comes from the Account passed in rather than from a query, so it is only as current
    // as that object.
    state["ban"] = account.ban ? banJson(account.ban->reason, account.ban->until) : Json(nullptr);
    state["gameBans"] = std::move(gameBans);
    state["invites"] = std::move(invites);
    return state;
}

Json AccountFeeds::takeNotices(std::int64_t accountId)
{
    const std::int64_t now = unixSeconds(m_clock.now());
    Database::Transaction transaction(m_db);
    Json notices = Json::array();
    // A notice for everyone reaches only accounts that existed when it was made: an account
    // created at 200 gets one made at 200 but not one made at 150. A notice addressed to the
    // account has no such test.
    auto rows = m_db.query("SELECT n.id, n.kind, n.message FROM notices n JOIN accounts a ON a.id = ?1 "
                           "WHERE (n.account_id = ?1 OR (n.account_id IS NULL AND n.created_at >= a.created_at)) "
                           "AND NOT EXISTS (SELECT 1 FROM notice_deliveries d WHERE d.notice_id = n.id AND d.account_id = ?1) "
                           "ORDER BY n.id",
                           accountId);
    struct Notice {
        std::int64_t id;
        Json answer;
    };
    // The rows are collected before any delivery is recorded, because the inserts below go into
    // the very table that the query tests.
    std::vector<Notice> undelivered;
    while (rows.step()) {
        const auto message = rows.optionalText(2);
        undelivered.push_back(
            {rows.integer(0), Json{{"kind", rows.text(1)}, {"message", message ? Json(*message) : Json(nullptr)}}});
    }
    // Another request of the account (on another instance) may be handing out the same
    // notices at once: each notice goes to whichever records its delivery first; the
    // other waits for that row and leaves the notice out.
    for (Notice& notice : undelivered)
        if (m_db.run("INSERT INTO notice_deliveries (notice_id, account_id, delivered_at) VALUES (?1, ?2, ?3) "
                     "ON CONFLICT DO NOTHING",
                     notice.id, accountId, now)
            == 1)
            notices.push_back(std::move(notice.answer));
    // Deliveries are committed before the answer is returned, so a notice is handed out at most
    // once, even if the answer then fails to arrive.
    transaction.commit();
    return Json{{"notices", std::move(notices)}};
}

Json AccountFeeds::notifications(std::int64_t accountId)
{
    auto guard = m_db.lock();
    Json list = Json::array();
    // Unlike notices, notifications for everyone also show to accounts created later. The id
    // settles the order of equal times, so the cut at the limit is stable.
    auto rows = m_db.query("SELECT n.id, n.kind, n.title, n.created_at, CASE WHEN r.notification_id IS NULL THEN 0 ELSE 1 END FROM notifications n "
                           "LEFT JOIN notification_reads r ON r.notification_id = n.id AND r.account_id = ?1 "
                           "WHERE n.account_id = ?1 OR n.account_id IS NULL "
                           "ORDER BY n.created_at DESC, n.id DESC LIMIT ?2",
                           accountId, std::int64_t(kNotificationsShown));
    while (rows.step())
        list.push_back(Json{{"id", rows.integer(0)},
                            {"kind", rows.text(1)},
                            {"title", rows.text(2)},
                            {"createdAt", isoUtc(rows.integer(3))},
                            {"read", rows.integer(4) != 0}});
    return Json{{"notifications", std::move(list)}};
}

void AccountFeeds::markNotificationsRead(std::int64_t accountId)
{
    auto guard = m_db.lock();
    // Marks everything the account could see, including entries beyond the number that
    // notifications returns. Rows already marked are skipped, so repeating the call is harmless.
    m_db.run("INSERT INTO notification_reads (notification_id, account_id) "
             "SELECT id, ?1 FROM notifications WHERE account_id = ?1 OR account_id IS NULL ON CONFLICT DO NOTHING",
             accountId);
}

ApiAnswer AccountFeeds::claimMission(const Account& account, std::int64_t missionId)
{
    const std::int64_t now = unixSeconds(m_clock.now());
    Database::Transaction transaction(m_db);
    // One query fetches the goal, the account's progress and claim, and whether the mission's game
    // is under a running ban. Without a progress row, the last two default to 0.
    auto mission = m_db.query("SELECT m.goal, COALESCE(p.progress, 0), COALESCE(p.claimed, 0), "
                              "CASE WHEN EXISTS (SELECT 1 FROM game_bans b WHERE b.account_id = ?2 AND b.game_id = m.game_id "
                              "AND (b.until IS NULL OR b.until > ?3)) THEN 1 ELSE 0 END "
                              "FROM missions m LEFT JOIN mission_progress p ON p.mission_id = m.id AND p.account_id = ?2 "
                              "WHERE m.id = ?1",
                              missionId, account.id, now);
    if (!mission.step())
        return errorAnswer(404, "unknown mission");
    // A ban on the whole account blocks claims for every mission, a game ban only those of its own
    // game. It is tested before the claim and the goal, so a banned account gets 403 whatever its
    // progress.
    if (account.ban || mission.integer(3) != 0)
        return errorAnswer(403, "banned");
    if (mission.integer(2) != 0)
        return errorAnswer(409, "already claimed");
    const std::int64_t goal = mission.integer(0);
    const std::int64_t progress = mission.integer(1);
    // Reaching the goal exactly is enough: with a goal of 5, progress 4 is refused and 5 passes.
    if (progress < goal)
        return errorAnswer(409, "mission not complete");
    // One conditional write decides: of two claims that read the mission as unclaimed at
    // once (on two instances), the second waits for the first's row, then finds it
    // claimed and changes nothing. (No row yet: the goal was reached with no progress.)
    if (m_db.run("INSERT INTO mission_progress (account_id, mission_id, progress, claimed) VALUES (?1, ?2, ?3, 1) "
                 "ON CONFLICT (account_id, mission_id) DO UPDATE SET claimed = 1 "
                 "WHERE mission_progress.claimed = 0 AND mission_progress.progress >= ?4",
                 account.id, missionId, progress, goal)
        == 0)
        return errorAnswer(409, "already claimed");
    transaction.commit();
    return ApiAnswer{200, Json{{"ok", true}, {"mission", missionId}, {"claimed", true}}};
}

// The creation time comes from the service's clock because takeNotices compares it with the
// account's own creation time. For addNotification the caller supplies it.
std::int64_t AccountFeeds::addNotice(std::optional<std::int64_t> accountId, std::string_view kind,
                                     std::optional<std::string> message)
{
    auto guard = m_db.lock();
    return m_db.insert("INSERT INTO notices (account_id, kind, message, created_at) VALUES (?1, ?2, ?3, ?4)",
                       sqlInteger(accountId), kind, sqlText(message), unixSeconds(m_clock.now()));
}

std::int64_t AccountFeeds::addNotification(std::optional<std::int64_t> accountId, std::string_view kind,
                                           std::string_view title, std::int64_t createdAt)
{
    auto guard = m_db.lock();
    return m_db.insert("INSERT INTO notifications (account_id, kind, title, created_at) VALUES (?1, ?2, ?3, ?4)",
                       sqlInteger(accountId), kind, title, createdAt);
}

void AccountFeeds::markNotificationRead(std::int64_t accountId, std::int64_t notificationId)
{
    auto guard = m_db.lock();
    m_db.run("INSERT INTO notification_reads (notification_id, account_id) VALUES (?1, ?2) ON CONFLICT DO NOTHING", notificationId,
             accountId);
}

void AccountFeeds::setMissionProgress(std::int64_t accountId, std::int64_t missionId, std::int64_t progress, bool claimed)
{
    auto guard = m_db.lock();
    // Overwrites both values without comparing them with the old ones, so progress can go down and
    // passing false makes a claimed mission claimable again.
    m_db.run("INSERT INTO mission_progress (account_id, mission_id, progress, claimed) VALUES (?1, ?2, ?3, ?4) "
             "ON CONFLICT (account_id, mission_id) DO UPDATE SET progress = excluded.progress, claimed = excluded.claimed",
             accountId, missionId, progress, std::int64_t(claimed ? 1 : 0));
}

void AccountFeeds::notePlayed(std::int64_t accountId, std::string_view gameId, std::int64_t at)
{
    auto guard = m_db.lock();
    // Keeps one row per account and game. The latest call wins, even when its time is earlier than
    // the stored one.
    m_db.run("INSERT INTO last_played (account_id, game_id, at) VALUES (?1, ?2, ?3) "
             "ON CONFLICT (account_id, game_id) DO UPDATE SET at = excluded.at",
             accountId, gameId, at);
}

} // namespace cvn::service
