// The service's side of builds: the signed manifest fetch and its refusals, admin
// publish, demo updates, and the download server (ranges, traversal, throttle), all
// over real TLS against the demo builds.
#include <sstream>

#include <httplib.h>

#include "core/files.h"
#include "hand_made_build.h"
#include "manifest_download.h"
#include "process_runner.h"
#include "service/admin.h"
#include "service/content/byte_range.h"
#include "service/content/publisher_keys.h"
#include "service/content/send_throttle.h"
#include "service_fixture.h"

namespace cvn::test {
namespace {
namespace fs = std::filesystem;
using service::ByteRange;

class BuildsServiceTest : public ServiceTest {
protected:
    // Runs the command in this process on the running service's data. When output is given, it is
    // replaced by standard output followed by the errors, so a test can look for a message without
    // knowing which stream it went to.
    int admin(std::vector<std::string> arguments, std::string* output = nullptr)
    {
        arguments.insert(arguments.begin(), {"--data", dataDir().string()});
        std::istringstream in;
        std::ostringstream out, err;
        const int code = service::runAdmin(arguments, in, out, err, clock);
        if (output)
            *output = out.str() + err.str();
        return code;
    }

    std::string downloadPath(const std::string& rest) const
    {
        return endpoints.downloadBase.substr(endpoints.serviceBase.size()) + "/" + rest;
    }

    // Asks the service anew each time, so the entry shows the catalogue as it is now. A game that
    // is not listed gives null.
    Json catalogueEntry(const std::string& id)
    {
        for (const Json& game : client().get("/v1/catalogue").json())
            if (game["id"] == id)
                return game;
        return nullptr;
    }

    fs::path contentRoot() const { return dataDir() / "content"; }
};

TEST_F(BuildsServiceTest, SignedManifestVerifiesAndEveryFileMatchesByRange)
{
    const TestSession player = signIn("player@example.com");
    const HttpResult answer = call(player, "GET", "/v1/me/games/emberfall/manifest");
    ASSERT_EQ(answer.status, 200) << answer.body;
    const Json manifest = signedManifestOf(answer, endpoints.publicKey);
    ASSERT_TRUE(manifest.is_object()) << answer.body;
    // The catalogue's build id is the hash of the decoded manifest bytes, not of the base64 text
    // that carries them. This ties the public catalogue to the signed manifest.
    EXPECT_EQ(crypto::sha256Hex(crypto::unbase64(answer.json()["manifest"]).value_or("")),
              catalogueEntry("emberfall")["buildId"]);
    EXPECT_EQ(answer.json()["version"], manifest["version"]);
    EXPECT_EQ(manifest["executable"], "cvn-demo-game");

    // The helper returns the paths whose downloaded bytes do not match the manifest, so a failure
    // names the files.
    EXPECT_EQ(filesNotMatching(client(), downloadPath(""), manifest), std::vector<std::string>{});
    const auto& files = manifest["files"];
    // At least one demo file has to be large enough for a block list; without one, the demo builds
    // would not exercise that part.
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const Json& file) { return file.contains("blocks"); }));
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const Json& file) {
        return file["path"] == "settings.ini" && file.value("state", false);
    }));
}

TEST_F(BuildsServiceTest, ManifestRefusals)
{
    ASSERT_EQ(admin({"ban", "--email", "tester@example.com", "--game", "iron-circuit"}), 0);
    const TestSession tester = signIn("tester@example.com");
    const TestSession player = signIn("player@example.com");
    // A game that exists without a build and a game that does not exist both answer 404, and only
    // the error text tells them apart. The rows point to the sessions above, which outlive them.
    const std::vector<std::tuple<const TestSession*, std::string, int, std::string>> cases{
        {&tester, "skyreach", 403, "not_invited"},
        {&tester, "iron-circuit", 403, "banned"},
        {&player, "nope", 404, "unknown game"},
        {&player, "hollow-tide", 404, "no build"},
    };
    for (const auto& [session, game, status, error] : cases) {
        const HttpResult answer = call(*session, "GET", "/v1/me/games/" + game + "/manifest");
        EXPECT_EQ(answer.status, status) << game;
        EXPECT_EQ(answer.json()["error"], error) << game;
    }
    // The player gets the same game that the tester was refused, so the invitation is judged per
    // account.
    EXPECT_EQ(call(player, "GET", "/v1/me/games/skyreach/manifest").status, 200);
    SignedCallOptions wrongToken;
    // Only the token is swapped; the rest of the signed call stays as in the accepted one.
    wrongToken.token = "not-a-token";
    EXPECT_EQ(call(player, "GET", "/v1/me/games/emberfall/manifest", "", wrongToken).status, 401);
}

