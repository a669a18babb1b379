#pragma once
// One visit to a game's page (`GamePageModel`, created by the page for the game in the
// route): the hero, the action area with its download and queue panels, the note line,
// the news, and the leaderboard and missions drawers with their claims. Rebuilt on
// every controller notification. Its state (the open drawer, the ban dialog's mark,
// the transient message, the launch in progress, local claims) ends with the visit.

#include "catalogue/game_record.h"
#include "core/clock.h"
#include "ui/rules/queued_download_view.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <set>

#include <qcoro/qcorotask.h>

namespace cvn {

struct InterfaceContext;
class LauncherController;

class GamePageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString gameId READ gameId WRITE setGameId NOTIFY changed)
    Q_PROPERTY(bool known READ known NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString titleCapitals READ titleCapitals NOTIFY changed)
    Q_PROPERTY(QString blurb READ blurb NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QUrl art READ art NOTIFY changed)
    Q_PROPERTY(QUrl logo READ logo NOTIFY changed)
    Q_PROPERTY(QUrl wordmark READ wordmark NOTIFY changed)
    Q_PROPERTY(QString onlineGameId READ onlineGameId NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    Q_PROPERTY(QString lastPlayed READ lastPlayed NOTIFY changed)
    Q_PROPERTY(int area READ area NOTIFY changed)
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY changed)
    Q_PROPERTY(QString noteText READ noteText NOTIFY changed)
    Q_PROPERTY(bool noteDanger READ noteDanger NOTIFY changed)
    Q_PROPERTY(QString panelStatus READ panelStatus NOTIFY changed)
    Q_PROPERTY(bool panelWarning READ panelWarning NOTIFY changed)
    Q_PROPERTY(QString panelPercent READ panelPercent NOTIFY changed)
    Q_PROPERTY(QString panelDetail READ panelDetail NOTIFY changed)
    Q_PROPERTY(double panelBar READ panelBar NOTIFY changed)
    Q_PROPERTY(bool panelPaused READ panelPaused NOTIFY changed)
    Q_PROPERTY(bool panelToggles READ panelToggles NOTIFY changed)
    Q_PROPERTY(QString panelToggleLabel READ panelToggleLabel NOTIFY changed)
    Q_PROPERTY(QString panelToggleIcon READ panelToggleIcon NOTIFY changed)
    Q_PROPERTY(QString queueStatus READ queueStatus NOTIFY changed)
    Q_PROPERTY(QString queuePosition READ queuePosition NOTIFY changed)
    Q_PROPERTY(bool queueWaiting READ queueWaiting NOTIFY changed)
    Q_PROPERTY(double queueBar READ queueBar NOTIFY changed)
    Q_PROPERTY(QString queuedStatus READ queuedStatus NOTIFY changed)
    Q_PROPERTY(QString queuedPlace READ queuedPlace NOTIFY changed)
    Q_PROPERTY(QString queuedNote READ queuedNote NOTIFY changed)
    Q_PROPERTY(bool queuedCanMoveToFront READ queuedCanMoveToFront NOTIFY changed)
    Q_PROPERTY(QVariantList news READ news NOTIFY changed)
    Q_PROPERTY(bool hasLeaderboard READ hasLeaderboard NOTIFY changed)
    Q_PROPERTY(bool hasMissions READ hasMissions NOTIFY changed)
    Q_PROPERTY(int openDrawer READ openDrawer NOTIFY changed)
    Q_PROPERTY(QString leaderboardSubtitle READ leaderboardSubtitle NOTIFY changed)
    Q_PROPERTY(QVariantList leaderboardRows READ leaderboardRows NOTIFY changed)
    Q_PROPERTY(QVariantMap ownRow READ ownRow NOTIFY changed)
    Q_PROPERTY(QVariantList missionRows READ missionRows NOTIFY changed)
    Q_PROPERTY(QString missionsFooter READ missionsFooter NOTIFY changed)
