/*
 * Turns the JSON text of four service answers into typed values, or into no value and a reason.
 * Each parser except the one for mission numbers hands readAnswer a function that walks the parsed
 * document and builds its result in a local. The field helpers throw Unreadable at the first
 * fault, which drops that half-built result, and readAnswer turns the throw into nullopt. Values
 * are copied out along the way, because the document is gone once readAnswer returns.
 */
#include "catalogue/feed_answers.h"

#include "catalogue/catalogue_parser.h"
#include "core/json.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace cvn {
namespace {

// Thrown inside a reader, caught at its top: the answer is unreadable.
struct Unreadable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// T has to be named at the call, since it cannot be deduced from the arguments. Only Unreadable is
// caught here; any other exception raised while reading, such as a failed allocation, passes
// through to the caller.
template <typename T, typename Read>
std::optional<T> readAnswer(std::string_view text, std::string* error, Read read)
{
    try {
        std::string jsonError;
        const auto document = parseJson(text, &jsonError);
        if (!document)
            throw Unreadable("not JSON: " + jsonError);
        if (!document->is_object())
            throw Unreadable("not an object");
        // The document lives until this call has returned, so read may hold references into it
        // while it works but must not return any.
        return read(*document);
    } catch (const Unreadable& unreadable) {
        // The caller's text is written only on failure; after a success it still holds whatever it
        // held before.
        if (error)
            *error = unreadable.what();
        return std::nullopt;
    }
}

// The reference points into the document behind object, not to a copy, and is valid only as long
// as that document.
const Json& requiredObject(const Json& object, std::string_view key)
{
    const auto field = objectField(object, key);
    if (!field.present())
        throw Unreadable("\"" + std::string(key) + "\" is not an object");
    return *field.value;
}

// A null pointer stands for a member that is absent or null. A member of another type throws
// instead of counting as absent.
const Json* optionalObject(const Json& object, std::string_view key)
{
    const auto field = objectField(object, key);
    if (field.wrongType())
        throw Unreadable("\"" + std::string(key) + "\" is not an object");
    return field.present() ? field.value : nullptr;
}

const Json& requiredArray(const Json& object, std::string_view key)
{
    const auto field = arrayField(object, key);
    if (!field.present())
        throw Unreadable("\"" + std::string(key) + "\" is not an array");
    return *field.value;
}

// A wrong type is kept apart from absence: a ban whose "reason" is 5 fails the whole answer rather
// than showing a ban without a reason.
std::optional<std::string> optionalText(const Json& object, std::string_view key)
{
    const auto field = textField(object, key);
    if (field.wrongType())
        throw Unreadable("\"" + std::string(key) + "\" is not text");
    return field.optional();
}

// `where` only words the error for a value that is not an object. A bad member inside the ban is
// reported by its own key, without saying which ban it belongs to.
BanState banOf(const Json& value, const std::string& where)
{
    if (!value.is_object())
        throw Unreadable(where + " is not an object");
    return BanState{optionalText(value, "reason"), optionalText(value, "until")};
}

// Members are read in a fixed order, and the first fault ends the reading, so with several faults
// the error names only the earliest one in that order.
AccountState accountStateOf(const Json& answer)
{
    AccountState state;
    // The loop walks the document itself: requiredObject returns a reference, so items() does not
    // depend on a temporary that would end before the first pass.
    for (const auto& [gameId, played] : requiredObject(answer, "games").items()) {
        if (!played.is_string())
            throw Unreadable("last play of \"" + gameId + "\" is not text");
        state.lastPlayedAt[gameId] = played.get<std::string>();
    }
    for (const auto& [key, mission] : requiredObject(answer, "missions").items()) {
        // JSON keys are text, so the number has to be read out of the key.
        const auto number = parseMissionNumber(key);
        if (!number)
            throw Unreadable("mission \"" + key + "\" is not a decimal number");
        // One message covers all three faults: a mission that is not an object, a bad or missing
        // progress, and a bad or missing claimed.
        const auto progress = integerField(mission, "progress");
        const auto claimed = boolField(mission, "claimed");
        if (!mission.is_object() || !progress.present() || !claimed.present())
            throw Unreadable("mission " + key + " needs an integer progress and a boolean claimed");
        // Different keys can name the same number: "7" and "07" both give 7, and the one visited
        // later replaces the earlier.
        state.missionProgress[*number] = MissionState{progress.value, claimed.value};
    }
    // An empty object still counts as a ban: accountBan is then set, with neither reason nor end.
    // Only an absent or null "ban" leaves it unset.
    if (const Json* ban = optionalObject(answer, "ban"))
        state.accountBan = banOf(*ban, "the ban");
    if (const Json* bans = optionalObject(answer, "gameBans"))
        for (const auto& [gameId, ban] : bans->items())
            state.gameBans[gameId] = banOf(ban, "the ban from \"" + gameId + "\"");
    const auto invites = arrayField(answer, "invites");
    if (invites.wrongType())
        throw Unreadable("\"invites\" is not an array");
    if (invites.present())
        for (const Json& invite : *invites.value) {
            if (!invite.is_string())
                throw Unreadable("an invite is not text");
            // The set drops repeated invites and the order in which they were sent.
            state.invites.insert(invite.get<std::string>());
        }
    return state;
}

} // namespace