TEST_F(BuildsServiceTest, AdminPublishRefusesTamperedBuildsAndMovesTheCatalogue)
{
    const fs::path source = dataDir() / "source";
    fs::create_directories(source);
    std::ofstream(source / "game.exe") << "a game";
    // Builds signed with the key in this folder are the ones the service accepts.
    const fs::path keys = dataDir() / "demo-publisher";
    std::string output;
    // Builds into the content folder of the running service. hollow-tide starts without a build,
    // so nothing published earlier can hide a refusal.
    const auto build = [&](const std::string& version, const fs::path& key) {
        const auto made = runProcess(CVN_PUBLISH_BINARY, {"build", "--game", "hollow-tide", "--version", version, "--from",
                                                          source.string(), "--out", contentRoot().string(), "--key",
                                                          key.string()});
        // A fatal assertion returns without a value, which a function with a result does not
        // allow, so this one only records the failure.
        EXPECT_EQ(made.exitCode, 0) << made.output;
        return contentRoot() / "hollow-tide" / version;
    };
    const fs::path good = build("0.2.0", keys);
    const fs::path stranger = dataDir() / "stranger";
    ASSERT_EQ(runProcess(CVN_PUBLISH_BINARY, {"keygen", "--out", stranger.string()}).exitCode, 0);
    const fs::path foreign = build("0.3.0", stranger);
    const fs::path tampered = build("0.4.0", keys);
    // One byte is added after signing. The manifest and its signature still fit together, and only
    // the file's own size and hash give it away.
    std::ofstream(tampered / "files" / "game.exe", std::ios::app) << "!";

    EXPECT_EQ(admin({"publish", "--game", "hollow-tide", "--build", foreign.string()}, &output), 1);
    EXPECT_NE(output.find("does not verify"), std::string::npos) << output;
    EXPECT_EQ(admin({"publish", "--game", "hollow-tide", "--build", tampered.string()}, &output), 1);
    EXPECT_NE(output.find("game.exe"), std::string::npos) << output;
    // The build itself is in order but was made for hollow-tide, so it may not be published under
    // another game.
    EXPECT_EQ(admin({"publish", "--game", "emberfall", "--build", good.string()}, &output), 1);
    // Looked at before the good publish, this shows that none of the three refusals touched the
    // catalogue.
    EXPECT_FALSE(catalogueEntry("hollow-tide").contains("buildId"));

    ASSERT_EQ(admin({"publish", "--game", "hollow-tide", "--build", good.string()}, &output), 0) << output;
    const Json entry = catalogueEntry("hollow-tide");
    EXPECT_EQ(entry["version"], "0.2.0");
    EXPECT_EQ(entry["buildId"], crypto::sha256Hex(readWholeFile(good / "manifest.json").value_or("")));
    // Six bytes would round to 0.00; the catalogue shows 0.01 as its smallest size.
    EXPECT_EQ(entry["sizeGb"], 0.01);
}

TEST_F(BuildsServiceTest, AdminPublishTakesABuildThatLeavesOptionalMembersOut)
{
    // As another publishing tool writes it: no "stateRules", no "removed", no block lists.
    const std::string content = "a game";
    // The total of 6 is the length of "a game" and has to agree with the file's entry.
    const std::string manifest = R"({"slug":"hollow-tide","version":"0.5.0","totalBytes":6,"executable":"bin/game",)"
                                 R"("files":[{"path":"bin/game","size":6,"sha256":")"
                                 + crypto::sha256Hex(content) + R"("}]})";
    const fs::path build = contentRoot() / "hollow-tide" / "0.5.0";
    const service::PKey key = service::readPublisherPrivateKey(dataDir() / "demo-publisher");
    // The text is signed exactly as written above, so member order and spacing are part of what
    // the signature covers.
    writeHandMadeBuild(build, manifest, key.get(), {{"bin/game", content}});

    std::string output;
    ASSERT_EQ(admin({"publish", "--game", "hollow-tide", "--build", build.string()}, &output), 0) << output;
    // The id is the hash of the given bytes. Parsing the manifest and writing it out again could
    // change it.
    EXPECT_EQ(catalogueEntry("hollow-tide")["buildId"], crypto::sha256Hex(manifest));
    const HttpResult answer = call(signIn("player@example.com"), "GET", "/v1/me/games/hollow-tide/manifest");
    const Json handedOut = signedManifestOf(answer, endpoints.publicKey);
    ASSERT_TRUE(handedOut.is_object()) << answer.body;
    EXPECT_EQ(crypto::unbase64(answer.json()["manifest"]).value_or(""), manifest); // the signed bytes, untouched
    EXPECT_EQ(filesNotMatching(client(), downloadPath(""), handedOut), std::vector<std::string>{});
}

