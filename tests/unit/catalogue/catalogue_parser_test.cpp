/*
 * Checks how JSON from the service becomes game and notification records, and how the accent
 * colours and date-times inside them are read. Most game tests start from one minimal valid
 * object, change a few members, turn the result into text and parse it as a one-element array, so
 * the text parser and the member checks run together. The availability and notification tests hand
 * a JSON object straight to the object parser instead. An empty optional stands for rejection
 * throughout, which keeps it apart from a valid answer that holds no games.
 */
#include "catalogue/accent_colour.h"
#include "catalogue/catalogue_parser.h"
#include "core/iso_date_time.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

// The smallest game the service may send: only the required members.
Json minimalGame()
{
    return Json{{"id", "nh"}, {"title", "Night Harbor"}, {"genre", "Puzzle"}, {"version", "1.4.2"}, {"sizeGb", 2.5}};
}

// base with the members of changes set over it.
Json with(Json base, const Json& changes)
{
    // base is taken by value, so the shared sample pieces stay unchanged for the next case. Only
    // top-level members are replaced: a nested object in changes takes the place of the old one
    // and is not merged with it.
    base.update(changes);
    return base;
}

// Wraps the game in an array and goes through text, so a test covers the same path as a whole
// catalogue. error may stay null when only the outcome matters.
std::optional<std::vector<GameRecord>> parseOne(const Json& game, std::string* error = nullptr)
{
    return parseCatalogue(dumpCompact(Json::array({game})), error);
}

TEST(CatalogueParse, MinimalGameTakesEveryDefault)
{
    const auto games = parseOne(minimalGame());
    ASSERT_TRUE(games);
    ASSERT_EQ(games->size(), 1u);
    const GameRecord& game = games->front();
    EXPECT_EQ(game.id, "nh");
    EXPECT_EQ(game.title, "Night Harbor");
    EXPECT_EQ(game.genre, "Puzzle");
    EXPECT_EQ(game.version, "1.4.2");
    EXPECT_DOUBLE_EQ(game.sizeGb, 2.5);
    EXPECT_EQ(game.availability, "live");
    // The install status starts as notInstalled for a live game; only the maintenance and
    // coming-soon availabilities give another starting status, as the Availability cases show.
    EXPECT_EQ(game.status, GameStatus::notInstalled);
    EXPECT_EQ(game.access, "open");
    EXPECT_EQ(game.accent, 0xFF4B3F8Cu);
    EXPECT_EQ(game.blurb, "");
    EXPECT_EQ(game.sessionDelivery, "arg");
    EXPECT_EQ(game.sessionEnvName, "SESSION_TOKEN");
    // Absent members without a default value stay empty optionals, unlike blurb above, which
    // becomes an empty string.
    EXPECT_FALSE(game.players);
    EXPECT_FALSE(game.buildId);
    EXPECT_FALSE(game.redirectUrl);
    EXPECT_FALSE(game.notice);
    EXPECT_FALSE(game.lastPlayed);
    EXPECT_FALSE(game.art);
    EXPECT_TRUE(game.news.empty());
    EXPECT_TRUE(game.missions.empty());
    EXPECT_FALSE(game.leaderboard);
}

TEST(CatalogueParse, NullOptionalMembersTakeTheirDefaults)
{
    Json game = minimalGame();
    // A null counts as absent for each of these, including members such as thumb, tags and specs
    // that are checked but not kept. A null availability is covered by the Availability cases.
    for (const char* key : {"players", "access", "accent", "blurb", "sessionDelivery", "sessionEnvName", "buildId",
                            "redirectUrl", "news", "missions", "notice", "lastPlayed", "art", "thumb", "icon", "logo",
                            "wordmark", "leaderboard", "featured", "tags", "specs", "patchNotes", "status"})
        game[key] = nullptr;
    const auto games = parseOne(game);
    ASSERT_TRUE(games);
    EXPECT_EQ(games->front().accent, 0xFF4B3F8Cu);
    EXPECT_EQ(games->front().access, "open");
    EXPECT_EQ(games->front().availability, "live");
    EXPECT_FALSE(games->front().leaderboard);
}

