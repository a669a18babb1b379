/*
 * Turns request bodies into typed requests for PlaySessions, which answers a none with 400 before
 * it touches the database. Each reader parses the body through objectBody, checks its members one
 * by one and builds a result only once all have passed.
 */
#include "service/play/play_requests.h"

#include "core/json.h"

namespace cvn::service {
namespace {

// Build ids are 64 hexadecimal digits; game ids are short; tokens are 43 characters.
// The bounds only keep absurd input out of lookups.
constexpr std::size_t kMaxBuildIdBytes = 128;
constexpr std::size_t kMaxGameIdBytes = 128;
constexpr std::size_t kMaxTokenBytes = 256;

std::optional<Json> objectBody(std::string_view body)
{
    auto json = parseJson(body, nullptr, 8);
    if (!json || !json->is_object())
        return std::nullopt;
    return json;
}

std::optional<std::string> boundedText(const Json& object, std::string_view key, std::size_t maxBytes, bool mayBeEmpty)
{
    const auto field = textField(object, key);
    // The size is in bytes. A text that is too long is refused rather than cut, since a shortened
    // id or token would be a different one.
    if (!field.present() || field.value.size() > maxBytes || (!mayBeEmpty && field.value.empty()))
        return std::nullopt;
    return field.value;
}

} // namespace

std::optional<SessionRequest> readSessionRequest(std::string_view body)
{
    const auto json = objectBody(body);
    if (!json)
        return std::nullopt;
    auto buildId = boundedText(*json, "buildId", kMaxBuildIdBytes, true);
    if (!buildId)
        return std::nullopt;
    // Only a missing member counts as not queueing; one of the wrong type, such as "yes", refuses
    // the whole body.
    const auto queue = numberField(*json, "queue");
    if (!queue.present() && queue.state != FieldState::Absent)
        return std::nullopt;
    return SessionRequest{std::move(*buildId), queue.present() && queue.value != 0};
}

// The empty body is tested first, as it is not a JSON object and would otherwise be refused.
bool isEmptyRequestBody(std::string_view body) { return body.empty() || objectBody(body).has_value(); }

std::optional<RedeemRequest> readRedeemRequest(std::string_view body)
{
    const auto json = objectBody(body);
    if (!json)
        return std::nullopt;
    auto game = boundedText(*json, "game", kMaxGameIdBytes, false);
    auto token = boundedText(*json, "token", kMaxTokenBytes, false);
    if (!game || !token)
        return std::nullopt;
    return RedeemRequest{std::move(*game), std::move(*token)};
}

std::optional<EndRequest> readEndRequest(std::string_view body)
{
    const auto json = objectBody(body);
    if (!json)
        return std::nullopt;
    auto game = boundedText(*json, "game", kMaxGameIdBytes, false);
    const auto session = integerField(*json, "session");
    // A session of 0 or below is malformed here, while a positive number that matches no open
    // session gets 404 from PlaySessions::end.
    if (!game || !session.present() || session.value <= 0)
        return std::nullopt;
    return EndRequest{std::move(*game), session.value};
}

} // namespace cvn::service
