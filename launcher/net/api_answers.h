#pragma once
// How the API families read the answers of the service: status tables, sealed
// answers and error codes. Qt-free (fuzzed). Bodies are UTF-8 checked before they
// get here.

#include "core/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace cvn {

// The sign-in family. bootstrapKey: the key kept from sealing the request; none
// when the request went unsealed.
// - 401: raises AuthError (emailUnverified when the body's "error" is "email unverified");
// - 403: raises AuthError (banned, with the body's "reason" and "until" texts);
// - 429: raises AuthError (retryAfterSeconds: the body's integer "retryAfter", else 60);
// - 200: the session object: the body itself, or for a sealed request the
//   unsealed text of its "enc"; none when that is not a JSON object;
// - any other status: none.
std::optional<Json> readAuthAnswer(int status, std::string_view body, std::optional<std::string_view> bootstrapKey);

struct SignedAnswer {
    std::optional<std::string> plainText; // the unsealed answer of a 200
    std::optional<std::string> errorCode;
    std::optional<std::string> buildId;
    bool unauthorized = false; // the access token was refused
};

// The signed account family.
// - 401: errorCode "clock" when the body's "error" is "stale request", else unauthorized;
// - 403: errorCode = the body's "error" when it is text;
// - 409 on a path ending with "/session": errorCode "update_required", buildId = "buildId";
// - 200: plainText = the body's "enc" unsealed with the session's encryption key;
// - anything else (including a 200 that cannot be unsealed): nothing.
SignedAnswer readSignedAnswer(std::string_view path, int status, std::string_view body,
                              std::string_view encryptionKey);

// GET "/v1/pubkey": on 200 the "publicKey" text (none when absent or not text);
// none for any other status. Raises MalformedAnswerError when a 200 body is not a
// JSON object.
std::optional<std::string> readPublicKeyAnswer(int status, std::string_view body);

} // namespace cvn
