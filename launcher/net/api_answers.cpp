/*
 * Maps a status and body to a result for three kinds of call. The sign-in reader throws AuthError
 * on a refusal, the signed reader puts refusals into fields of its answer, and the key reader
 * accepts only a 200. Sealed answers take the same path in the first two: parse the body, take its
 * "enc" text, unseal it. The sign-in reader then parses the unsealed text once more, while the
 * signed reader returns it as text.
 */
#include "net/api_answers.h"

#include "net/api_errors.h"
#include "net/sealed_channel.h"

namespace cvn {
namespace {

constexpr std::int64_t kDefaultRetryAfterSeconds = 60;

// Valid JSON of another kind, such as [1], also gives none, so callers can look up members without
// testing the type.
std::optional<Json> jsonObject(std::string_view text)
{
    std::optional<Json> document = parseJson(text);
    if (!document || !document->is_object())
        return std::nullopt;
    return document;
}

// A missing object counts as a missing member, so a refusal with an unreadable body still gets its
// status handled.
std::optional<std::string> textMember(const std::optional<Json>& object, std::string_view key)
{
    return object ? textField(*object, key).optional() : std::nullopt;
}

} // namespace

std::optional<Json> readAuthAnswer(int status, std::string_view body, std::optional<std::string_view> bootstrapKey)
{
    // Other statuses answer none whatever the body says, so it is not parsed for them.
    const std::optional<Json> object = (status == 200 || status == 401 || status == 403 || status == 429)
        ? jsonObject(body)
        : std::nullopt;
    switch (status) {
    case 401: {
        AuthError error;
        // A missing "error" compares unequal to the text and leaves the flag false.
        error.emailUnverified = textMember(object, "error") == "email unverified";
        throw error;
    }
    case 403: {
        AuthError error;
        error.banned = true;
        error.reason = textMember(object, "reason");
        error.until = textMember(object, "until");
        throw error;
    }
    case 429: {
        AuthError error;
        error.retryAfterSeconds = object ? integerField(*object, "retryAfter").valueOr(kDefaultRetryAfterSeconds)
                                         : kDefaultRetryAfterSeconds;
        throw error;
    }
    case 200:
        break;
    default:
        return std::nullopt;
    }
    if (!bootstrapKey)
        return object;
    const std::optional<std::string> enc = textMember(object, "enc");
    // Once the request was sealed, a body without "enc" is not accepted as a plain session object.
    if (!enc)
        return std::nullopt;
    const std::optional<std::string> plain = unseal(*bootstrapKey, *enc);
    return plain ? jsonObject(*plain) : std::nullopt;
}

SignedAnswer readSignedAnswer(std::string_view path, int status, std::string_view body, std::string_view encryptionKey)
{
    SignedAnswer answer;
    const std::optional<Json> object = jsonObject(body);
    if (status == 401) {
        // unauthorized stays false for a stale request, as a new token would not correct the PC's
        // clock.
        if (textMember(object, "error") == "stale request")
            answer.errorCode = "clock";
        else
            answer.unauthorized = true;
    } else if (status == 403) {
        answer.errorCode = textMember(object, "error");
    } else if (status == 409 && path.ends_with("/session")) {
        // The code is set even when the body cannot be read; only the build id is then absent. A
        // 409 on other paths leaves the answer empty.
        answer.errorCode = "update_required";
        answer.buildId = textMember(object, "buildId");
    } else if (status == 200) {
        if (const std::optional<std::string> enc = textMember(object, "enc"))
            answer.plainText = unsealWithEncryptionKey(encryptionKey, *enc);
    }
    return answer;
}

std::optional<std::string> readPublicKeyAnswer(int status, std::string_view body)
{
    // Tested before the body is parsed, so an error page sent with another status gives none and
    // does not raise.
    if (status != 200)
        return std::nullopt;
    const std::optional<Json> object = jsonObject(body);
    if (!object)
        throw MalformedAnswerError("the sealing key answer is not a JSON object");
    return textField(*object, "publicKey").optional();
}

} // namespace cvn
