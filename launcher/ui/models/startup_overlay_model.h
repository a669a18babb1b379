#pragma once
// The start-up screen (`StartupOverlay`) that covers the sign-in screen the first
// time it is shown in a process: it reveals the card, runs the launcher update check,
// offers the update (an optional one can be skipped, a required one cannot), signs
// in with a stored session, then grows into the sign-in card and hands over
// (completed()). Every wait is a timer on clock(); after it the sequence goes on only
// while the model exists and has not finished. QML draws it from these properties
// (layout and motion only) and calls the invokables.

#include "selfupdate/startup_screen_rules.h"
#include "selfupdate/update_offer.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

namespace cvn {

class LauncherController;
class SelfUpdater;

struct StartupOverlayServices {
    SelfUpdater* updater = nullptr;            // lives for the process
    LauncherController* controller = nullptr;  // hooks hasStoredSession and bootLoad; user.signedIn
    std::string installerPage;                 // the installer download page (build setting)
    std::function<void(const std::string&)> openInBrowser;
    std::function<void()> closeWindow;         // closing the window ends the launcher
};

class StartupOverlayModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool cardVisible READ cardVisible NOTIFY changed)
    Q_PROPERTY(bool logoRevealed READ logoRevealed NOTIFY changed)
    Q_PROPERTY(bool statusVisible READ statusVisible NOTIFY changed)
    Q_PROPERTY(bool expanded READ expanded NOTIFY changed)
    Q_PROPERTY(bool backdropCleared READ backdropCleared NOTIFY changed)
    Q_PROPERTY(bool connectionFailed READ connectionFailed NOTIFY changed)
    Q_PROPERTY(bool retrying READ retrying NOTIFY changed)
    Q_PROPERTY(bool updatePanelShown READ updatePanelShown NOTIFY changed)
    Q_PROPERTY(bool updating READ updating NOTIFY changed)
    Q_PROPERTY(bool updateProgressKnown READ updateProgressKnown NOTIFY changed)
    Q_PROPERTY(double updateProgress READ updateProgress NOTIFY changed)
    Q_PROPERTY(QString updateError READ updateError NOTIFY changed)
    Q_PROPERTY(bool signingIn READ signingIn NOTIFY changed)
    Q_PROPERTY(bool finished READ finished NOTIFY changed)
    // The status line and its colour; the status area's bar (hidden, indeterminate or full).
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QColor statusColour READ statusColour NOTIFY changed)
    Q_PROPERTY(bool statusBarShown READ statusBarShown NOTIFY changed)
    Q_PROPERTY(bool statusBarIndeterminate READ statusBarIndeterminate NOTIFY changed)
    // The red warning circle and the retry area.
    Q_PROPERTY(bool connectionProblem READ connectionProblem NOTIFY changed)
    Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY changed)
    // The update area.
    Q_PROPERTY(bool hasInstaller READ hasInstaller NOTIFY changed)
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY changed)
    Q_PROPERTY(bool hasDownloadPage READ hasDownloadPage NOTIFY changed)
    Q_PROPERTY(QString updateButtonLabel READ updateButtonLabel NOTIFY changed)
    Q_PROPERTY(QString progressCaption READ progressCaption NOTIFY changed)
    Q_PROPERTY(QString noInstallerLine READ noInstallerLine CONSTANT)
    // The card's size.
    Q_PROPERTY(double cardWidth READ cardWidth NOTIFY changed)
    Q_PROPERTY(double cardHeight READ cardHeight NOTIFY changed)
public:
    // Starts the sequence at once.
    explicit StartupOverlayModel(StartupOverlayServices services, QObject* parent = nullptr);
    ~StartupOverlayModel() override;

    // Set once a start-up screen has started in this process (the sign-in screen
    // shows it only the first time).
    static bool shownInThisProcess();

    bool cardVisible() const { return m_cardVisible; }
    bool logoRevealed() const { return m_logoRevealed; }
    bool statusVisible() const { return m_statusVisible; }
    bool expanded() const { return m_expanded; }
    bool backdropCleared() const { return m_backdropCleared; }
    bool connectionFailed() const { return m_connectionFailed; }
    bool retrying() const { return m_retrying; }
    bool updatePanelShown() const { return m_updatePanelShown; }
    bool updating() const { return m_updating; }
    bool updateProgressKnown() const { return m_progress.has_value(); }
    double updateProgress() const { return m_progress.value_or(0.0); }
    QString updateError() const;
    bool signingIn() const { return m_signingIn; }
    bool finished() const { return m_finished; }
    QString statusText() const;
    QColor statusColour() const;
    bool statusBarShown() const;
    bool statusBarIndeterminate() const { return !m_offer || m_signingIn; }
    bool connectionProblem() const { return m_connectionFailed || m_retrying; }
    QString retryLabel() const;
    bool hasInstaller() const { return m_offer && m_offer->installer; }
    bool canContinue() const { return m_offer && !m_offer->mandatory; }
    bool hasDownloadPage() const { return m_offer && downloadPageOf(*m_offer); }
    QString updateButtonLabel() const;
    QString progressCaption() const;
    QString noInstallerLine() const;
    double cardWidth() const;
    double cardHeight() const;

    // "Update now", "Try again": download and hand over to the installer.
    Q_INVOKABLE void updateNow();
    // "Continue" past an optional update.
    Q_INVOKABLE void continueStartup();
    // "Retry connection" after the check could not reach the service.
    Q_INVOKABLE void retryConnection();
    // "Download": the offer's page in the browser; a required update also closes the window.
    Q_INVOKABLE void openDownloadPage();
    // A click anywhere on the screen.
    Q_INVOKABLE void click();

signals:
    void changed();
    // The screen has handed over: the sign-in screen removes it and shows its card.
    void completed();

private:
    QCoro::Task<void> run();
    QCoro::Task<void> handOver();
    QCoro::Task<void> offerUpdate();
    QCoro::Task<void> retry();
    QCoro::Task<void> runUpdate();
    void finish();
    void set(bool& flag, bool value);
    StartupStatusInput statusInput() const;
    CardShape cardShape() const;

    StartupOverlayServices m_services;
    bool m_cardVisible = false;
    bool m_logoRevealed = false;
    bool m_statusVisible = false;
    bool m_expanded = false;
    bool m_backdropCleared = false;
    bool m_connectionFailed = false;
    bool m_retrying = false;
    bool m_updatePanelShown = false;
    bool m_updating = false;
    std::optional<double> m_progress;
    std::optional<std::string> m_updateError;
    bool m_signingIn = false;
    bool m_restoreStarted = false;
    std::optional<UpdateOffer> m_offer;
    bool m_finished = false;
};

} // namespace cvn
