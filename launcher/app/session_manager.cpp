/*
 * Turns stored or typed credentials into a session in the controller and keeps that session
 * usable. Sign-in and restore both end in completeSignIn, while signed calls go through
 * callWithSession, which renews once after a refusal and repeats the call. The vault holds only
 * the refresh token, and its start-up read is shared between hasStoredSession and restoreSession.
 * Most methods are coroutines, so the controller's state can change across any co_await; that is
 * why values are copied out beforehand or checked again afterwards.
 */
#include "app/session_manager.h"

#include "app/launcher_controller.h"
#include "core/clock.h"
#include "core/debug_log.h"
#include "core/text.h"
#include "net/api_client.h"
#include "net/api_errors.h"
#include "net/auth_session.h"
#include "net/sign_in_texts.h"

namespace cvn {
namespace {

// A missing answer and an answer that yields no session both come out as nullopt, so callers have
// a single "no session" case to handle.
std::optional<AuthSession> sessionOf(const std::optional<Json>& answer)
{
    return answer ? parseAuthSession(*answer) : std::nullopt;
}

} // namespace

SessionManager::SessionManager(LauncherController& controller, ApiClient& api, SecureTokenStore& vault)
    : m_controller(controller), m_api(api), m_vault(vault)
{
}

void SessionManager::install()
{
    m_controller.hooks.reauthenticate = [this] { return reauthenticate(); };
    // The clean-up runs detached: signing out does not wait for the vault or the service.
    m_controller.hooks.signOutCleanup = [this] { (void)signOutCleanup(); };
    m_controller.hooks.hasStoredSession = [this] { return hasStoredSession(); };
    m_controller.services.restoreSession = [this] { return restoreSession(); };
}

// --- The vault ------------------------------------------------------------------------

QCoro::Task<std::optional<std::string>> SessionManager::readStoredToken(int attempts)
{
    // Only a failed read is repeated; a vault that answers "no token" ends the loop at once. With
    // 3 attempts and a 300 ms pause, a vault that keeps failing is read three times with two
    // pauses, 600 ms in all, and a single attempt never pauses. The caller gets nullopt both for
    // an empty vault and for one that could not be read.
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        auto reading = m_vault.read();
        VaultRead read = co_await reading;
        if (!read.failed)
            co_return read.token;
        if (attempt < attempts)
            co_await sleepFor(timings.vaultReadPause);
    }
    co_return std::nullopt;
}

void SessionManager::startStoredTokenRead()
{
    if (m_startupReadStarted)
        return;
    // Set before the read begins, so a second call made while it is still running does not start
    // another. It is never reset, so this object does one start-up read in its lifetime.
    m_startupReadStarted = true;
    (void)runStoredTokenRead(); // the result is kept in m_startupRead for its readers
}

QCoro::Task<void> SessionManager::runStoredTokenRead()
{
    auto reading = readStoredToken(timings.vaultReadAttempts);
    m_startupRead.set(co_await reading);
}

QCoro::Task<bool> SessionManager::hasStoredSession()
{
    // Starting the read here ensures that the wait below has something that will end it. The
    // answer is the one from start-up; a token written later does not change it.
    startStoredTokenRead();
    const auto token = co_await m_startupRead.wait();
    co_return token.has_value();
}

QCoro::Task<void> SessionManager::forgetStoredToken()
{
    auto removing = m_vault.remove();
    co_await removing; // a failed delete is ignored
}

// --- Sign-in ----------------------------------------------------------------------------

