/*
 * Turns the catalogue's JSON text, or a single game or notification object, into typed records.
 * The read functions wrap the object at hand in an ObjectReader, whose accessors throw
 * ParseFailure as soon as a member breaks its rule. guarded() at the entry points turns that
 * exception into an empty result and an error text. Nothing partial comes out: one bad member in
 * one game rejects the whole catalogue. Paths are passed down on the way, so the message names the
 * exact place.
 */
#include "catalogue/catalogue_parser.h"

#include "catalogue/accent_colour.h"
#include "catalogue/game_availability.h"
#include "core/iso_date_time.h"

#include <functional>

namespace cvn {
namespace {

// Thrown by ObjectReader::fail() and caught in guarded(), so it does not reach the callers of the
// parse functions.
struct ParseFailure {
    std::string message;
};

// Reads the members of one object, failing with the member's path in the message.
class ObjectReader {
public:
    ObjectReader(const Json& object, std::string path) : m_object(object), m_path(std::move(path))
    {
        // Checked once here, so the accessors can look members up without testing the type again.
        if (!object.is_object())
            fail(m_path + " is not an object");
    }

    [[noreturn]] static void fail(std::string message) { throw ParseFailure{std::move(message)}; }

    std::string text(std::string_view key) const { return required(textField(m_object, key), key, "text"); }
    std::int64_t integer(std::string_view key) const { return required(integerField(m_object, key), key, "an integer"); }
    double number(std::string_view key) const { return required(numberField(m_object, key), key, "a number"); }
    const Json& array(std::string_view key) const { return *required(arrayField(m_object, key), key, "an array"); }

    std::optional<std::string> optionalText(std::string_view key) const
    {
        return optional(textField(m_object, key), key, "text");
    }
    std::optional<std::int64_t> optionalInteger(std::string_view key) const
    {
        return optional(integerField(m_object, key), key, "an integer");
    }
    std::optional<bool> optionalBool(std::string_view key) const { return optional(boolField(m_object, key), key, "a boolean"); }
    // An absent member comes back as null and one of another type throws, so callers need a single
    // null test.
    const Json* optionalObject(std::string_view key) const
    {
        return optional(objectField(m_object, key), key, "an object").value_or(nullptr);
    }
    const Json* optionalArray(std::string_view key) const
    {
        return optional(arrayField(m_object, key), key, "an array").value_or(nullptr);
    }

    std::string member(std::string_view key) const { return m_path + "." + std::string(key); }
    const Json& object() const { return m_object; }

private:
    // Returns the value or throws. In the third game, a missing sizeGb gives "game[2].sizeGb must
    // be a number" and a text there gives "game[2].sizeGb is not a number".
    template <typename T>
    T required(const Field<T>& field, std::string_view key, const char* kind) const
    {
        if (!field.present())
            fail(member(key) + (field.wrongType() ? " is not " : " must be ") + kind);
        return field.value;
    }
    // Absence is fine here and gives an empty optional; a wrong type still throws, so a mistyped
    // member is not silently replaced by a default.
    template <typename T>
    std::optional<T> optional(const Field<T>& field, std::string_view key, const char* kind) const
    {
        if (field.wrongType())
            fail(member(key) + " is not " + kind);
        return field.optional();
    }