TEST(CatalogueParse, EveryMemberIsKept)
{
    Json game = minimalGame();
    // Each value differs from its default, so a member that was skipped by the parser would show
    // up as the default in the checks below. The second mission leaves out progress and has a null
    // id to cover both fallbacks.
    game.update(Json{
        {"players", 1234},
        {"access", "invite"},
        {"accent", "#102030"},
        {"blurb", "A harbour at night."},
        {"sessionDelivery", "env"},
        {"sessionEnvName", "NH_TOKEN"},
        {"buildId", "ab12"},
        {"redirectUrl", "https://example.org/nh"},
        {"news", Json::array({{{"kind", "patch"}, {"title", "1.4.2 is out"}, {"date", "May 1"}}})},
        {"missions", Json::array({{{"id", 7}, {"title", "Win"}, {"progress", 2}, {"goal", 5}, {"reward", "50 XP"}},
                                  {{"id", nullptr}, {"title", "Play"}, {"goal", 1}, {"reward", "Badge"}}})},
        {"notice", "Servers restart at 04:00"},
        {"lastPlayed", "Yesterday"},
        {"art", "nh_art.png"},
        {"wordmark", "nh_word.svg"},
        {"leaderboard",
         {{"season", "S1"},
          {"metric", "Points"},
          {"you", {{"rank", 9}, {"name", "me"}, {"score", 10}}},
          {"top", Json::array({{{"rank", 1}, {"name", "ace"}, {"score", 99}}, {{"rank", 2}, {"name", "bo"}, {"score", 50}}})}}},
    });
    const auto games = parseOne(game);
    ASSERT_TRUE(games);
    const GameRecord& g = games->front();
    EXPECT_EQ(g.players, 1234);
    EXPECT_EQ(g.access, "invite");
    EXPECT_EQ(g.accent, 0xFF102030u);
    EXPECT_EQ(g.sessionDelivery, "env");
    EXPECT_EQ(g.sessionEnvName, "NH_TOKEN");
    EXPECT_EQ(g.buildId, "ab12");
    EXPECT_EQ(g.redirectUrl, "https://example.org/nh");
    ASSERT_EQ(g.news.size(), 1u);
    EXPECT_EQ(g.news[0].date, "May 1");
    ASSERT_EQ(g.missions.size(), 2u);
    EXPECT_EQ(g.missions[0].id, 7);
    EXPECT_EQ(g.missions[0].progress, 2);
    EXPECT_FALSE(g.missions[1].id);   // null id: no id
    EXPECT_EQ(g.missions[1].progress, 0); // absent progress
    EXPECT_EQ(g.notice, "Servers restart at 04:00");
    EXPECT_EQ(g.art, "nh_art.png");
    EXPECT_EQ(g.wordmark, "nh_word.svg");
    ASSERT_TRUE(g.leaderboard);
    ASSERT_TRUE(g.leaderboard->you);
    EXPECT_EQ(g.leaderboard->you->rank, 9);
    ASSERT_EQ(g.leaderboard->top.size(), 2u);
    EXPECT_EQ(g.leaderboard->top[0].name, "ace"); // service order
    EXPECT_EQ(g.leaderboard->top[1].score, 50);
}

TEST(CatalogueParse, KeepsTheArrayOrder)
{
    // "b" is placed before "a", so a parser that sorted the games or collected them in a map keyed
    // by id would fail here.
    Json second = minimalGame();
    second["id"] = "b";
    Json first = minimalGame();
    first["id"] = "a";
    const auto games = parseCatalogue(dumpCompact(Json::array({second, first})));
    ASSERT_TRUE(games);
    EXPECT_EQ(games->at(0).id, "b");
    EXPECT_EQ(games->at(1).id, "a");
}

TEST(CatalogueParse, EachRequiredMemberMustBePresentWithItsType)
{
    // For required members null is as bad as absence, the opposite of the rule for optional ones.
    // Each round starts from a fresh minimal game, so exactly one member is at fault.
    for (const char* key : {"id", "title", "genre", "version", "sizeGb"}) {
        Json absent = minimalGame();
        absent.erase(key);
        EXPECT_FALSE(parseOne(absent)) << key << " absent";
        Json null = minimalGame();
        null[key] = nullptr;
        EXPECT_FALSE(parseOne(null)) << key << " null";
    }
}