QCoro::Task<SignInOutcome> SessionManager::signIn(std::string email, std::string password, bool remember,
                                                  std::function<bool()> screenOpen)
{
    // The outcome has separate slots for field errors, the general error and the note, so the
    // screen can place each one. A call made during a running sign-in only sets ignored and leaves
    // that sign-in alone.
    SignInOutcome outcome;
    if (m_signingIn) {
        outcome.ignored = true;
        co_return outcome;
    }
    // The address is trimmed, so one made only of spaces counts as empty. The password is used
    // exactly as typed. Both fields are checked before returning, so both messages can appear
    // together.
    const std::string address(trimmedText(email));
    if (address.empty())
        outcome.emailError = kEnterEmailText;
    if (password.empty())
        outcome.passwordError = kEnterPasswordText;
    if (!outcome.emailError.empty() || !outcome.passwordError.empty())
        co_return outcome;

    // Raised before the first suspension to keep a second sign-in out. Each return below has to
    // lower it again, or later sign-ins would all be ignored.
    m_signingIn = true;
    std::optional<AuthSession> session;
    try {
        auto request = m_api.postAuth("/v1/auth/login", {{"email", address}, {"password", password}});
        auto answer = co_await request;
        session = sessionOf(answer);
        if (!session)
            outcome.errorText = kCannotReachServerText;
    } catch (const AuthError& refused) {
        outcome.errorText = signInRefusalText(refused);
    } catch (const std::exception&) {
        // Any other failure only ends the busy state.
    }
    // If the screen closed while the request ran, the session is discarded before anything reaches
    // the vault or the controller. The blank outcome reports neither success nor an error.
    if (screenOpen && !screenOpen()) {
        m_signingIn = false;
        co_return SignInOutcome{};
    }
    if (!session) {
        m_signingIn = false;
        co_return outcome;
    }

    // The token is written before the sign-in completes, because the result decides whether it
    // may. If the write fails and the vault is unavailable, the player is signed in with a note;
    // if it fails for another reason, the sign-in is abandoned with an error. Without "remember",
    // or without a refresh token in the answer, the vault is not touched.
    if (remember && session->refreshToken) {
        auto writing = m_vault.write(*session->refreshToken);
        const bool stored = co_await writing;
        if (!stored && m_vault.unavailable()) {
            outcome.note = kRememberUnavailableText; // signed in for this run only
        } else if (!stored) {
            m_signingIn = false;
            outcome.errorText = "Couldn't save your sign-in on this computer. Try again, or turn off Remember me.";
            co_return outcome;
        }
    }
    m_controller.completeSignIn(session->displayName, session->encryptionKey, session->refreshToken,
                                session->signingKey, session->accessToken);
    if (m_controller.services.refreshAccountState)
        (void)m_controller.services.refreshAccountState(); // the library shows while it loads
    m_signingIn = false;
    outcome.signedIn = true;
    co_return outcome;
}

// --- Restore and renewal --------------------------------------------------------------------

QCoro::Task<void> SessionManager::restoreSession()
{
    std::optional<std::string> token;
    // Joins the start-up read if one was started, which may already have its result; otherwise the
    // vault is read once, without retries.
    if (m_startupReadStarted) {
        token = co_await m_startupRead.wait();
    } else {
        auto reading = readStoredToken(1);
        token = co_await reading;
    }
    if (!token)
        co_return;

    const int attempts = 3;
    // Unexpected failures wait 1000 ms after the first attempt and 2000 ms after the second, and
    // the third gives up. The check for the last attempt also keeps the index inside
    // restorePauses, which has two entries, so raising attempts means lengthening that array. When
    // the attempts run out the stored token is kept for a later start.
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // The handlers only note what happened, because C++ does not allow co_await inside a catch
        // block and both reactions need it.
        enum class Failure { none, refused, unexpected } failure = Failure::none;
        std::optional<AuthSession> session;
        try {
            auto request = m_api.postAuth("/v1/auth/refresh", {{"refreshToken", *token}});
            session = sessionOf(co_await request);
        } catch (const AuthError&) {
            failure = Failure::refused;
        } catch (const std::exception&) {
            failure = Failure::unexpected;
        }
        if (session) {
            // The stored token stays the one in use; the vault is not rewritten.
            m_controller.completeSignIn(session->displayName, session->encryptionKey, *token, session->signingKey,
                                        session->accessToken);
            if (m_controller.services.refreshAccountState) {
                auto refreshing = m_controller.services.refreshAccountState();
                co_await refreshing;
            }
            debugOutput("auth: session restored for " + session->email);
            co_return;
        }
        if (failure == Failure::refused) {
            co_await forgetStoredToken();
            debugOutput("auth: stored refresh token rejected, cleared");
            co_return;
        }
        if (failure == Failure::unexpected) {
            if (attempt + 1 == attempts)
                co_return;
            co_await sleepFor(timings.restorePauses[attempt]);
        }
        // No answer: the next attempt follows at once.
    }
}

