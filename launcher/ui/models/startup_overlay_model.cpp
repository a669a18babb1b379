/*
 * Plays the start-up sequence: a timed reveal of the card with an update check running alongside,
 * then a branch on the answer. Offline waits for a retry, an available update opens the panel, and
 * an up-to-date launcher goes to handOver(), which restores a stored session or clears the screen
 * away through finish(). The model's coroutines can outlive it, so they hold a QPointer and test
 * it before touching members again; m_finished ends the timed sequence early. handOver() and
 * finish() share m_restoreStarted so that one model starts bootLoad at most once.
 */
#include "ui/models/startup_overlay_model.h"

#include "app/launcher_controller.h"
#include "core/clock.h"
#include "core/debug_log.h"
#include "selfupdate/self_updater.h"
#include "ui/theme/palette.h"

#include <QPointer>

namespace cvn {
namespace {

using namespace std::chrono_literals;

constexpr Millis kCheckShownAtLeast{900};

// Set by run() and never reset, so a later sign-in form in the same process gets no overlay.
bool s_shown = false;

// Waits, then answers whether the screen still exists and has not handed over.
QCoro::Task<bool> stillShownAfter(QPointer<StartupOverlayModel> overlay, Millis delay)
{
    co_await sleepFor(delay);
    co_return overlay && !overlay->finished();
}

// The check's answer, no sooner than kCheckShownAtLeast after since.
QCoro::Task<UpdateOffer> answerNoSoonerThan(QCoro::Task<UpdateOffer> check, MonoTime since)
{
    UpdateOffer offer = co_await std::move(check);
    // Only the remainder is waited: an answer 300 ms after since waits 600 ms more, one after 1200
    // ms not at all.
    const auto elapsed = std::chrono::duration_cast<Millis>(clock().monotonicNow() - since);
    if (elapsed < kCheckShownAtLeast)
        co_await sleepFor(kCheckShownAtLeast - elapsed);
    co_return offer;
}

QColor colourOf(palette::Argb argb)
{
    return QColor::fromRgba(argb);
}

} // namespace

StartupOverlayModel::StartupOverlayModel(StartupOverlayServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    // The sequence checks after every wait that this model still exists.
    (void)run();
}

StartupOverlayModel::~StartupOverlayModel() = default;

bool StartupOverlayModel::shownInThisProcess() { return s_shown; }

void StartupOverlayModel::set(bool& flag, bool value)
{
    if (flag == value)
        return;
    flag = value;
    emit changed();
}

QCoro::Task<void> StartupOverlayModel::run()
{
    QPointer<StartupOverlayModel> self(this);
    s_shown = true;
    SelfUpdater& updater = *m_services.updater;
    // Started before the reveal and collected after it, so the time the check takes overlaps the
    // animation. The waits below add up: card at 60 ms, logo at 1000 ms, status line at 2000 ms.
    QCoro::Task<UpdateOffer> check = updater.checkForUpdate();
    // The updater lives for the process; nobody waits for the report.
    (void)updater.reportLastUpdate();

    auto first = stillShownAfter(self, 60ms);
    if (!co_await first)
        co_return;
    set(m_cardVisible, true);
    auto second = stillShownAfter(self, 940ms);
    if (!co_await second)
        co_return;
    set(m_logoRevealed, true);
    auto third = stillShownAfter(self, 1000ms);
    if (!co_await third)
        co_return;
    set(m_statusVisible, true);

    // The minimum counts from the moment the status line appears, not from the start of the check,
    // so an answer that is already there is still held for 900 ms.
    auto answer = answerNoSoonerThan(std::move(check), clock().monotonicNow());
    UpdateOffer offer = co_await answer;
    if (!self || m_finished)
        co_return;
    // Stored before branching because offerUpdate() and the status getters read m_offer.
    m_offer = offer;
    emit changed();
    switch (offer.status) {
    case UpdateStatus::offline: {
        auto pause = stillShownAfter(self, 500ms);
        if (co_await pause)
            set(m_connectionFailed, true);
        break;
    }
    case UpdateStatus::updateAvailable:
        co_await offerUpdate();
        break;
    case UpdateStatus::upToDate:
        co_await handOver();
        break;
    }
}

QCoro::Task<void> StartupOverlayModel::handOver()
{
    QPointer<StartupOverlayModel> self(this);
    LauncherController& controller = *m_services.controller;
    bool stored = false;
    // Without this hook the launcher is treated as having no stored session.
    if (controller.hooks.hasStoredSession) {
        auto ask = controller.hooks.hasStoredSession();
        stored = co_await ask;
    }
    if (!self || m_finished)
        co_return;
    if (!stored) {
        auto pause = stillShownAfter(self, 1100ms);
        if (!co_await pause)
            co_return;
    } else {
        set(m_signingIn, true);
        if (!m_restoreStarted && controller.hooks.bootLoad) {
            // Set before the wait, so a finish() during the load does not start a second one.
            m_restoreStarted = true;
            auto restore = controller.hooks.bootLoad();
            co_await restore;
        }
        if (!self)
            co_return;
        if (controller.user.signedIn)
            co_return; // the sign-in screen gives way to the library, and this screen with it
        set(m_signingIn, false);
        if (m_finished)
            co_return;
    }
    set(m_statusVisible, false);
    // Closing steps: the card expands 400 ms after the status line goes, the backdrop clears 800
    // ms later and the end follows after another 650 ms, 1850 ms in total.
    auto grow = stillShownAfter(self, 400ms);
    if (!co_await grow)
        co_return;
    set(m_expanded, true);
    auto clear = stillShownAfter(self, 800ms);
    if (!co_await clear)
        co_return;
    set(m_backdropCleared, true);
    auto end = stillShownAfter(self, 650ms);
    if (!co_await end)
        co_return;
    finish();
}

QCoro::Task<void> StartupOverlayModel::offerUpdate()
{
    QPointer<StartupOverlayModel> self(this);
    auto pause = stillShownAfter(self, 500ms);
    if (!co_await pause)
        co_return;
    // Assigned directly rather than through set(), so that one signal covers both flags.
    m_statusVisible = true;
    m_updatePanelShown = true;
    emit changed();
    if (!m_offer->mandatory || !m_offer->installer)
        co_return; // the player decides
    // A mandatory update with an installer starts by itself, but after a recent failure the error
    // is shown and the next attempt is left to updateNow(). Otherwise an update that keeps failing
    // would begin again at every start.
    if (m_services.updater->lastUpdateFailedRecently(m_offer->version.value_or("new"), clock().now())) {
        debugOutput("self-update: not retried, the last attempt failed less than an hour ago");
        m_updateError = lastUpdateUnfinishedText(m_services.installerPage);
        emit changed();
        co_return;
    }
    updateNow();
}

void StartupOverlayModel::finish()
{
    if (m_finished)
        return;
    // Set first: stillShownAfter() now answers false, which ends a sequence still waiting when a
    // click finishes the screen early.
    m_finished = true;
    LauncherController& controller = *m_services.controller;
    if (!m_restoreStarted && controller.hooks.bootLoad) {
        m_restoreStarted = true;
        (void)controller.hooks.bootLoad(); // the controller lives for the process and owns the load
    }
    emit changed();
    emit completed();
}

void StartupOverlayModel::updateNow()
{
    if (!m_offer || !m_offer->installer || m_updating)
        return;
    m_updating = true;
    m_progress = 0.0;
    m_updateError.reset();
    emit changed();
    (void)runUpdate(); // checks after its wait that this model still exists
}

QCoro::Task<void> StartupOverlayModel::runUpdate()
{
    QPointer<StartupOverlayModel> self(this);
    UpdateScreen screen;
    // The callbacks capture the QPointer by value, so a call that comes after the model is gone
    // finds it null.
    screen.progress = [self](std::optional<double> progress) {
        if (!self)
            return;
        self->m_progress = progress;
        emit self->changed();
    };
    screen.present = [self] { return !self.isNull(); };
    auto work = m_services.updater->updateNow(*m_offer, std::move(screen));
    const std::optional<std::string> error = co_await work;
    if (!self || !error)
        co_return; // gone, or the launcher is ending for the installer
    // Reached on failure only; clearing m_updating lets updateNow() run again.
    m_updating = false;
    m_updateError = error;
    emit changed();
}

void StartupOverlayModel::continueStartup()
{
    // Only an optional offer can be passed over here. Hiding the panel also makes a second press
    // fail this test, so handOver() is not started twice.
    if (m_finished || !m_updatePanelShown || !m_offer || m_offer->mandatory)
        return;
    set(m_updatePanelShown, false);
    (void)handOver(); // checks after every wait that this model still exists
}

void StartupOverlayModel::retryConnection()
{
    if (m_retrying || m_finished)
        return;
    (void)retry(); // checks after its wait that this model still exists
}

QCoro::Task<void> StartupOverlayModel::retry()
{
    QPointer<StartupOverlayModel> self(this);
    m_retrying = true;
    // Without an offer the status getters work from their defaults while the new check runs.
    // m_connectionFailed stays set until an answer other than offline arrives.
    m_offer.reset();
    emit changed();
    auto answer = answerNoSoonerThan(m_services.updater->checkForUpdate(), clock().monotonicNow());
    UpdateOffer offer = co_await answer;
    if (!self || m_finished)
        co_return;
    m_offer = offer;
    m_retrying = false;
    if (offer.status != UpdateStatus::offline)
        m_connectionFailed = false;
    emit changed();
    if (offer.status == UpdateStatus::updateAvailable)
        co_await offerUpdate();
    else if (offer.status == UpdateStatus::upToDate)
        co_await handOver();
}

void StartupOverlayModel::openDownloadPage()
{
    if (!m_offer)
        return;
    const auto page = downloadPageOf(*m_offer);
    if (!page)
        return;
    if (m_services.openInBrowser)
        m_services.openInBrowser(*page);
    // The page is opened before the window closes; an optional offer leaves the launcher open.
    if (m_offer->mandatory && m_services.closeWindow)
        m_services.closeWindow();
}

void StartupOverlayModel::click()
{
    if (clickFinishes(m_connectionFailed, m_retrying, m_updatePanelShown, m_signingIn, m_offer))
        finish();
}

QString StartupOverlayModel::updateError() const
{
    return m_updateError ? QString::fromStdString(*m_updateError) : QString();
}

QString StartupOverlayModel::statusText() const
{
    return QString::fromStdString(startupStatusLine(statusInput()).text);
}

StartupStatusInput StartupOverlayModel::statusInput() const
{
    StartupStatusInput input;
    input.signingIn = m_signingIn;
    input.updating = m_updating;
    // Text and colour both start from this input, so they describe the same state. Before an
    // answer arrives the offer's fields keep their defaults.
    if (m_offer) {
        input.status = m_offer->status;
        input.mandatory = m_offer->mandatory;
    }
    return input;
}

QColor StartupOverlayModel::statusColour() const
{
    switch (startupStatusLine(statusInput()).tone) {
    case StatusTone::accent: return colourOf(palette::kAccent);
    case StatusTone::muted: return colourOf(palette::kTextSecondary);
    case StatusTone::danger: return colourOf(palette::kDanger);
    }
    return colourOf(palette::kTextSecondary);
}

bool StartupOverlayModel::statusBarShown() const
{
    return !(m_offer && m_offer->status == UpdateStatus::offline) && !m_updatePanelShown;
}

QString StartupOverlayModel::retryLabel() const { return QString::fromStdString(retryButtonLabel(m_retrying)); }

QString StartupOverlayModel::updateButtonLabel() const
{
    return QString::fromStdString(cvn::updateButtonLabel(m_updateError.has_value()));
}

QString StartupOverlayModel::progressCaption() const
{
    const std::string version = m_offer ? m_offer->version.value_or("new") : std::string("new");
    return QString::fromStdString(updateProgressCaption(version, m_progress));
}

QString StartupOverlayModel::noInstallerLine() const { return QString::fromUtf8(kNoInstallerLine); }

CardShape StartupOverlayModel::cardShape() const
{
    // Width and height are computed from the same set of flags, so they describe the same stage of
    // the sequence.
    return CardShape{m_expanded, m_logoRevealed, m_statusVisible, connectionProblem(), m_updatePanelShown};
}

double StartupOverlayModel::cardWidth() const { return cvn::cardWidth(cardShape()); }

double StartupOverlayModel::cardHeight() const { return cvn::cardHeight(cardShape()); }

} // namespace cvn