TEST_F(BuildsServiceTest, DemoUpdateShiftsThePackAddsAndRemovesFiles)
{
    std::string output;
    const std::string before = catalogueEntry("emberfall")["version"];
    ASSERT_EQ(admin({"demo-update", "emberfall"}, &output), 0) << output;
    const Json entry = catalogueEntry("emberfall");
    ASSERT_NE(entry["version"], before);
    // Read from disk through the version the catalogue now names, which shows that the update both
    // wrote the build and moved the catalogue to it.
    const Json manifest = Json::parse(
        readWholeFile(contentRoot() / "emberfall" / entry["version"].get<std::string>() / "manifest.json").value_or(""));
    EXPECT_EQ(manifest["removed"].size(), 1u);
    // A file with "src" takes its bytes from an earlier build; one without it was stored new.
    int fresh = 0, reused = 0;
    for (const Json& file : manifest["files"])
        (file.contains("src") ? reused : fresh)++;
    EXPECT_EQ(fresh, 2); // the shifted pack and the added file
    EXPECT_GT(reused, 10);
    // hollow-tide has no build here that an update could start from.
    EXPECT_EQ(admin({"demo-update", "hollow-tide"}, &output), 1);
}

TEST(ByteRanges, OneRangeOrARefusal)
{
    using Kind = ByteRange::Kind;
    // Both ends of a range are inclusive. Of 100 bytes, "-10" gives 90 to 99, an end of 500 is cut
    // to 99, and a suffix longer than the file gives all of it, still as a part. A start at or
    // past the end is unsatisfiable, as is any range of an empty file. The 19-digit start would
    // fit in 64 bits but is refused as malformed.
    const std::vector<std::tuple<const char*, std::int64_t, ByteRange>> cases{
        {"", 100, {Kind::whole, 0, 99}},
        {"bytes=0-0", 100, {Kind::part, 0, 0}},
        {"bytes=99-99", 100, {Kind::part, 99, 99}},
        {"bytes=90-", 100, {Kind::part, 90, 99}},
        {"bytes=90-500", 100, {Kind::part, 90, 99}},
        {"Bytes=1-2", 100, {Kind::part, 1, 2}},
        {"bytes=-10", 100, {Kind::part, 90, 99}},
        {"bytes=-500", 100, {Kind::part, 0, 99}},
        {"bytes=100-", 100, {Kind::unsatisfiable}},
        {"bytes=-0", 100, {Kind::unsatisfiable}},
        {"bytes=0-", 0, {Kind::unsatisfiable}},
        {"bytes=5-4", 100, {Kind::malformed}},
        {"bytes=0-1,5-6", 100, {Kind::malformed}},
        {"bytes= 0-1", 100, {Kind::malformed}},
        {"items=0-1", 100, {Kind::malformed}},
        {"bytes=-", 100, {Kind::malformed}},
        {"bytes=1234567890123456789-", 100, {Kind::malformed}},
    };
    for (const auto& [header, size, expected] : cases)
        EXPECT_EQ(service::parseByteRange(header, size), expected) << header;
}