std::optional<std::int64_t> parseMissionNumber(std::string_view text)
{
    // The sign is set aside for this check only. A lone "-" leaves no digits and is refused here.
    const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::int64_t value = 0;
    // The sign is parsed together with the digits, so -9223372036854775808 is accepted although
    // its positive counterpart does not fit. What still fails here is a number beyond 64 bits.
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failure != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<AccountState> parseAccountState(std::string_view text, std::string* error)
{
    return readAnswer<AccountState>(text, error, accountStateOf);
}

std::optional<std::vector<NoticeMessage>> parseNotices(std::string_view text, std::string* error)
{
    return readAnswer<std::vector<NoticeMessage>>(text, error, [](const Json& answer) {
        std::vector<NoticeMessage> notices;
        for (const Json& notice : requiredArray(answer, "notices")) {
            if (!notice.is_object() || !textField(notice, "kind").present())
                throw Unreadable("a notice needs a text kind");
            // A notice without a message still gets an entry, so the result has as many elements
            // as the answer's array.
            notices.push_back(NoticeMessage{optionalText(notice, "message")});
        }
        return notices;
    });
}

std::optional<std::vector<Notification>> parseNotifications(std::string_view text,
                                                            std::chrono::system_clock::time_point now,
                                                            std::string* error)
{
    // `now` is captured once, so all notifications in an answer that fall back to it carry the
    // same moment.
    return readAnswer<std::vector<Notification>>(text, error, [now](const Json& answer) {
        std::vector<Notification> notifications;
        for (const Json& object : requiredArray(answer, "notifications")) {
            std::string why;
            // An element that is not an object never reaches the parser, so `why` stays empty and
            // the message below ends without a detail.
            auto notification = object.is_object() ? parseNotificationObject(object, now, &why) : std::nullopt;
            if (!notification)
                throw Unreadable("unreadable notification" + (why.empty() ? std::string() : ": " + why));
            notifications.push_back(std::move(*notification));
        }
        return notifications;
    });
}

std::optional<std::map<std::string, std::int64_t>> parsePlayerCounts(std::string_view text, std::string* error)
{
    return readAnswer<std::map<std::string, std::int64_t>>(text, error, [](const Json& answer) {
        std::map<std::string, std::int64_t> counts;
        for (const auto& [gameId, game] : requiredObject(answer, "games").items()) {
            if (!game.is_object())
                throw Unreadable("the counts of \"" + gameId + "\" are not an object");
            const auto online = numberField(game, "online");
            if (online.wrongType())
                throw Unreadable("\"online\" of \"" + gameId + "\" is not a number");
            // Truncation comes before the range test and the cast: 12.9 becomes 12 and -0.5
            // becomes 0. The test has to precede the cast, because converting a double outside the
            // target's range is undefined; its negated form also turns away NaN.
            const double players = std::trunc(online.valueOr(0));
            // 2^63 is the first value a 64-bit count cannot hold.
            if (!(players >= -9223372036854775808.0 && players < 9223372036854775808.0))
                throw Unreadable("\"online\" of \"" + gameId + "\" is out of range");
            counts[gameId] = static_cast<std::int64_t>(players);
        }
        return counts;
    });
}

} // namespace cvn
