#pragma once
// The player's session: signing in, remembering the refresh token in the vault,
// restoring the session at start-up, renewing a refused access token once per call,
// and signing out. Tokens and keys live in the controller (memory only); the refresh
// token reaches the vault only when the player asked to be remembered. None of them
// is ever written to a log or an error text.

#include "core/clock.h"
#include "core/one_shot.h"
#include "net/secure_token_store.h"
#include "net/signed_call.h"

#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

namespace cvn {

class ApiClient;
class LauncherController;

struct SignInOutcome {
    bool signedIn = false;
    bool ignored = false;          // another sign-in was running
    std::string emailError;        // field messages
    std::string passwordError;
    std::string errorText;         // the screen's error line
    std::string note;              // shown after a sign-in that could not be remembered
};

// Session timings (shipped values; tests may shrink them).
struct SessionTimings {
    int vaultReadAttempts = 3;
    Millis vaultReadPause{300};
    Millis restorePauses[2] = {Millis(1000), Millis(2000)};
};

class SessionManager {
public:
    SessionManager(LauncherController& controller, ApiClient& api, SecureTokenStore& vault);

    // Fills the controller's session hooks and the session branch of the boot load.
    void install();

    // Starts the one start-up read of the vault (up to three attempts); the boot load
    // and hasStoredSession await this same read.
    void startStoredTokenRead();
    QCoro::Task<bool> hasStoredSession();

    // screenOpen (optional) tells whether the asking screen still wants the answer.
    QCoro::Task<SignInOutcome> signIn(std::string email, std::string password, bool remember,
                                      std::function<bool()> screenOpen = {});
    // A sign-in is running (a second one would be ignored).
    bool signingIn() const { return m_signingIn; }
    QCoro::Task<void> restoreSession();
    QCoro::Task<std::optional<std::string>> reauthenticate();
    QCoro::Task<std::optional<std::string>> callWithSession(SignedCall call);
    QCoro::Task<void> signOutCleanup();

    SessionTimings timings;

private:
    QCoro::Task<std::optional<std::string>> readStoredToken(int attempts);
    QCoro::Task<void> runStoredTokenRead();
    QCoro::Task<void> forgetStoredToken();

    LauncherController& m_controller;
    ApiClient& m_api;
    SecureTokenStore& m_vault;
    OneShot<std::optional<std::string>> m_startupRead;
    bool m_startupReadStarted = false;
    bool m_signingIn = false;
};

} // namespace cvn
