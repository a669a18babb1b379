// The catalogue fetch against a real HTTPS server on loopback: what it asks, what it
// answers, and the one log line of each outcome.
#include "catalogue_fixture.h"

#include "support/task_runner.h"
#include "support/tls_test_server.h"

#include <sstream>

namespace cvn {
namespace {

// The second game carries a status and a fractional size, and the length of this text is expected
// in the log line.
constexpr const char* kTwoGames =
    R"([{"id":"a","title":"Alpha","genre":"Action","version":"1.0","sizeGb":1},)"
    R"({"id":"b","title":"Bravo","genre":"Puzzle","version":"2.0","sizeGb":2.5,"status":"maintenance"}])";

// Listed as the first base below, so the server is already up when CatalogueTest is given its
// address and certificate file.
struct ServerFirst {
    test::TlsTestServer server;
};

class CatalogueFetchTest : public ServerFirst, public test::CatalogueTest {
protected:
    CatalogueFetchTest() : CatalogueTest(server.baseUrl(), server.caFile().string()) {}

    // Runs the fetch to its end. If the task gave no value, the default result comes back, and the
    // tests check games before they use it.
    CatalogueFetch fetch()
    {
        auto outcome = test::runTask(service->fetchCatalogue());
        EXPECT_TRUE(outcome.done);
        EXPECT_FALSE(outcome.error) << "the fetch never raises";
        return outcome.value.value_or(CatalogueFetch{});
    }

    // The catalogue.log lines without their time stamps.
    std::vector<std::string> logMessages() const
    {
        // Cuts each line after its first blank, which ends the time stamp; the blanks inside the
        // message stay. A line without a blank is kept whole, because npos + 1 wraps to 0.
        std::vector<std::string> messages;
        std::istringstream in(logText());
        for (std::string line; std::getline(in, line);)
            messages.push_back(line.substr(line.find(' ') + 1));
        return messages;
    }
};

TEST_F(CatalogueFetchTest, AGoodAnswerGivesTheGamesAndOneLogLine)
{
    server.route("GET", "/v1/catalogue", test::CannedResponse{200, {}, kTwoGames});
    const CatalogueFetch fetched = fetch();
    ASSERT_TRUE(fetched.games);
    ASSERT_EQ(fetched.games->size(), 2u);
    EXPECT_EQ((*fetched.games)[1].status, GameStatus::maintenance);
    EXPECT_TRUE(fetched.error.empty());
    // The clock is manual and nobody moves it here, so the duration is exactly 0 ms.
    EXPECT_EQ(logMessages(), std::vector<std::string>{"200, " + std::to_string(std::string(kTwoGames).size()) +
                                                      " bytes, 2 games (0 ms)"});

    // Exactly one request may arrive, and it must ask for a fresh answer.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("cache-control"), "no-cache");
    for (const char* secret : {"authorization", "x-device-fp", "x-signature", "x-timestamp"})
        EXPECT_FALSE(requests[0].header(secret)) << "the catalogue is public: no " << secret;
}

TEST_F(CatalogueFetchTest, EveryFailureIsAnEmptyListAndOneFailedLine)
{
    struct Case {
        int status;
        const char* body;
        const char* logged; // after "FAILED after 0 ms: "
    };
    // A 304 is a failure like a 500. One game with its size given as text spoils the whole list,
    // and an object in place of the array or a text cut short is just as unreadable.
    const Case cases[] = {
        {500, "{}", "status 500 (<api>/v1/catalogue)"},
        {304, "", "status 304 (<api>/v1/catalogue)"},
        {200, R"([{"id":"a","title":"Alpha","genre":"Action","version":"1.0","sizeGb":"1"}])", "unreadable catalogue"},
        {200, R"({"games":[]})", "unreadable catalogue"},
        {200, "[", "unreadable catalogue"},
    };
    for (const Case& c : cases) {
        // The log is removed before each case, so the single line found later belongs to this
        // fetch.
        std::filesystem::remove(data.path() / "catalogue.log");
        server.route("GET", "/v1/catalogue", test::CannedResponse{c.status, {}, c.body});
        const CatalogueFetch fetched = fetch();
        // A failure still returns a list, though an empty one, and applying an empty list leaves
        // the shown games alone. The reason travels separately in error.
        ASSERT_TRUE(fetched.games) << c.status << c.body;
        EXPECT_TRUE(fetched.games->empty());
        EXPECT_NE(fetched.error.find(c.logged), std::string::npos) << fetched.error;
        const auto messages = logMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].starts_with(std::string("FAILED after 0 ms: ") + c.logged)) << messages[0];
    }
}

TEST_F(CatalogueFetchTest, AnEmptyCatalogueIsASuccessThatLeavesTheListAlone)
{
    controller->games = {test::liveGame("kept", "Kept")};
    // Unlike a failure, this is logged as a success with its 2 bytes, yet applying it must not
    // clear the existing game.
    server.route("GET", "/v1/catalogue", test::CannedResponse{200, {}, "[]"});
    CatalogueFetch fetched = fetch();
    EXPECT_EQ(logMessages(), std::vector<std::string>{"200, 2 bytes, 0 games (0 ms)"});
    service->applyCatalogue(std::move(*fetched.games));
    ASSERT_EQ(controller->games.size(), 1u);
    EXPECT_EQ(controller->games[0].id, "kept");
}

TEST_F(CatalogueFetchTest, AStalledAnswerFailsAfterEightSeconds)
{
    // The server takes the request but holds back its answer, so only the time limit can end the
    // fetch.
    server.stallBeforeHead("GET", "/v1/catalogue");
    auto outcome = test::startTask(service->fetchCatalogue());
    // The clock may move only after the request has reached the server, otherwise the test would
    // not cover a stalled answer.
    ASSERT_TRUE(test::pumpUntil([&] { return server.requestCount("/v1/catalogue") == 1; }));
    test::pumpEvents();
    // At 7999 ms the fetch must still be waiting; one more millisecond reaches the limit of 8000.
    clock.advance(Millis(7999));
    test::pumpEvents();
    EXPECT_FALSE(outcome->done);
    clock.advance(Millis(1));
    ASSERT_TRUE(test::pumpUntil([&] { return outcome->done; }));
    // Lets the held answer go once the outcome is known, so the release cannot be what ended the
    // fetch.
    server.release();
    ASSERT_TRUE(outcome->value && outcome->value->games);
    EXPECT_TRUE(outcome->value->games->empty());
    const auto messages = logMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("FAILED after 8000 ms: ")) << messages[0];
    EXPECT_EQ(messages[0].find("127.0.0.1"), std::string::npos) << "the address is hidden: " << messages[0];
}

// Points the client at a loopback port where no server is expected, so the connection itself
// fails.
class UnreachableCatalogueTest : public test::CatalogueTest {
protected:
    UnreachableCatalogueTest() : CatalogueTest("https://127.0.0.1:1") {}
};

TEST_F(UnreachableCatalogueTest, AConnectionErrorIsLoggedWithoutTheAddress)
{
    auto outcome = test::runTask(service->fetchCatalogue());
    ASSERT_TRUE(outcome.value && outcome.value->games);
    EXPECT_TRUE(outcome.value->games->empty());
    const std::string text = logText();
    // The duration and the reason are left open; only the failed line and the hidden address
    // matter.
    EXPECT_NE(text.find(" FAILED after "), std::string::npos) << text;
    EXPECT_EQ(text.find("127.0.0.1"), std::string::npos) << text;
}

} // namespace
} // namespace cvn
