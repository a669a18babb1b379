// The public calls: the catalogue in the form the launcher's records read, moving
// player counts, the sealing key, launcher-update offers and their signatures.
#include <sstream>

#include "service/admin.h"
#include "service_fixture.h"

namespace cvn::test {
namespace {

// Adds a way to run admin commands against the data folder the running service is using, so a test
// can change the catalogue or the offer and then read the result through the public calls.
class PublicEndpointsTest : public ServiceTest {
protected:
    // Hides the fixture's method of the same name: standard input is always empty and only the
    // error stream is handed back, so a test can tell that a refusal explained itself apart from
    // any ordinary output.
    int admin(std::vector<std::string> arguments, std::string* errors = nullptr)
    {
        // The folder goes in front of the command, so {"withdraw-launcher"} runs as --data, the
        // folder, withdraw-launcher.
        arguments.insert(arguments.begin(), {"--data", dataDir().string()});
        std::istringstream in;
        std::ostringstream out, err;
        const int code = service::runAdmin(arguments, in, out, err, clock);
        if (errors)
            *errors = err.str();
        return code;
    }
};

// Asks contains first because operator[] on a const object must not be given a missing key; the
// helpers below keep the same order.
bool isText(const Json& object, const char* key) { return object.contains(key) && object[key].is_string(); }
// Goes by how the number is stored: 3 passes, 3.0 is a floating-point value and does not.
bool isWhole(const Json& object, const char* key) { return object.contains(key) && object[key].is_number_integer(); }
// Absent, null and text all pass; a number, a list or an object does not.
bool textOrNullIfPresent(const Json& object, const char* key)
{
    return !object.contains(key) || object[key].is_string() || object[key].is_null();
}

// The type rules the launcher applies to one game; an empty answer means it reads.
std::string problemsOf(const Json& game)
{
    std::string problems;
    // Collects instead of stopping at the first fault, so one answer names them all, such as
    // "title; sizeGb; ".
    const auto need = [&](bool ok, const std::string& what) {
        if (!ok)
            problems += what + "; ";
    };
    for (const char* key : {"id", "title", "genre", "version"})
        need(isText(game, key), key);
    // Unlike the whole-number members, the size may have a fraction.
    need(game.contains("sizeGb") && game["sizeGb"].is_number(), "sizeGb");
    for (const char* key : {"availability", "access", "accent", "blurb", "notice", "buildId", "redirectUrl",
                            "sessionDelivery", "sessionEnvName", "lastPlayed"})
        need(textOrNullIfPresent(game, key), key);
    // Null and absent were accepted above, so the format is judged only when there is text.
    if (isText(game, "accent")) {
        const std::string accent = game["accent"];
        // The search starts at index 1 to pass over the '#': "#12ab9F" is accepted, "#12ab9" fails
        // on length and "#12ab9g" on its last character.
        need(accent.size() == 7 && accent[0] == '#' && accent.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos,
             "accent hex");
    }
    need(!game.contains("players") || game["players"].is_null() || game["players"].is_number_integer(), "players");
    // value gives an empty list when the member is absent, so a game without news passes; the
    // missions, top and tags loops rely on the same.
    for (const auto& item : game.value("news", Json::array()))
        need(isText(item, "kind") && isText(item, "title") && isText(item, "date"), "news item");
    // A mission's id may be null, but its title, goal and reward must have their types.
    for (const auto& mission : game.value("missions", Json::array()))
        need((mission["id"].is_null() || mission["id"].is_number_integer()) && isText(mission, "title")
                 && isWhole(mission, "goal") && isText(mission, "reward"),
             "mission");
    if (game.contains("leaderboard") && !game["leaderboard"].is_null()) {
        const Json& board = game["leaderboard"];
        need(isText(board, "season") && isText(board, "metric") && board.contains("top") && board["top"].is_array(),
             "leaderboard");
        for (const auto& entry : board.value("top", Json::array()))
            need(isWhole(entry, "rank") && isText(entry, "name") && isWhole(entry, "score"), "leaderboard entry");
    }
    for (const auto& tag : game.value("tags", Json::array()))
        need(tag.is_string(), "tag");
    return problems;
}

TEST_F(PublicEndpointsTest, TheDemoCatalogueReadsAsTheLauncherExpects)
{
    const HttpResult answer = client().get("/v1/catalogue", {{"cache-control", "no-cache"}});
    ASSERT_EQ(answer.status, 200);
    const Json games = answer.json();
    ASSERT_TRUE(games.is_array());
    // Stops the test here when the count is wrong, because the checks below index games 0 to 3 and
    // depend on their order.
    ASSERT_EQ(games.size(), 4u);
    // Comparing with an empty string, not a bool, makes a failure print the list of problems
    // beside the game's id.
    for (const auto& game : games)
        EXPECT_EQ(problemsOf(game), "") << game["id"];

    EXPECT_EQ(games[0]["id"], "emberfall");
    EXPECT_EQ(games[0]["availability"], "live");
    EXPECT_FALSE(games[0]["news"].empty());
    EXPECT_EQ(games[0]["missions"].size(), 3u);
    EXPECT_EQ(games[0]["leaderboard"]["top"].size(), 5u);
    EXPECT_EQ(games[1]["access"], "invite");
    EXPECT_EQ(games[2]["availability"], "coming-soon");
    EXPECT_EQ(games[3]["availability"], "maintenance");
}

TEST_F(PublicEndpointsTest, OnlineCountsMoveAndFollowAvailability)
{
    const Json before = client().get("/v1/stats").json()["games"];
    EXPECT_GT(before["emberfall"]["online"].get<std::int64_t>(), 0);
    // Null and zero are different answers: this game has no count at all, while iron-circuit has a
    // count of 0, which is also what emberfall gets once it is put in maintenance below.
    EXPECT_TRUE(before["hollow-tide"]["online"].is_null());
    EXPECT_EQ(before["iron-circuit"]["online"], 0);

    // Moves the manual clock by ten minutes without waiting; the count has to differ afterwards.
    clock.advance(std::chrono::seconds(600));
    const Json after = client().get("/v1/stats").json()["games"];
    EXPECT_NE(after["emberfall"]["online"], before["emberfall"]["online"]);

    // The command writes to the store while the service runs, and both public calls must show the
    // change on the next request, without a restart.
    ASSERT_EQ(admin({"set-availability", "--game", "emberfall", "--availability", "maintenance"}), 0);
    EXPECT_EQ(client().get("/v1/stats").json()["games"]["emberfall"]["online"], 0);
    EXPECT_EQ(client().get("/v1/catalogue").json()[0]["availability"], "maintenance");
    // An availability outside the accepted words and an unknown game both end with exit code 1.
    EXPECT_EQ(admin({"set-availability", "--game", "emberfall", "--availability", "closed"}), 1);
    EXPECT_EQ(admin({"set-availability", "--game", "nope", "--availability", "live"}), 1);
}

TEST_F(PublicEndpointsTest, TheSealingKeyIsA32ByteX25519Key)
{
    const HttpResult answer = client().get("/v1/pubkey");
    ASSERT_EQ(answer.status, 200);
    // value_or turns text that is not base64 into an empty string, so a bad key fails as size 0
    // and does not throw.
    EXPECT_EQ(crypto::unbase64(answer.json()["publicKey"]).value_or("").size(), 32u);
    EXPECT_TRUE(answer.headers.contains("date"));
}

TEST_F(PublicEndpointsTest, LauncherOffers)
{
    // Without an offer the service names only its own version; comparing the whole object also
    // proves that no url, notes or installer member is present.
    EXPECT_EQ(client().get("/v1/launcher").json(), Json({{"version", CVN_PROJECT_VERSION}}));

    // 4 + 60 = 64 hex digits, partly in capitals, to show below that the offer carries the digest
    // in lower case.
    const std::string sha = "AB12" + std::string(60, 'c');
    ASSERT_EQ(admin({"offer-launcher", "--version", "1.1.0", "--url", "https://example.com/get", "--mandatory",
                     "--notes", "Faster downloads", "--installer-url", "https://example.com/setup-1.1.0.exe",
                     "--sha256", sha, "--size", "5242880"}),
              0);
    const Json offer = client().get("/v1/launcher").json();
    EXPECT_EQ(offer["version"], "1.1.0");
    EXPECT_EQ(offer["url"], "https://example.com/get");
    EXPECT_EQ(offer["mandatory"], true);
    EXPECT_EQ(offer["notes"], "Faster downloads");
    const Json& installer = offer["installer"];
    // The size travels as text, not as a JSON number, and enters the signed text in the same form.
    EXPECT_EQ(installer["size"], "5242880");
    EXPECT_EQ(installer["sha256"], "ab12" + std::string(60, 'c'));
    // The signature covers five lines in this order: a fixed label, the version, the installer's
    // address, the lower-case digest and the size, with no newline at the end. A verifier must
    // rebuild exactly these bytes.
    const std::string signedText = "cvn-launcher-installer\n1.1.0\nhttps://example.com/setup-1.1.0.exe\n"
        + installer["sha256"].get<std::string>() + "\n5242880";
    EXPECT_TRUE(crypto::verifyEd25519(endpoints.publicKey, signedText, installer["sig"]));
    // One more digit turns the size into 52428800, and the same signature must no longer fit.
    EXPECT_FALSE(crypto::verifyEd25519(endpoints.publicKey, signedText + "0", installer["sig"]));

    // A new offer replaces the former one whole: the address, notes, mandatory flag and installer
    // of 1.1.0 must not carry over. Unset address and notes are null, while the installer member
    // is left out.
    ASSERT_EQ(admin({"offer-launcher", "--version", "1.2.0"}), 0);
    const Json bare = client().get("/v1/launcher").json();
    EXPECT_EQ(bare, Json({{"version", "1.2.0"}, {"url", nullptr}, {"mandatory", false}, {"notes", nullptr}}));

    ASSERT_EQ(admin({"withdraw-launcher"}), 0);
    EXPECT_EQ(client().get("/v1/launcher").json(), Json({{"version", CVN_PROJECT_VERSION}}));
}

TEST_F(PublicEndpointsTest, OffersThatTheLauncherWouldRefuseAreRefusedAtTheSource)
{
    // One refused command line. The code tells two kinds apart: 1 for arguments that were
    // understood but whose values are not acceptable, 2 for a number that cannot be read or an
    // option that is missing.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int code;
    };
    const std::string sha(64, 'a');
    // Each row departs from a good offer in one respect: size "0" is a number but not allowed,
    // hence 1, while "9k" is no number, hence 2.
    const Case cases[] = {
        {"http installer", {"--version", "1.1.0", "--installer-url", "http://example.com/s.exe", "--sha256", sha, "--size", "9"}, 1},
        {"short sha256", {"--version", "1.1.0", "--installer-url", "https://example.com/s.exe", "--sha256", "abc", "--size", "9"}, 1},
        {"zero size", {"--version", "1.1.0", "--installer-url", "https://example.com/s.exe", "--sha256", sha, "--size", "0"}, 1},
        {"size not a number", {"--version", "1.1.0", "--installer-url", "https://example.com/s.exe", "--sha256", sha, "--size", "9k"}, 2},
        {"installer incomplete", {"--version", "1.1.0", "--installer-url", "https://example.com/s.exe"}, 2},
        {"version not dotted numbers", {"--version", "1.x"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"offer-launcher"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::string errors;
        EXPECT_EQ(admin(arguments, &errors), c.code);
        // Whatever the code, the refusal must put a reason on the error stream.
        EXPECT_FALSE(errors.empty());
    }
    // After all the refusals the answer is still the one without an offer, so none of them left
    // anything in the store.
    EXPECT_EQ(client().get("/v1/launcher").json(), Json({{"version", CVN_PROJECT_VERSION}}));
}

} // namespace
} // namespace cvn::test
