/*
 * Asks the service for a game's manifest through the session wrapper and turns the answer into a
 * verified manifest. The body is decoded from JSON and base64, then checked against its signature
 * before its content is used. A call without a body ends in an empty result and possibly a message
 * to the player, whereas an unusable body raises an exception, even in silent mode.
 */
#include "install/manifest_fetch.h"

#include "core/json.h"
#include "install/manifest_verification.h"
#include "net/api_client.h"
#include "net/api_path.h"
#include "net/base64.h"

#include <stdexcept>

namespace cvn {

FetchedManifest readManifestAnswer(const std::string& body, const std::string& publicKey)
{
    const auto document = parseJson(body);
    if (!document || !document->is_object())
        throw std::runtime_error("manifest answer: not a JSON object");
    const auto encoded = textField(*document, "manifest");
    const auto signature = textField(*document, "sig");
    const auto version = textField(*document, "version");
    // "version" may be absent but not of another type; its value is not used, since the version
    // that counts is the signed one.
    if (!encoded.present() || !signature.present() || version.wrongType())
        throw std::runtime_error("manifest answer: \"manifest\" and \"sig\" must be text");
    const auto bytes = base64Decode(encoded.value);
    if (!bytes)
        throw std::runtime_error("manifest answer: \"manifest\" is not base64");
    Manifest manifest = verifyAndParse(*bytes, signature.value, publicKey);
    // The raw bytes and the signature text are kept unchanged, because both the signature and the
    // build id cover exactly these bytes.
    return FetchedManifest{*bytes, buildIdOf(*bytes), std::move(manifest), signature.value};
}

QCoro::Task<std::optional<FetchedManifest>> fetchManifest(ManifestFetchContext& context, std::string gameId,
                                                          bool forLaunch, bool silent)
{
    ApiClient& api = context.api;
    const std::string path = gameApiPath(gameId, "/manifest");
    SignedCall call = [&api, path](const std::string& accessToken, const std::string& signingKey,
                                   const std::string& encryptionKey) {
        return api.callSigned("GET", path, accessToken, signingKey, encryptionKey);
    };
    auto answering = context.withSession(std::move(call));
    const std::optional<std::string> body = co_await answering;
    if (body)
        co_return readManifestAnswer(*body, context.publicKey);
    if (!silent) {
        // An error code takes precedence over the launch toast, even when showPlayError is unset.
        if (const auto code = api.lastErrorCode()) {
            if (context.showPlayError)
                context.showPlayError(gameId, *code);
        } else if (forLaunch && context.toastError) {
            context.toastError("Cannot launch", "Couldn't reach the server to check the game files. Try again in a "
                                                "moment.");
        }
    }
    co_return std::nullopt;
}

} // namespace cvn
