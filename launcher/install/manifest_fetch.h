#pragma once
// Fetching a game's signed manifest from the launcher service
// ("GET /v1/me/games/<id>/manifest", a signed account call) and verifying it.

#include "install/manifest.h"
#include "net/signed_call.h"

#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

namespace cvn {

class ApiClient;

// What the fetch needs from the application. Unset callbacks are skipped.
struct ManifestFetchContext {
    ApiClient& api;
    // Runs one signed call with the session (renewing a refused token once); none
    // when nobody is signed in or the call failed.
    std::function<QCoro::Task<std::optional<std::string>>(SignedCall)> withSession;
    std::string publicKey; // base64 Ed25519 key, normally manifestPublicKey()
    // The service refused with an error code: show the matching play error.
    std::function<void(const std::string& gameId, const std::string& errorCode)> showPlayError;
    // An error toast (title, message).
    std::function<void(const std::string& title, const std::string& message)> toastError;
};

// The verified manifest with its build id, or none when the service gave no answer.
// With silent unset, a refusal with an error code goes to showPlayError, and a
// failure without one during a launch check (forLaunch) shows "Cannot launch".
// Raises ManifestVerificationError when the signature does not verify, and
// std::runtime_error for an answer that cannot be read.
QCoro::Task<std::optional<FetchedManifest>> fetchManifest(ManifestFetchContext& context, std::string gameId,
                                                          bool forLaunch = false, bool silent = false);

// The answer's "manifest" (base64 of the bytes) and "sig", verified and parsed.
FetchedManifest readManifestAnswer(const std::string& body, const std::string& publicKey);

} // namespace cvn