// One wrong type anywhere in one game rejects the whole catalogue, including members
// that are checked but not kept.
TEST(CatalogueParse, OneWrongTypeRejectsTheWholeCatalogue)
{
    // These pieces are valid on their own. A case changes one member through with(), for example
    // progress to "1" while title, goal and reward stay right, so the rejection can only come from
    // that member.
    const Json news = {{"kind", "k"}, {"title", "t"}, {"date", "d"}};
    const Json mission = {{"title", "t"}, {"goal", 1}, {"reward", "r"}};
    const Json entry = {{"rank", 1}, {"name", "n"}, {"score", 1}};
    const Json board = {{"season", "s"}, {"metric", "m"}, {"top", Json::array()}};
    const Json patch = {{"version", "1"}, {"date", "d"}, {"items", Json::array({"x"})}};
    struct Case {
        const char* what;
        Json members;
    };
    // Numbers are not converted: 12.5 is no player count, and 0x4B3F8C is no accent although it
    // would name the default colour. Text of the right type can fail too, as "#GG0000" does. Lists
    // and objects are checked down to their elements, such as one number among the tags.
    const Case cases[] = {
        {"id number", {{"id", 5}}},
        {"sizeGb text", {{"sizeGb", "2.5"}}},
        {"version number", {{"version", 1.4}}},
        {"players real", {{"players", 12.5}}},
        {"players text", {{"players", "12"}}},
        {"access number", {{"access", 1}}},
        {"accent not hex", {{"accent", "#GG0000"}}},
        {"accent number", {{"accent", 0x4B3F8C}}},
        {"blurb bool", {{"blurb", true}}},
        {"buildId number", {{"buildId", 3}}},
        {"availability number", {{"availability", 1}}},
        {"status number", {{"status", 1}}},
        {"news not array", {{"news", news}}},
        {"news element text", {{"news", Json::array({"x"})}}},
        {"news date missing", {{"news", Json::array({Json{{"kind", "k"}, {"title", "t"}}})}}},
        {"mission goal missing", {{"missions", Json::array({Json{{"title", "t"}, {"reward", "r"}}})}}},
        {"mission progress text", {{"missions", Json::array({with(mission, {{"progress", "1"}})})}}},
        {"mission id real", {{"missions", Json::array({with(mission, {{"id", 1.5}})})}}},
        {"icon number", {{"icon", 1}}},
        {"leaderboard array", {{"leaderboard", Json::array()}}},
        {"leaderboard top missing", {{"leaderboard", Json{{"season", "s"}, {"metric", "m"}}}}},
        {"leaderboard top entry text", {{"leaderboard", with(board, {{"top", Json::array({"x"})}})}}},
        {"leaderboard you score text",
         {{"leaderboard", with(board, {{"you", with(entry, {{"score", "1"}})}})}}},
        {"featured text", {{"featured", "yes"}}},
        {"tags hold a number", {{"tags", Json::array({"a", 1})}}},
        {"tags object", {{"tags", Json::object()}}},
        {"specs value missing", {{"specs", Json::array({Json{{"label", "CPU"}}})}}},
        {"specs element text", {{"specs", Json::array({"CPU"})}}},
        {"patchNotes items missing", {{"patchNotes", Json::array({Json{{"version", "1"}, {"date", "d"}}})}}},
        {"patchNotes item number", {{"patchNotes", Json::array({with(patch, {{"items", Json::array({1})}})})}}},
    };
    for (const Case& c : cases) {
        Json bad = minimalGame();
        bad.update(c.members);
        std::string error;
        // The valid game comes first, so a parser that returned the games read before the bad one
        // would fail. A rejection must also leave a reason in error.
        EXPECT_FALSE(parseCatalogue(dumpCompact(Json::array({minimalGame(), bad})), &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(CatalogueParse, UnkeptMembersWithTheRightTypesAreAccepted)
{
    Json game = minimalGame();
    // A member the parser has no rule for, here "unknown", is ignored, so the service can add
    // members without making the catalogue unreadable.
    game.update(Json{{"featured", true},
                     {"tags", Json::array({"co-op", "puzzle"})},
                     {"specs", Json::array({Json{{"label", "CPU"}, {"value", "2 GHz"}}})},
                     {"patchNotes", Json::array({Json{{"version", "1"}, {"date", "d"}, {"items", Json::array({"x"})}}})},
                     {"unknown", Json::object()}});
    EXPECT_TRUE(parseOne(game));
}

TEST(CatalogueParse, IntegerSizeIsTheSameReal)
{
    Json game = minimalGame();
    // JSON keeps 3 as an integer and 2.5 as a real, so the type check for sizeGb has to accept
    // both. The reverse does not hold: players refuses a real.
    game["sizeGb"] = 3;
    const auto games = parseOne(game);
    ASSERT_TRUE(games);
    EXPECT_DOUBLE_EQ(games->front().sizeGb, 3.0);
}

TEST(CatalogueParse, RejectsTextThatIsNotAnArrayOfObjects)
{
    // Covers empty text, top-level values that are not arrays, arrays holding something other than
    // objects, and an array that is never closed.
    for (const char* text : {"", "{}", "\"games\"", "[1]", "[[]]", "[null]", "[{\"id\":\"a\"}"})
        EXPECT_FALSE(parseCatalogue(text)) << text;
    // An empty array is a successful read with no games, which callers can tell from a failed one.
    const auto empty = parseCatalogue("[]");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(Availability, ComesFromAvailabilityOrTheKnownStatuses)
{
    struct Case {
        Json members;
        const char* availability;
        GameStatus status;
    };
    // availability wins whenever it is present and not null. Otherwise status is used, but only
    // for its two known values; "retired" falls back to "live". The number 5 as status passes
    // beside "beta" because it is never looked at, while without an availability it rejects the
    // game.
    const Case cases[] = {
        {Json::object(), "live", GameStatus::notInstalled},
        {{{"status", "maintenance"}}, "maintenance", GameStatus::maintenance},
        {{{"status", "coming-soon"}}, "coming-soon", GameStatus::comingSoon},
        {{{"status", "retired"}}, "live", GameStatus::notInstalled},
        {{{"availability", "maintenance"}}, "maintenance", GameStatus::maintenance},
        {{{"availability", "coming-soon"}, {"status", "maintenance"}}, "coming-soon", GameStatus::comingSoon},
        // An availability the launcher does not know is kept as it stands.
        {{{"availability", "beta"}}, "beta", GameStatus::notInstalled},
        {{{"availability", "beta"}, {"status", 5}}, "beta", GameStatus::notInstalled}, // status is not read
        {{{"availability", nullptr}, {"status", "maintenance"}}, "maintenance", GameStatus::maintenance},
    };
    for (const Case& c : cases) {
        Json game = minimalGame();
        game.update(c.members);
        const auto parsed = parseGameObject(game);
        ASSERT_TRUE(parsed) << c.members.dump();
        EXPECT_EQ(parsed->availability, c.availability) << c.members.dump();
        EXPECT_EQ(parsed->status, c.status) << c.members.dump();
    }
}

TEST(AccentColour, FirstHashBecomesOpaqueAlpha)
{
    struct Case {
        const char* text;
        std::optional<ArgbColour> colour;
    };
    // The first "#" is replaced by "FF", the result must be 1 to 16 hex digits, and the low 32
    // bits are kept. "#4B3F8C" becomes FF4B3F8C; "#" alone becomes FF, which is 0x000000FF.
    // "##123456" fails because its second "#" remains, and the last case fails with 18 digits.
    const Case cases[] = {
        {"#4B3F8C", 0xFF4B3F8Cu},
        {"#4b3f8c", 0xFF4B3F8Cu},
        {"4B3F8C", 0x004B3F8Cu},   // no "#": alpha 0
        {"#FF4B3F8C", 0xFF4B3F8Cu}, // low 32 bits of FFFF4B3F8C
        {"#", 0x000000FFu},
        {"80#102030", 0xFF102030u}, // "80FF102030": the first "#" wherever it is, low 32 bits
        {"", std::nullopt},
        {"#12345G", std::nullopt},
        {"##123456", std::nullopt},
        {" #123456", std::nullopt},
        {"#123456789ABCDEF0", std::nullopt}, // more than 16 digits after the replacement
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseAccentColour(c.text), c.colour) << c.text;
}

TEST(NotificationParse, ReadsMembersAndToleratesAnUnreadableCreationTime)
{
    // A fixed moment, 1800000000 seconds after the epoch, lets the fallback be compared exactly
    // and differs from the creation time parsed below.
    const auto now = std::chrono::system_clock::time_point(std::chrono::hours(500000));
    const auto full = parseNotificationObject(
        Json{{"id", 4}, {"kind", "reward"}, {"title", "Mission done"}, {"createdAt", "2024-05-01T12:00:00Z"}, {"read", true}},
        now);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->id, 4);
    EXPECT_EQ(full->kind, "reward");
    EXPECT_TRUE(full->read);
    EXPECT_EQ(std::chrono::system_clock::to_time_t(full->createdAt), 1714564800);

    const auto defaults = parseNotificationObject(Json{{"id", 5}, {"title", "Hi"}}, now);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->kind, "info");
    EXPECT_FALSE(defaults->read);
    EXPECT_EQ(defaults->createdAt, now);

    // Text that is no date, a number, null and month 13 all yield now instead of a rejection.
    // createdAt is the exception: a wrong type in id still rejects the notification, as checked
    // further down.
    for (const Json& createdAt : {Json("yesterday"), Json(12), Json(nullptr), Json("2024-13-01T00:00:00Z")}) {
        const auto parsed = parseNotificationObject(Json{{"id", 1}, {"title", "t"}, {"createdAt", createdAt}}, now);
        ASSERT_TRUE(parsed) << createdAt.dump();
        EXPECT_EQ(parsed->createdAt, now) << createdAt.dump();
    }

    EXPECT_FALSE(parseNotificationObject(Json{{"title", "t"}}, now));
    EXPECT_FALSE(parseNotificationObject(Json{{"id", 1}}, now));
    EXPECT_FALSE(parseNotificationObject(Json{{"id", "1"}, {"title", "t"}}, now));
    EXPECT_FALSE(parseNotificationObject(Json::array(), now));
}

TEST(IsoDateTime, ReadsOffsetsAndRejectsBadFields)
{
    using std::chrono::system_clock;
    // Reduces the result to whole seconds so it can be compared with a plain number; a failed
    // parse stays an empty optional.
    const auto at = [](const char* text) -> std::optional<std::time_t> {
        const auto moment = parseIsoDateTime(text);
        return moment ? std::optional(system_clock::to_time_t(*moment)) : std::nullopt;
    };
    // All five name the same moment. Offsets are taken off the written time: 14:00 at +02:00 and
    // 10:30 at -01:30 are both 12:00 UTC. The colon in the offset, the "T" and the seconds may
    // each be left out or replaced as shown.
    EXPECT_EQ(at("2024-05-01T12:00:00Z"), 1714564800);
    EXPECT_EQ(at("2024-05-01T14:00:00+02:00"), 1714564800);
    EXPECT_EQ(at("2024-05-01T10:30:00-0130"), 1714564800);
    EXPECT_EQ(at("2024-05-01 12:00:00.999Z"), 1714564800);
    EXPECT_EQ(at("2024-05-01T12:00Z"), 1714564800);
    // The seventh fraction digit is cut, not rounded: .1234567 gives 123456 microseconds, where
    // rounding would give 123457. The remainder drops the whole seconds.
    const auto micros = parseIsoDateTime("2024-05-01T12:00:00.1234567Z");
    ASSERT_TRUE(micros);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::microseconds>(micros->time_since_epoch()).count() % 1000000,
              123456);
    // Fields must be real calendar values, so 30 February and hour 24 fail, and so do leftover
    // text, a point without digits and a one-digit offset. The years 4048 and 1000 are refused
    // although they are well formed.
    for (const char* bad : {"", "2024-05-01T", "2024-02-30T00:00:00Z", "2024-05-01T24:00:00Z", "2024-05-01T12:00:00Zx",
                            "2024-5-1", "2024-05-01T12:00:00.Z", "2024-05-01T12:00:00+2",
                            "4048-05-01T13:45:10Z", "1000-01-01T00:00:00Z"})
        EXPECT_FALSE(parseIsoDateTime(bad)) << bad;
    // Only success is checked, because the resulting moment depends on the time zone of the
    // machine.
    EXPECT_TRUE(parseIsoDateTime("2024-05-01")); // local midnight
}

} // namespace
} // namespace cvn
