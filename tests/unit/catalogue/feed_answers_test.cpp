// Reading the feed answers: what each one yields, and that one member of the wrong
// type anywhere makes the whole answer unreadable.
#include "catalogue/feed_answers.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

// The sample mixes full and sparse entries: a ban with a null end, a game ban with an end, and one
// that is an empty object.
constexpr const char* kState = R"({
  "games": {"emberfall": "2026-12-15T00:00:00Z", "unknown": "not a date"},
  "missions": {"7": {"progress": 3, "claimed": false}, "101": {"progress": 5, "claimed": true}},
  "ban": {"reason": "Cheating", "until": null},
  "gameBans": {"iron-circuit": {"reason": "Griefing", "until": "2030-01-01T00:00:00Z"}, "other": {}},
  "invites": ["skyreach"]
})";

TEST(AccountStateAnswerTest, ReadsEveryMember)
{
    std::string error;
    const auto state = parseAccountState(kState, &error);
    ASSERT_TRUE(state) << error;
    EXPECT_EQ(state->lastPlayedAt.at("emberfall"), "2026-12-15T00:00:00Z");
    EXPECT_EQ(state->lastPlayedAt.at("unknown"), "not a date"); // the text is judged when applied
    // JSON object keys are text, so "7" and "101" have to be turned into whole numbers to become
    // the map's keys.
    EXPECT_EQ(state->missionProgress, (std::map<std::int64_t, MissionState>{{7, {3, false}}, {101, {5, true}}}));
    EXPECT_EQ(state->accountBan, (BanState{"Cheating", std::nullopt}));
    EXPECT_EQ(state->gameBans.at("iron-circuit"), (BanState{"Griefing", "2030-01-01T00:00:00Z"}));
    // An empty object is still a ban, with neither reason nor end, so the entry must exist and
    // equal a default BanState.
    EXPECT_EQ(state->gameBans.at("other"), BanState{});
    EXPECT_EQ(state->invites, std::set<std::string>{"skyreach"});
}

TEST(AccountStateAnswerTest, OptionalMembersMayBeAbsentOrNull)
{
    // games and missions are required even when empty; the other three members may be missing or
    // null, with the same result.
    for (const char* text : {R"({"games": {}, "missions": {}})",
                             R"({"games": {}, "missions": {}, "ban": null, "gameBans": null, "invites": null})"}) {
        const auto state = parseAccountState(text);
        ASSERT_TRUE(state) << text;
        EXPECT_FALSE(state->accountBan);
        EXPECT_TRUE(state->gameBans.empty());
        EXPECT_TRUE(state->invites.empty()) << "no invites is an empty set, not an unknown one";
    }
}