TEST_F(BuildsServiceTest, DownloadServerAnswersRangesAndRefusesPathsOutOfTheTree)
{
    const std::string readme = downloadPath("emberfall/2.3.1/files/readme.txt");
    const HttpResult whole = client().get(readme);
    ASSERT_EQ(whole.status, 200);
    const auto size = std::to_string(whole.body.size());
    const std::vector<std::tuple<std::string, int, std::string>> ranges{
        {"bytes=0-0", 206, "bytes 0-0/" + size},
        {"bytes=" + std::to_string(whole.body.size() - 1) + "-", 206, "bytes " + std::to_string(whole.body.size() - 1) + "-"
                                                                      + std::to_string(whole.body.size() - 1) + "/" + size},
        {"bytes=" + size + "-", 416, "bytes */" + size},
        {"bytes=3-1", 416, ""}, // refused by the HTTP layer already, without a size
        {"bytes=-4", 206, "bytes " + std::to_string(whole.body.size() - 4) + "-" + std::to_string(whole.body.size() - 1)
                              + "/" + size},
    };
    for (const auto& [range, status, contentRange] : ranges) {
        const HttpResult answer = client().get(readme, {{"Range", range}});
        EXPECT_EQ(answer.status, status) << range;
        // A missing header is compared as an empty text, which is what the refused 3-1 row
        // expects.
        EXPECT_EQ(answer.headers.count("content-range") ? answer.headers.at("content-range") : "", contentRange) << range;
    }
    // The header could be right over the wrong bytes, so the body is compared once too.
    EXPECT_EQ(client().get(readme, {{"Range", "bytes=-4"}}).body, whole.body.substr(whole.body.size() - 4));

    httplib::SSLClient head("127.0.0.1", endpoints.port);
    head.set_ca_cert_path(endpoints.caFile.c_str());
    const auto headed = head.Head(readme.c_str());
    ASSERT_TRUE(headed);
    EXPECT_EQ(headed->status, 200);
    // A HEAD answer gives the full size without sending any of the file.
    EXPECT_EQ(headed->get_header_value("Content-Length"), size);
    EXPECT_TRUE(headed->body.empty());

    // The secret lies beside the content folder, so a path that gets out of the content folder
    // would reach it or service.json.
    fs::create_directories(dataDir() / "secret");
    std::ofstream(dataDir() / "secret" / "key.txt") << "secret";
    // Two links are placed in the tree: this one leads out of it and the next one stays inside.
    fs::create_symlink(dataDir() / "secret" / "key.txt", contentRoot() / "outside.txt");
    fs::create_symlink(contentRoot() / "emberfall" / "2.3.1" / "files" / "readme.txt", contentRoot() / "inside.txt");
    const std::string prefix = downloadPath("");
    // The paths try parent folders plain and encoded, encoded separators, doubled slashes, a link
    // that leads out, a folder, and a name that does not exist. All get the same 404, so the
    // answer does not tell a forbidden path from a missing one.
    for (const std::string& path : {prefix + "../service.json", prefix + "%2e%2e/service.json",
                                    prefix + "emberfall%2F2.3.1/files/readme.txt", prefix + "emberfall%5c2.3.1",
                                    prefix + "/etc/passwd", prefix + "emberfall//2.3.1/files/readme.txt",
                                    prefix + "outside.txt", prefix + "emberfall/2.3.1/files", prefix + "nothing"})
        EXPECT_EQ(client().get(path).status, 404) << path;
    // A link that stays inside is served, so outside.txt was refused for where it leads and not
    // for being a link.
    EXPECT_EQ(client().get(prefix + "inside.txt").body, whole.body);
}

TEST(SendThrottle, KeepsTheTotalRateWithOneSecondOfBurst)
{
    service::SendThrottle throttle(1000);
    // The throttle is handed the time with each call, so the test moves it freely and never
    // sleeps.
    const auto t0 = service::SendThrottle::Clock::time_point{} + std::chrono::hours(1);
    // A new throttle has its whole second of burst, 1000 units, and this call uses all of it
    // without a wait.
    EXPECT_EQ(throttle.reserve(1000, t0), std::chrono::nanoseconds(0));
    // Nothing is left, and 500 units at 1000 a second take half a second.
    EXPECT_EQ(throttle.reserve(500, t0), std::chrono::milliseconds(500));
    EXPECT_EQ(throttle.reserve(500, t0), std::chrono::milliseconds(1000)); // queued behind the first
    // After a long pause only one second's worth is there at once.
    EXPECT_EQ(throttle.reserve(1000, t0 + std::chrono::seconds(60)), std::chrono::nanoseconds(0));
    // The call before used up the one second's worth, so 250 units wait 250 ms. Had the whole
    // minute been saved up, the wait would be zero.
    EXPECT_EQ(throttle.reserve(250, t0 + std::chrono::seconds(60)), std::chrono::milliseconds(250));
}

} // namespace
} // namespace cvn::test