public:
    // Values of `area`.
    enum Area { DownloadPanel, QueuePanel, Buttons, QueuedDownloadPanel };
    Q_ENUM(Area)
    // Values of `openDrawer`.
    enum Drawer { NoDrawer, LeaderboardDrawer, MissionsDrawer };
    Q_ENUM(Drawer)
    // Values of a button's `kind`.
    enum ButtonKind { NoAction, PlayAction, UpdateAction, InstallAction, NotifyMeAction };
    Q_ENUM(ButtonKind)

    explicit GamePageModel(QObject* parent = nullptr);
    GamePageModel(InterfaceContext& context, QObject* parent);
    ~GamePageModel() override;

    QString gameId() const { return QString::fromStdString(m_gameId); }
    void setGameId(const QString& id);

    bool known() const { return game() != nullptr; }
    QString title() const;
    QString titleCapitals() const { return title().toUpper(); }
    QString blurb() const;
    QColor accent() const;
    QUrl art() const;
    QUrl logo() const;
    QUrl wordmark() const;
    QString onlineGameId() const;
    QString notice() const;
    QString lastPlayed() const;
    int area() const;
    QVariantList buttons() const;
    QString noteText() const;
    bool noteDanger() const;
    QString panelStatus() const;
    bool panelWarning() const;
    QString panelPercent() const;
    QString panelDetail() const;
    double panelBar() const;
    bool panelPaused() const;
    // Whether the Pause/Resume button is shown (not for a job another process runs).
    bool panelToggles() const;
    // "Resume" (play icon) while the job is paused, else "Pause" (pause icon).
    QString panelToggleLabel() const { return panelPaused() ? QStringLiteral("Resume") : QStringLiteral("Pause"); }
    QString panelToggleIcon() const { return panelPaused() ? QStringLiteral("play") : QStringLiteral("pause"); }
    QString queueStatus() const;
    QString queuePosition() const;
    bool queueWaiting() const;
    double queueBar() const;
    // The game waiting in the download queue (empty while it does not).
    QString queuedStatus() const;
    QString queuedPlace() const;
    QString queuedNote() const;
    bool queuedCanMoveToFront() const;
    QVariantList news() const;
    bool hasLeaderboard() const;
    bool hasMissions() const;
    int openDrawer() const { return m_drawer; }
    QString leaderboardSubtitle() const;
    QVariantList leaderboardRows() const;
    QVariantMap ownRow() const;
    QVariantList missionRows() const;
    QString missionsFooter() const;

    // A button of the row by its kind (install opens the dialog in the page itself).
    Q_INVOKABLE void play();
    Q_INVOKABLE void update();
    Q_INVOKABLE void notifyMe();
    Q_INVOKABLE void leaveQueue();
    Q_INVOKABLE void moveQueuedToFront();
    Q_INVOKABLE void removeFromQueue();
    Q_INVOKABLE void togglePause();
    Q_INVOKABLE void cancelJob();
    // A tab: opens its drawer, or closes it when it is the open one.
    Q_INVOKABLE void toggleDrawer(int drawer);
    Q_INVOKABLE void closeDrawer();
    Q_INVOKABLE void claim(int row);
    Q_INVOKABLE void openLibrary();

    // True while a launch started here has not settled (at least 2.6 s).
    bool launching() const { return m_launching; }

signals:
    void changed();

private:
    const GameRecord* game() const;
    std::optional<QueuedDownloadView> queuedView() const;
    void rebuild();
    void raiseBanDialogOnce();
    // The claim outlives a page that is left meanwhile: the account still learns of it.
    static QCoro::Task<void> runClaim(QPointer<GamePageModel> page, LauncherController* controller,
                                      std::int64_t missionId, std::int64_t shownProgress, std::string reward,
                                      std::string missionTitle);

    InterfaceContext& m_context;
    std::uint64_t m_listener = 0;
    std::string m_gameId;
    int m_drawer = NoDrawer;
    bool m_banDialogShown = false;
    TimerHandle m_banTimer;
    std::string m_message;
    TimerHandle m_messageTimer;
    bool m_launching = false;
    bool m_launchMinimumPassed = false;
    TimerHandle m_launchTimer;
    bool m_claiming = false;
    std::set<int> m_claimedLocally;
};

} // namespace cvn
