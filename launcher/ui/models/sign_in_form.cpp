/*
 * Runs a sign-in attempt for the screen and, on the first visit in a process, hosts the start-up
 * overlay on top of it. submit() starts run(), which waits for the session, copies the outcome
 * into the fields the screen is bound to, and goes to the library on success. The overlay is a
 * child object, dropped when it reports completion.
 */
#include "ui/models/sign_in_form.h"

#include "app/launcher_controller.h"
#include "app/session_manager.h"
#include "core/build_settings.h"
#include "ui/interface_context.h"
#include "ui/models/router.h"
#include "ui/models/startup_overlay_model.h"
#include "ui/web_opener.h"

#include <QPointer>

namespace cvn {

SignInForm::SignInForm(QObject* parent) : SignInForm(interfaceContext(), parent) {}

SignInForm::SignInForm(InterfaceContext& context, QObject* parent) : QObject(parent), m_context(context)
{
    if (StartupOverlayModel::shownInThisProcess() || !m_context.updater)
        return;
    StartupOverlayServices services;
    services.updater = m_context.updater;
    services.controller = m_context.controller;
    services.installerPage = buildSettings().installerPage;
    services.openInBrowser = [](const std::string& address) { openInBrowser(address); };
    services.closeWindow = m_context.closeWindow;
    auto* overlay = new StartupOverlayModel(std::move(services), this);
    m_overlay = overlay;
    connect(overlay, &StartupOverlayModel::completed, this, [this, overlay] {
        // The pointer is cleared before the signal so that the screen lets go of the overlay.
        // deleteLater() is needed because completed is emitted from inside the overlay's own
        // finish(), which is still running.
        m_overlay = nullptr;
        overlay->deleteLater();
        emit changed();
    });
}

QString SignInForm::submitLabel() const
{
    return m_busy ? QStringLiteral("Signing in…") : QStringLiteral("Sign in");
}

QString SignInForm::versionLine() const
{
    return QStringLiteral("LAUNCHER V") + QString::fromStdString(launcherVersion());
}

void SignInForm::openRegistration()
{
    openInBrowser(buildSettings().registrationUrl);
}

void SignInForm::submit()
{
    if (m_busy || !m_context.session)
        return;
    (void)run(); // run() checks that the form still exists after every wait
}

QCoro::Task<void> SignInForm::run()
{
    // Set before the first wait, so a second submit() is turned away while the request is pending.
    m_busy = true;
    m_emailError.clear();
    m_passwordError.clear();
    m_formError.clear();
    emit changed();

    QPointer<SignInForm> self(this);
    auto screenOpen = [self] { return !self.isNull(); };
    auto request = m_context.session->signIn(m_email.toStdString(), m_password.toStdString(), m_remember, screenOpen);
    const SignInOutcome outcome = co_await request;
    if (!self)
        co_return;

    m_busy = false;
    m_emailError = QString::fromStdString(outcome.emailError);
    m_passwordError = QString::fromStdString(outcome.passwordError);
    m_formError = QString::fromStdString(outcome.errorText);
    emit changed();
    if (!outcome.signedIn)
        co_return;
    // Leaving "/sign-in" ends this form: use only the context from here on.
    InterfaceContext& context = m_context;
    context.router->navigate(QStringLiteral("/library"));
    // outcome lives in the coroutine's frame, so its note can still be read after the form is
    // gone.
    if (!outcome.note.empty())
        context.controller->toastInfo(outcome.note);
}

} // namespace cvn