TEST(AccountStateAnswerTest, OneWrongTypeRejectsTheAnswer)
{
    // Besides wrong types, this covers missing required members, mission keys that are not plain
    // numbers ("x7", " 7") and text after the closing brace. Null is accepted for ban as a whole
    // but not for one entry of gameBans or missions. The \xff case is an ordinary literal because
    // a raw string would keep the backslash instead of producing the invalid UTF-8 byte.
    const char* cases[] = {
        R"([])",
        R"({"missions": {}})",
        R"({"games": {}})",
        R"({"games": [], "missions": {}})",
        R"({"games": {"a": 5}, "missions": {}})",
        R"({"games": {}, "missions": {"x7": {"progress": 3, "claimed": false}}})",
        R"({"games": {}, "missions": {" 7": {"progress": 3, "claimed": false}}})",
        R"({"games": {}, "missions": {"7": {"progress": 3.5, "claimed": false}}})",
        R"({"games": {}, "missions": {"7": {"progress": "3", "claimed": false}}})",
        R"({"games": {}, "missions": {"7": {"claimed": false}}})",
        R"({"games": {}, "missions": {"7": {"progress": 3, "claimed": "false"}}})",
        R"({"games": {}, "missions": {"7": null}})",
        R"({"games": {}, "missions": {}, "ban": "banned"})",
        R"({"games": {}, "missions": {}, "ban": {"reason": 1}})",
        R"({"games": {}, "missions": {}, "gameBans": {"a": null}})",
        R"({"games": {}, "missions": {}, "gameBans": {"a": {"until": false}}})",
        R"({"games": {}, "missions": {}, "gameBans": []})",
        R"({"games": {}, "missions": {}, "invites": ["a", 1]})",
        R"({"games": {}, "missions": {}, "invites": "a"})",
        "{\"games\": {}, \"missions\": {}, \"invites\": [\"\xff\"]}",
        R"({"games": {}, "missions": {}} trailing)",
    };
    for (const char* text : cases) {
        std::string error;
        EXPECT_FALSE(parseAccountState(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(MissionNumberTest, OnlyDecimalWholeNumbersWithin64Bits)
{
    // Leading zeros do not mean octal: "0012" is 12. The largest 64-bit value is read, and one
    // more is refused instead of wrapping round. The whole text must be used up, so "0x10" and
    // "1e3" fail instead of yielding 0 and 1.
    EXPECT_EQ(parseMissionNumber("7"), 7);
    EXPECT_EQ(parseMissionNumber("-3"), -3);
    EXPECT_EQ(parseMissionNumber("0012"), 12);
    EXPECT_EQ(parseMissionNumber("9223372036854775807"), INT64_MAX);
    for (const char* bad : {"", "-", "+7", "7 ", "0x10", "1e3", "9223372036854775808", "--1"})
        EXPECT_FALSE(parseMissionNumber(bad)) << bad;
}

TEST(NoticesAnswerTest, ReadsMessagesInOrderAndRejectsWrongTypes)
{
    const auto notices =
        parseNotices(R"({"notices": [{"kind": "info", "message": "Hello"}, {"kind": "reward", "message": null},
                                      {"kind": "info"}]})");
    ASSERT_TRUE(notices);
    // A notice whose message is null or absent keeps its place as an empty optional, so the list
    // stays as long as the answer's.
    EXPECT_EQ(*notices, (std::vector<NoticeMessage>{{"Hello"}, {std::nullopt}, {std::nullopt}}));
    EXPECT_TRUE(parseNotices(R"({"notices": []})").value().empty());
    // kind must be present and be text in each notice, although the comparison above looks at the
    // message alone.
    for (const char* bad : {R"({})", R"({"notices": null})", R"({"notices": [{"message": "no kind"}]})",
                            R"({"notices": [{"kind": 1, "message": "x"}]})",
                            R"({"notices": [{"kind": "info", "message": 5}]})", R"({"notices": ["x"]})"})
        EXPECT_FALSE(parseNotices(bad)) << bad;
}

TEST(NotificationsAnswerTest, ReadsEachNotificationAndRejectsTheWholeListForOneBadEntry)
{
    // This lies about 31 days after the first entry's creation time, so a parsed time cannot be
    // confused with the fallback to now.
    const auto now = std::chrono::system_clock::from_time_t(1'800'000'000);
    const auto list = parseNotifications(
        R"({"notifications": [{"id": 2, "kind": "download", "title": "Ready", "createdAt": "2026-12-15T10:00:00Z",
                                "read": true},
                               {"id": 1, "title": "Plain", "createdAt": "yesterday"}]})",
        now);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    // The larger id comes first in the answer and must stay first: the list is not sorted.
    EXPECT_EQ((*list)[0].id, 2);
    EXPECT_EQ((*list)[0].kind, "download");
    EXPECT_TRUE((*list)[0].read);
    EXPECT_EQ((*list)[0].createdAt, std::chrono::system_clock::from_time_t(1'797'328'800));
    EXPECT_EQ((*list)[1].kind, "info");
    EXPECT_FALSE((*list)[1].read);
    EXPECT_EQ((*list)[1].createdAt, now) << "an unreadable time is the moment of reading";
    // In the second text a good entry precedes the bad one, so returning a partial list would
    // fail.
    for (const char* bad : {R"({"notifications": [{"title": "no id"}]})",
                            R"({"notifications": [{"id": 1, "title": "ok"}, {"id": "2", "title": "x"}]})",
                            R"({"notifications": [{"id": 1, "title": "x", "read": "yes"}]})",
                            R"({"notifications": [7]})", R"({"notifications": {}})", R"({})"})
        EXPECT_FALSE(parseNotifications(bad, now)) << bad;
}

TEST(PlayerCountsAnswerTest, TruncatesCountsAndTreatsNullAsZero)
{
    // Counts are cut towards zero: 12.9 gives 12 and -2.5 gives -2, where rounding down would give
    // -3. A null or absent online is 0 and the game stays in the map.
    const auto counts = parsePlayerCounts(
        R"({"games": {"a": {"online": 12.9}, "b": {"online": null}, "c": {}, "d": {"online": 40}, "e": {"online": -2.5}}})");
    ASSERT_TRUE(counts);
    EXPECT_EQ(*counts, (std::map<std::string, std::int64_t>{{"a", 12}, {"b", 0}, {"c", 0}, {"d", 40}, {"e", -2}}));
    // An entry must be an object and online a number. 1e300 is a number but does not fit in 64
    // bits, so it rejects the answer instead of being converted.
    for (const char* bad : {R"({})", R"({"games": null})", R"({"games": []})", R"({"games": {"a": 5}})",
                            R"({"games": {"a": {"online": "5"}}})", R"({"games": {"a": {"online": 1e300}}})",
                            R"([])"})
        EXPECT_FALSE(parsePlayerCounts(bad)) << bad;
}

} // namespace
} // namespace cvn
