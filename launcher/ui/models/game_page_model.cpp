/*
 * Turns the controller's state for one game into the texts, colours, addresses and lists its page
 * shows, and passes the page's button presses on to the controller's services. Nearly all values
 * are computed when read, from the game id and the controller, so there is little to keep in step.
 * The controller's listener leads to rebuild(), which settles the ban dialog and the launching
 * state and then emits the one changed signal that makes the page read again. What the model holds
 * itself belongs to one visit: the open drawer, the short message, the launching state and the
 * rows claimed without the account. Hooks and services may be unset, and a press that needs a
 * missing one starts no request.
 */
#include "ui/models/game_page_model.h"

#include "app/launcher_controller.h"
#include "install/download_limit.h"
#include "ui/interface_context.h"
#include "ui/models/router.h"
#include "ui/models/shell_model.h"
#include "ui/rules/count_format.h"
#include "ui/rules/download_panel.h"
#include "ui/rules/game_actions.h"
#include "ui/rules/mission_rows.h"
#include "ui/theme/theme_object.h"

#include <QVariantMap>

namespace cvn {
namespace {

using namespace std::chrono_literals;

// The play button stays "Playing…" at least this long, and "Notify me"'s message
// shows this long after the last press.
constexpr Millis kSettleDelay{2600};

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// Gives an empty address when the record names no picture.
QUrl packagedImage(const std::optional<std::string>& name)
{
    return name ? builtInImage(QStringLiteral("assets/") + qs(*name)) : QUrl();
}

// The podium look goes to ranks 1 to 3 and to the player's own row at any rank: rank 57 has it
// when own is true and lacks it otherwise. The lower bound keeps a rank of 0 or less off the
// podium.
QVariantMap leaderboardRow(const LeaderboardEntry& entry, bool own)
{
    return {{QStringLiteral("rank"), QString::number(entry.rank)},
            {QStringLiteral("name"), qs(entry.name)},
            {QStringLiteral("score"), qs(groupedCount(entry.score))},
            {QStringLiteral("own"), own},
            {QStringLiteral("podium"), own || (entry.rank >= 1 && entry.rank <= 3)}};
}

} // namespace

// Uses the shared context, so its controller must be set before a model is built this way: the
// other constructor dereferences it at once.
GamePageModel::GamePageModel(QObject* parent) : GamePageModel(interfaceContext(), parent) {}

GamePageModel::GamePageModel(InterfaceContext& context, QObject* parent) : QObject(parent), m_context(context)
{
    // The callback captures this, so the listener must be removed before the model goes; the
    // destructor does that, and needs the controller to be alive still.
    m_listener = m_context.controller->addListener([this] { rebuild(); });
}

GamePageModel::~GamePageModel()
{
    m_context.controller->removeListener(m_listener);
}

// Setting the same id again returns early, so it neither closes the drawer nor raises the ban
// dialog a second time.
void GamePageModel::setGameId(const QString& id)
{
    if (id.toStdString() == m_gameId)
        return;
    // Another game is another visit: nothing of the last one carries over.
    m_gameId = id.toStdString();
    m_drawer = NoDrawer;
    m_banDialogShown = false;
    // The timer's callback reads m_gameId when it fires, so a pending one would open the dialog
    // for the new game.
    m_banTimer.cancel();
    m_message.clear();
    m_messageTimer.cancel();
    m_launching = false;
    // Left running, the old timer would set m_launchMinimumPassed during a launch of the new game
    // and cut its minimum time short.
    m_launchTimer.cancel();
    // These are row numbers, not mission ids, so they would mark unrelated missions of another
    // game as claimed.
    m_claimedLocally.clear();
    rebuild();
}

// Null while no id is set, so callers check the result before use. The record is looked up again
// on each call and not stored here.
const GameRecord* GamePageModel::game() const
{
    return m_gameId.empty() ? nullptr : m_context.controller->findGame(m_gameId);
}

// Runs on the controller's notices, on a change of game and when the launch timer fires, so it
// must stay cheap to repeat and must not start the same thing twice.
void GamePageModel::rebuild()
{
    const GameRecord* shown = game();
    if (shown && shown->status == GameStatus::banned)
        raiseBanDialogOnce();
    else
        m_banDialogShown = false; // a later ban raises the dialog again
    // Launching ends only when the minimum time has passed and this game's check is over,
    // whichever comes last. A check of 1 s leaves the button busy until 2.6 s; with one of 4 s the
    // timer changes nothing, and the rebuild after the check ends clears it.
    if (m_launching && m_launchMinimumPassed && m_context.controller->launchCheckGameId != m_gameId)
        m_launching = false;
    emit changed();
}

void GamePageModel::raiseBanDialogOnce()
{
    if (m_banDialogShown)
        return;
    // Set when the dialog is scheduled, not when it opens, so further rebuilds before the timer
    // fires do not schedule another.
    m_banDialogShown = true;
    // After the frame: the page finishes building before the dialog covers it.
    m_banTimer = clock().singleShot(Millis(0), [this] {
        // Tested when the timer fires, because the alert layer that sets the opener may have come
        // or gone since.
        if (m_context.showGameBan)
            m_context.showGameBan(m_gameId);
    });
}

QString GamePageModel::title() const { return game() ? qs(game()->title) : QString(); }
QString GamePageModel::blurb() const { return game() ? qs(game()->blurb) : QString(); }
QColor GamePageModel::accent() const { return game() ? toQColor(game()->accent) : QColor(); }
QUrl GamePageModel::art() const { return game() ? packagedImage(game()->art) : QUrl(); }
QUrl GamePageModel::logo() const { return game() ? packagedImage(game()->logo) : QUrl(); }
QUrl GamePageModel::wordmark() const { return game() ? packagedImage(game()->wordmark) : QUrl(); }

// Tests whether a count is known, not its value: a game with 0 players online still answers its
// id. An empty text means there is no count to show.
QString GamePageModel::onlineGameId() const
{
    const GameRecord* shown = game();
    if (!shown || shown->status == GameStatus::maintenance || !m_context.controller->playerCounts.count(m_gameId))
        return {};
    return gameId();
}

QString GamePageModel::notice() const
{
    return game() && game()->notice ? qs(*game()->notice).toUpper() : QString();
}

QString GamePageModel::lastPlayed() const
{
    const GameRecord* shown = game();
    return shown && shown->status == GameStatus::installed && shown->lastPlayed ? qs(*shown->lastPlayed) : QString();
}

// A running job counts only when it is this game's; another game's download leaves this page's
// area to the two queues. The result is an int so that QML can compare it.
int GamePageModel::area() const
{
    const auto& job = m_context.controller->currentJob;
    const bool queued = m_context.playQueue && m_context.playQueue(m_gameId).has_value();
    return int(actionArea(job && job->gameId == m_gameId, queued, queuedView().has_value()));
}

std::optional<QueuedDownloadView> GamePageModel::queuedView() const
{
    // The cvn:: prefix is needed: inside the class, the member queuedPlace() hides the free
    // function of that name.
    const auto place = cvn::queuedPlace(m_context.controller->downloadQueue.queue(), m_gameId);
    return place ? std::optional(queuedDownloadView(*place)) : std::nullopt;
}

QString GamePageModel::queuedStatus() const
{
    const auto view = queuedView();
    return view ? QString::fromStdString(view->status) : QString();
}

QString GamePageModel::queuedPlace() const
{
    const auto view = queuedView();
    return view ? QString::fromStdString(view->place) : QString();
}

QString GamePageModel::queuedNote() const
{
    const auto view = queuedView();
    return view ? QString::fromStdString(view->note) : QString();
}

bool GamePageModel::queuedCanMoveToFront() const
{
    const auto view = queuedView();
    return view && view->canMoveToFront;
}

// Rebuilt in full on each read. The enum values go out as ints, so renumbering them also changes
// what QML receives.
QVariantList GamePageModel::buttons() const
{
    const GameRecord* shown = game();
    if (!shown)
        return {};
    const LauncherController& controller = *m_context.controller;
    PlayState play;
    play.launching = m_launching;
    play.running = controller.runningGameId == m_gameId;
    play.checking = controller.launchCheckGameId == m_gameId;
    // The fraction stays unset unless this game's own check is running, so progress from another
    // game's check cannot appear on this button.
    if (play.checking && m_context.fileCheckFraction)
        play.checkFraction = m_context.fileCheckFraction();
    QVariantList out;
    for (const ActionButton& button : actionButtons(*shown, gameAvailable(*shown, controller.invites), play))
        out.append(QVariantMap{{QStringLiteral("label"), qs(button.label)},
                               {QStringLiteral("icon"), qs(button.icon)},
                               {QStringLiteral("variant"), int(button.variant)},
                               {QStringLiteral("enabled"), button.enabled},
                               {QStringLiteral("kind"), int(button.kind)}});
    return out;
}

QString GamePageModel::noteText() const
{
    if (!game())
        return {};
    const auto ban = m_context.controller->gameBans.find(m_gameId);
    // A game can be banned without an entry in gameBans; the note is then built from the status
    // alone.
    const std::optional<BanState> entry =
        ban == m_context.controller->gameBans.end() ? std::nullopt : std::optional<BanState>(ban->second);
    return qs(noteLine(game()->status, entry, m_message).text);
}

bool GamePageModel::noteDanger() const
{
    return game() && game()->status == GameStatus::banned;
}

namespace {

// None unless the current job is this game's, which is what the panel getters below turn into
// empty texts and zeros. Each getter calls this afresh with the clock's present time, so two
// values read in turn may rest on slightly different moments.
std::optional<DownloadPanelView> panelOf(const InterfaceContext& context, const std::string& gameId)
{
    const auto& job = context.controller->currentJob;
    if (!job || job->gameId != gameId)
        return std::nullopt;
    std::optional<double> check;
    if (context.controller->launchCheckGameId == gameId && context.fileCheckFraction)
        check = context.fileCheckFraction();
    // The limit the transfer thread keeps to: the setting, or a one-run limit.
    return downloadPanelView(*job, check, clock().now(),
                             downloadLimitOfRate(context.controller->downloadRate->bytesPerSecond()));
}

} // namespace

QString GamePageModel::panelStatus() const
{
    const auto panel = panelOf(m_context, m_gameId);
    return panel ? qs(panel->status) : QString();
}

bool GamePageModel::panelWarning() const
{
    const auto panel = panelOf(m_context, m_gameId);
    return panel && panel->warning;
}

QString GamePageModel::panelPercent() const
{
    const auto panel = panelOf(m_context, m_gameId);
    return panel && panel->percent ? qs(*panel->percent) : QString();
}

QString GamePageModel::panelDetail() const
{
    const auto panel = panelOf(m_context, m_gameId);
    return panel && panel->detail ? qs(*panel->detail) : QString();
}

double GamePageModel::panelBar() const
{
    const auto panel = panelOf(m_context, m_gameId);
    return panel ? panel->bar : 0.0;
}

bool GamePageModel::panelPaused() const
{
    const auto panel = panelOf(m_context, m_gameId);
    return panel && panel->paused;
}

// Unlike its neighbours this answers true without a panel.
bool GamePageModel::panelToggles() const
{
    const auto panel = panelOf(m_context, m_gameId);
    return !panel || panel->toggles;
}

namespace {

// A context without the queue hook counts as not being queued.
std::optional<QueueState> queueOf(const InterfaceContext& context, const std::string& gameId)
{
    return context.playQueue ? context.playQueue(gameId) : std::nullopt;
}

} // namespace

QString GamePageModel::queueStatus() const
{
    const auto queue = queueOf(m_context, m_gameId);
    return queue ? qs(queueStatusText(*queue)) : QString();
}

QString GamePageModel::queuePosition() const
{
    const auto queue = queueOf(m_context, m_gameId);
    return queue ? qs(queuePositionText(*queue)) : QString();
}

// False both when the player is not queued and when the place has been admitted; only
// queueStatus() being empty or not tells these apart.
bool GamePageModel::queueWaiting() const
{
    const auto queue = queueOf(m_context, m_gameId);
    return queue && !queue->admitted;
}

double GamePageModel::queueBar() const
{
    const auto queue = queueOf(m_context, m_gameId);
    return queue ? queueProgress(*queue) : 0.0;
}

// Shows at most the first three entries, in the record's order.
QVariantList GamePageModel::news() const
{
    QVariantList out;
    if (const GameRecord* shown = game())
        for (std::size_t i = 0; i < shown->news.size() && i < 3; ++i)
            out.append(QVariantMap{{QStringLiteral("kind"), qs(shown->news[i].kind).toUpper()},
                                   {QStringLiteral("title"), qs(shown->news[i].title)},
                                   {QStringLiteral("date"), qs(shown->news[i].date)}});
    return out;
}

bool GamePageModel::hasLeaderboard() const { return game() && game()->leaderboard.has_value(); }
bool GamePageModel::hasMissions() const { return game() && !game()->missions.empty(); }

QString GamePageModel::leaderboardSubtitle() const
{
    return hasLeaderboard() ? qs(game()->leaderboard->season + " · " + game()->leaderboard->metric) : QString();
}

// Rows of the top list are never marked as the player's own, even if the player is among them;
// ownRow() supplies that one separately.
QVariantList GamePageModel::leaderboardRows() const
{
    QVariantList out;
    if (hasLeaderboard())
        for (const LeaderboardEntry& entry : game()->leaderboard->top)
            out.append(leaderboardRow(entry, false));
    return out;
}

QVariantMap GamePageModel::ownRow() const
{
    if (hasLeaderboard() && game()->leaderboard->you)
        return leaderboardRow(*game()->leaderboard->you, true);
    return {{QStringLiteral("rank"), QStringLiteral("—")}, {QStringLiteral("name"), QStringLiteral("You")},
            {QStringLiteral("score"), QStringLiteral("Unranked")}, {QStringLiteral("own"), true},
            {QStringLiteral("podium"), true}};
}

// Joins the game's missions with the account's progress and the rows claimed on this page. A row
// at 40 percent gives the fraction 0.4 for the bar and the text 40%. The page hands a row's index
// back to claim(), which looks it up in the game's missions, so both must keep the same order.
QVariantList GamePageModel::missionRows() const
{
    QVariantList out;
    if (!game())
        return out;
    for (const MissionRow& row : cvn::missionRows(game()->missions, m_context.controller->missionProgress, m_claimedLocally))
        out.append(QVariantMap{{QStringLiteral("title"), qs(row.title)},
                               {QStringLiteral("reward"), qs(row.reward).toUpper()},
                               {QStringLiteral("complete"), row.complete},
                               {QStringLiteral("claimed"), row.claimed},
                               {QStringLiteral("fraction"), row.percent / 100.0},
                               {QStringLiteral("percent"), QString::number(row.percent) + QLatin1Char('%')},
                               {QStringLiteral("progressText"), qs(row.progressText)},
                               {QStringLiteral("claimLabel"), row.claimed ? QStringLiteral("CLAIMED") : QStringLiteral("CLAIM")}});
    return out;
}

QString GamePageModel::missionsFooter() const
{
    if (!game())
        return {};
    return qs(completedTodayText(cvn::missionRows(game()->missions, m_context.controller->missionProgress, m_claimedLocally)));
}

void GamePageModel::play()
{
    LauncherController& controller = *m_context.controller;
    if (m_launching || controller.runningGameId == m_gameId || !game())
        return;
    // Both flags are set before the service is called, because a notice raised during that call
    // runs rebuild(): a minimum still marked as passed from the last launch would end this one at
    // once. Launching also blocks a second press.
    m_launching = true;
    m_launchMinimumPassed = false;
    m_launchTimer = clock().singleShot(kSettleDelay, [this] {
        m_launchMinimumPassed = true;
        rebuild(); // clears launching unless this game's check still runs
    });
    emit changed();
    if (controller.services.play)
        controller.services.play(m_gameId, 0);
}

void GamePageModel::update()
{
    auto& services = m_context.controller->services;
    if (services.startJob)
        services.startJob(m_gameId, std::nullopt, true, std::nullopt);
}

void GamePageModel::notifyMe()
{
    m_message = kNotifyMeMessage;
    m_messageTimer = clock().singleShot(kSettleDelay, [this] {
        // Clears only its own message, so a different text set in the meantime would stay.
        if (m_message == kNotifyMeMessage) {
            m_message.clear();
            emit changed();
        }
    });
    emit changed();
}

void GamePageModel::leaveQueue()
{
    if (m_context.leaveQueue)
        m_context.leaveQueue(m_gameId);
}

void GamePageModel::moveQueuedToFront()
{
    if (m_context.controller->services.moveQueuedDownloadToFront)
        m_context.controller->services.moveQueuedDownloadToFront(m_gameId);
}

void GamePageModel::removeFromQueue()
{
    if (m_context.controller->services.removeQueuedDownload)
        m_context.controller->services.removeQueuedDownload(m_gameId);
}

// Passes no game id, as cancelJob() does, so both concern whichever job is current and not
// necessarily this page's game.
void GamePageModel::togglePause()
{
    if (m_context.controller->services.togglePause)
        m_context.controller->services.togglePause();
}

void GamePageModel::cancelJob()
{
    if (m_context.controller->services.cancelJob)
        m_context.controller->services.cancelJob();
}

void GamePageModel::toggleDrawer(int drawer)
{
    // Pressing the open drawer's button closes it, while another drawer's button switches straight
    // over. The cast gives both branches the type int.
    m_drawer = m_drawer == drawer ? int(NoDrawer) : drawer;
    emit changed();
}

void GamePageModel::closeDrawer()
{
    m_drawer = NoDrawer;
    emit changed();
}

void GamePageModel::openLibrary()
{
    m_context.router->navigate(QLatin1String(kLibraryLocation));
}

void GamePageModel::claim(int row)
{
    const GameRecord* shown = game();
    // One claim at a time. The sign is tested before the cast, since a negative row would become a
    // huge index.
    if (m_claiming || !shown || row < 0 || std::size_t(row) >= shown->missions.size())
        return;
    const GameMission& mission = shown->missions[std::size_t(row)];
    LauncherController& controller = *m_context.controller;
    // Without a sign-in, a mission id or the service there is nothing to ask, so the row is marked
    // on this page alone and the mark is lost when the game changes.
    if (!controller.signedInForPolling() || !mission.id || !controller.services.claimMission) {
        m_claimedLocally.insert(row);
        emit changed();
        controller.toastSuccess("Reward claimed", mission.reward + " — " + mission.title);
        return;
    }
    // Set before the coroutine starts: it runs at once up to its first wait and may finish within
    // the call, and setting the flag afterwards would then block all later claims.
    m_claiming = true;
    // The account's progress goes before the catalogue's, so a claim made with 3 recorded passes
    // on 3 even if the mission itself says 0.
    const auto known = controller.missionProgress.find(*mission.id);
    const std::int64_t progress = known == controller.missionProgress.end() ? mission.progress : known->second.progress;
    // Nobody waits: the claim reports through toasts and the account's progress.
    (void)runClaim(QPointer<GamePageModel>(this), &controller, *mission.id, progress, mission.reward, mission.title);
}

// Can outlive the page, so it takes its texts by value and reaches the page only through the
// QPointer; the controller must still exist when the answer arrives. On success an existing
// progress entry keeps its number and only becomes claimed, while a missing one is created with
// shownProgress.
QCoro::Task<void> GamePageModel::runClaim(QPointer<GamePageModel> page, LauncherController* controller,
                                          std::int64_t missionId, std::int64_t shownProgress, std::string reward,
                                          std::string missionTitle)
{
    auto request = controller->services.claimMission(missionId);
    const bool accepted = co_await request;
    // Cleared before the answer is looked at, so a refused claim can be tried again.
    if (page)
        page->m_claiming = false;
    if (!accepted) {
        controller->toastError("Claim failed", "Please try again in a moment.");
        co_return;
    }
    // Only the claim changes: the progress stays as the account (or the row) has it.
    controller->missionProgress.try_emplace(missionId, MissionState{shownProgress, false}).first->second.claimed = true;
    // The progress entry was changed directly, so the listeners, this page's rebuild() among them,
    // learn of it only through this call.
    controller->notify();
    controller->toastSuccess("Reward claimed", reward + " — " + missionTitle);
}

} // namespace cvn