QCoro::Task<std::optional<std::string>> SessionManager::reauthenticate()
{
    // The token in memory comes first, so a player who chose not to be remembered can still be
    // renewed; the vault is the fallback. It is a copy, since a sign-out during the request may
    // clear the controller's.
    std::optional<std::string> token = m_controller.refreshToken;
    if (!token) {
        auto reading = readStoredToken(1);
        token = co_await reading;
    }
    if (!token)
        co_return std::nullopt;
    std::optional<AuthSession> session;
    // Copied out of the handler so that it can be acted on below, where co_await is allowed.
    std::optional<AuthError> refusal;
    try {
        auto request = m_api.postAuth("/v1/auth/refresh", {{"refreshToken", *token}});
        session = sessionOf(co_await request);
    } catch (const AuthError& refused) {
        refusal = refused;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    if (session) {
        // The two keys are stored here, but the access token is only returned; callWithSession is
        // what puts it into the controller.
        m_controller.signingKey = session->signingKey;
        m_controller.encryptionKey = session->encryptionKey;
        co_return session->accessToken;
    }
    // No usable answer says nothing about the token, so the player stays signed in and the stored
    // token is kept.
    if (!refusal)
        co_return std::nullopt;
    // A ban is not treated as a sign-out: the session and the stored token stay. The ban details
    // are refreshed every time, but the screen is asked to show them only while accountBanShown is
    // false.
    if (refusal->banned) {
        m_controller.accountBan = BanState{refusal->reason, refusal->until};
        if (!m_controller.accountBanShown) {
            m_controller.accountBanShown = true;
            if (m_controller.hooks.showAccountBan)
                m_controller.hooks.showAccountBan(*m_controller.accountBan);
        }
        m_controller.notify();
        co_return std::nullopt;
    }
    // Any other refusal means the token is of no more use. It is deleted before signing out, so a
    // clean-up that follows finds nothing stored and sends no logout for it.
    co_await forgetStoredToken();
    m_controller.signOut();
    co_return std::nullopt;
}

QCoro::Task<std::optional<std::string>> SessionManager::callWithSession(SignedCall call)
{
    LauncherController& c = m_controller;
    // A signed call needs all three values; with one missing, nothing is sent.
    if (!c.accessToken || !c.signingKey || !c.encryptionKey)
        co_return std::nullopt;
    try {
        auto first = call(*c.accessToken, *c.signingKey, *c.encryptionKey);
        // Only UnauthorizedError leads to a renewal, which happens after the handler because
        // co_await is not allowed in it. Other exceptions pass through to the caller.
        co_return co_await first;
    } catch (const UnauthorizedError&) {
    }
    auto renewing = reauthenticate();
    const std::optional<std::string> renewed = co_await renewing;
    // A renewal that ends after a sign-out must not sign the player back in.
    if (!renewed || !c.accessToken || !c.signingKey || !c.encryptionKey)
        co_return std::nullopt;
    // Stored before the repeat, so later calls use it too. The keys are read from the controller
    // again because the renewal has replaced them. A second UnauthorizedError gives nullopt and no
    // further renewal, which rules out a loop.
    c.accessToken = *renewed;
    try {
        auto second = call(*c.accessToken, *c.signingKey, *c.encryptionKey);
        co_return co_await second;
    } catch (const UnauthorizedError&) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> SessionManager::signOutCleanup()
{
    auto reading = readStoredToken(1);
    const std::optional<std::string> token = co_await reading;
    if (!token)
        co_return;
    // The local copy keeps the token available for the logout request after the vault entry is
    // deleted. Deleting first means that a slow or failed request does not hold up the removal.
    // With nothing stored, the method has already returned and no logout is sent.
    co_await forgetStoredToken();
    try {
        auto request = m_api.postAuth("/v1/auth/logout", {{"refreshToken", *token}});
        co_await request;
    } catch (const std::exception&) {
        // The token is gone from this computer; a failed logout is not the player's concern.
    }
}

} // namespace cvn