    // Refers to the caller's JSON, so a reader must not outlive the document it reads.
    const Json& m_object;
    std::string m_path;
};

std::string elementPath(const std::string& arrayPath, std::size_t index)
{
    return arrayPath + "[" + std::to_string(index) + "]";
}

// Every element of an optional array member, handed to read with its path.
void forEachElement(const ObjectReader& reader, std::string_view key,
                    const std::function<void(const Json&, const std::string&)>& read)
{
    // An absent array means no calls at all; read may throw, which stops the loop at the first bad
    // element.
    if (const Json* elements = reader.optionalArray(key)) {
        const std::string path = reader.member(key);
        for (std::size_t i = 0; i < elements->size(); ++i)
            read((*elements)[i], elementPath(path, i));
    }
}

// Keeps nothing; the first element that is not text fails with its index, as in "game[0].tags[1]
// is not text".
void checkTextElements(const Json& elements, const std::string& path)
{
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (!elements[i].is_string())
            ObjectReader::fail(elementPath(path, i) + " is not text");
}

LeaderboardEntry readLeaderboardEntry(const Json& object, const std::string& path)
{
    const ObjectReader in(object, path);
    // Braced initialisers run left to right, so a bad rank is reported before a bad name or score.
    return LeaderboardEntry{in.integer("rank"), in.text("name"), in.integer("score")};
}

Leaderboard readLeaderboard(const Json& object, const std::string& path)
{
    const ObjectReader in(object, path);
    Leaderboard board;
    board.season = in.text("season");
    board.metric = in.text("metric");
    if (const Json* you = in.optionalObject("you"))
        board.you = readLeaderboardEntry(*you, in.member("you"));
    // Unlike "you", "top" must be there, though it may be empty.
    const Json& top = in.array("top");
    for (std::size_t i = 0; i < top.size(); ++i)
        board.top.push_back(readLeaderboardEntry(top[i], elementPath(in.member("top"), i)));
    return board;
}

// Members that are not kept but must still have the right types.
void checkUnkeptMembers(const ObjectReader& in)
{
    (void)in.optionalBool("featured");
    if (const Json* tags = in.optionalArray("tags"))
        checkTextElements(*tags, in.member("tags"));
    forEachElement(in, "specs", [](const Json& spec, const std::string& path) {
        const ObjectReader entry(spec, path);
        (void)entry.text("label");
        (void)entry.text("value");
    });
    forEachElement(in, "patchNotes", [](const Json& note, const std::string& path) {
        const ObjectReader entry(note, path);
        (void)entry.text("version");
        (void)entry.text("date");
        // A note must have its items array, while patchNotes itself may be absent.
        checkTextElements(entry.array("items"), entry.member("items"));
    });
}

// Required members throw when missing; optional ones stay empty or fall back to a default. The
// checks run in the order written, so when several members are bad the message names the first one
// reached.
GameRecord readGame(const Json& object, const std::string& path)
{
    const ObjectReader in(object, path);
    GameRecord game;
    game.id = in.text("id");
    game.title = in.text("title");
    game.genre = in.text("genre");
    const auto availability = availabilityOf(object);
    if (!availability)
        ObjectReader::fail(in.member("availability") + " or " + in.member("status") + " is not text");
    game.availability = *availability;
    // The first status is derived from the availability just read, so this line must follow it.
    game.status = initialStatus(game.availability);
    game.version = in.text("version");
    game.sizeGb = in.number("sizeGb");
    game.players = in.optionalInteger("players");
    // Passing the field's own value to value_or() keeps the default that GameRecord gives it;
    // blurb, sessionDelivery and sessionEnvName below work the same way.
    game.access = in.optionalText("access").value_or(game.access);
    // The default accent is text too, so a game without an accent goes through the same parser as
    // one that names its own.
    const std::string accentText = in.optionalText("accent").value_or(kDefaultAccent);
    const auto accent = parseAccentColour(accentText);
    if (!accent)
        ObjectReader::fail(in.member("accent") + " is not a hexadecimal colour");
    game.accent = *accent;
    game.blurb = in.optionalText("blurb").value_or(game.blurb);
    game.sessionDelivery = in.optionalText("sessionDelivery").value_or(game.sessionDelivery);
    game.sessionEnvName = in.optionalText("sessionEnvName").value_or(game.sessionEnvName);
    game.buildId = in.optionalText("buildId");
    game.redirectUrl = in.optionalText("redirectUrl");
    forEachElement(in, "news", [&game](const Json& item, const std::string& itemPath) {
        const ObjectReader news(item, itemPath);
        game.news.push_back(GameNewsItem{news.text("kind"), news.text("title"), news.text("date")});
    });
    forEachElement(in, "missions", [&game](const Json& item, const std::string& itemPath) {
        const ObjectReader mission(item, itemPath);
        GameMission m;
        m.id = mission.optionalInteger("id");
        m.title = mission.text("title");
        m.progress = mission.optionalInteger("progress").value_or(0);
        m.goal = mission.integer("goal");
        m.reward = mission.text("reward");
        game.missions.push_back(std::move(m));
    });
    game.notice = in.optionalText("notice");
    game.lastPlayed = in.optionalText("lastPlayed");
    game.art = in.optionalText("art");
    game.thumb = in.optionalText("thumb");
    game.icon = in.optionalText("icon");
    game.logo = in.optionalText("logo");
    game.wordmark = in.optionalText("wordmark");
    if (const Json* leaderboard = in.optionalObject("leaderboard"))
        game.leaderboard = readLeaderboard(*leaderboard, in.member("leaderboard"));
    // Runs last but can still fail the game, for example over a spec without a label.
    checkUnkeptMembers(in);
    return game;
}

// Runs read and converts a ParseFailure; other exceptions pass through. The error pointer may be
// null, and on success its text is left untouched.
template <typename Result, typename Read>
std::optional<Result> guarded(std::string* error, Read read)
{
    try {
        return read();
    } catch (const ParseFailure& failure) {
        if (error)
            *error = failure.message;
        return std::nullopt;
    }
}

} // namespace

std::optional<std::vector<GameRecord>> parseCatalogue(std::string_view text, std::string* error)
{
    std::string jsonError;
    const auto document = parseJson(text, &jsonError);
    if (!document) {
        if (error)
            *error = "catalogue is not JSON: " + jsonError;
        return std::nullopt;
    }
    if (!document->is_array()) {
        if (error)
            *error = "catalogue is not an array";
        return std::nullopt;
    }
    return guarded<std::vector<GameRecord>>(error, [&] {
        std::vector<GameRecord> games;
        games.reserve(document->size());
        for (std::size_t i = 0; i < document->size(); ++i)
            games.push_back(readGame((*document)[i], elementPath("game", i)));
        return games;
    });
}

// Uses the bare path "game", so a message reads "game.title must be text" without an index.
std::optional<GameRecord> parseGameObject(const Json& object, std::string* error)
{
    return guarded<GameRecord>(error, [&] { return readGame(object, "game"); });
}

// Takes now from the caller as the stand-by for createdAt, which bypasses the throwing accessors:
// a number there, or text that is no date, gives now instead of failing. A missing id or title
// still rejects the notification.
std::optional<Notification> parseNotificationObject(const Json& object, std::chrono::system_clock::time_point now,
                                                    std::string* error)
{
    return guarded<Notification>(error, [&] {
        const ObjectReader in(object, "notification");
        Notification notification;
        notification.id = in.integer("id");
        notification.kind = in.optionalText("kind").value_or(notification.kind);
        notification.title = in.text("title");
        const auto createdAt = textField(object, "createdAt"); // any unreadable value means "now"
        notification.createdAt = createdAt.present() ? parseIsoDateTime(createdAt.value).value_or(now) : now;
        notification.read = in.optionalBool("read").value_or(false);
        return notification;
    });
}

} // namespace cvn
