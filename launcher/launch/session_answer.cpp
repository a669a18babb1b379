/*
 * Reads the JSON text of a session grant or a queue poll into typed values. Both parsers insist on
 * a JSON object and share queueInfoOf() for the numbers, where an unusable number is dropped alone
 * and the rest of the answer stands.
 */
#include "launch/session_answer.h"

#include "core/json.h"

#include <cmath>

namespace cvn {
namespace {

// Numbers are truncated to whole numbers; one beyond what a double holds exactly
// is no number.
std::optional<std::int64_t> wholeNumber(const Json& object, std::string_view key)
{
    const Field<double> field = numberField(object, key);
    // The limit is 2^53. Testing it first also keeps the cast below defined, as a double outside
    // the int64 range must not be converted. 3.9 gives 3, -3.9 gives -3, and 1e300 gives none.
    if (!field.present() || !std::isfinite(field.value) || std::fabs(field.value) > 9007199254740992.0)
        return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(field.value));
}

QueueInfo queueInfoOf(const Json& object)
{
    return QueueInfo{wholeNumber(object, "position"), wholeNumber(object, "total"), wholeNumber(object, "waitMin")};
}

} // namespace

std::optional<SessionAnswer> parseSessionAnswer(std::string_view body)
{
    const auto document = parseJson(body);
    if (!document || !document->is_object())
        return std::nullopt;
    const Field<std::string> token = textField(*document, "token");
    if (token.present()) {
        SessionAnswer granted;
        granted.token = token.value;
        granted.profile = textField(*document, "profile").optional();
        return granted;
    }
    // Refusals are not read here: PlayRequests::requestSession() fills in the error code when
    // there is no body.
    const Field<const Json*> queue = objectField(*document, "queue");
    if (!queue.present())
        return std::nullopt;
    SessionAnswer queued;
    queued.queue = queueInfoOf(*queue.value);
    return queued;
}

std::optional<QueuePoll> parseQueuePoll(std::string_view body)
{
    const auto document = parseJson(body);
    if (!document || !document->is_object())
        return std::nullopt;
    const Field<std::string> state = textField(*document, "state");
    if (!state.present())
        return std::nullopt;
    // A poll has its numbers at the top level, not inside a "queue" object. Unknown state words
    // are passed on as they are.
    return QueuePoll{state.value, queueInfoOf(*document)};
}

} // namespace cvn
