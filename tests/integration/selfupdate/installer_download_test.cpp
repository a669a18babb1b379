// Downloading the installer: streamed into the private update folder with progress,
// and every failure's text, after which no file is left behind.
#include "selfupdate/update_error.h"
#include "selfupdate_fixture.h"

#include <fstream>
#include <sstream>

namespace cvn::test {
namespace {

// 300,000 filler bytes plus the 7 of "the end" make 300,007, the total that the "stopped at"
// message below spells out. Changing this text means changing that message too.
const std::string kInstallerBytes = std::string(300'000, 'i') + "the end";

std::string contentOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

class InstallerDownloadTest : public SelfUpdateTest {
protected:
    std::filesystem::path installerPath() const { return updateFolder() / "HalvoraGames-Setup-1.1.0.run"; }

    // Returns the UpdateError's text, or a prefixed text for another kind of failure, so that a
    // wrong exception type fails the caller's comparison and still shows its cause. The checks are
    // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    std::string failureOf(const InstallerInfo& installer)
    {
        auto outcome = runTask(updater->downloadInstaller(installer, "1.1.0", {}));
        EXPECT_TRUE(outcome.done);
        EXPECT_FALSE(outcome.value);
        const auto error = outcome.errorAs<UpdateError>();
        return error ? error->what() : "not an UpdateError: " + outcome.errorText();
    }
};

TEST_F(InstallerDownloadTest, WritesTheVerifiedFileAndReportsProgress)
{
    const InstallerInfo installer = serveInstaller("/setup.exe", kInstallerBytes);
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    auto outcome = runTask(updater->downloadInstaller(
        installer, "1.1.0", [&](std::int64_t received, std::int64_t total) { reports.emplace_back(received, total); }));
    ASSERT_TRUE(outcome.value) << outcome.errorText();
    EXPECT_EQ(outcome.value->file(), installerPath());
    EXPECT_EQ(contentOf(installerPath()), kInstallerBytes);
    ASSERT_FALSE(reports.empty());
    // The final report must have received equal to total, both the published size.
    EXPECT_EQ(reports.back(), std::make_pair(installer.size, installer.size));
    // Strictly rising counts mean that no report repeats or goes back. With a single report the
    // loop has nothing to compare.
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_LT(reports[i - 1].first, reports[i].first);
#ifndef _WIN32
    EXPECT_EQ(std::filesystem::status(updateFolder()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
#endif
}

TEST_F(InstallerDownloadTest, EachFailureHasItsTextAndLeavesNoFile)
{
    struct Case {
        const char* what;
        std::string served;
        std::string published;
        int status;
        std::string message;
    };
    // Each case breaks one thing. One byte more is 300,008 against 300,007; dropping the first
    // byte leaves 300,006; the "x" filler keeps the length, so only the digest differs. The 404
    // body is also too short, yet the status is what must be reported.
    const Case cases[] = {
        {"one byte more", kInstallerBytes + "!", kInstallerBytes, 200, "the download is larger than published"},
        {"one byte less", kInstallerBytes.substr(1), kInstallerBytes, 200,
         "the download stopped at 300006 of 300007 bytes"},
        {"other bytes", std::string(kInstallerBytes.size(), 'x'), kInstallerBytes, 200,
         "the download doesn't match the published file"},
        {"missing", "not here", kInstallerBytes, 404, "server returned 404"},
    };
    for (const Case& c : cases) {
        // Routed directly because serveInstaller answers with status 200, while the last case
        // needs 404.
        server.route("GET", "/setup.exe", CannedResponse{c.status, {}, c.served, "application/octet-stream"});
        const InstallerInfo installer{server.baseUrl() + "/setup.exe", sha256HexOf(c.published),
                                      static_cast<std::int64_t>(c.published.size())};
        EXPECT_EQ(failureOf(installer), c.message) << c.what;
        // The cases share one target path, so this is checked in every pass, before the next
        // download could replace a leftover.
        EXPECT_FALSE(std::filesystem::exists(installerPath())) << c.what;
    }
}

TEST_F(InstallerDownloadTest, AServerThatStallsBeforeTheHeadFailsAfterItsLimit)
{
    const InstallerInfo installer = serveInstaller("/setup.exe", kInstallerBytes);
    server.stallBeforeHead("GET", "/setup.exe");
    auto outcome = startTask(updater->downloadInstaller(installer, "1.1.0", {}));
    // The clock stands still until the server has seen the request, so the waiting time is counted
    // from a download that is under way.
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount("/setup.exe") == 1; }));
    manual.advance(29s);
    pumpEvents();
    EXPECT_FALSE(outcome->done);
    // Together the two steps make 40 s, so the test places the limit above 29 s and no later than
    // 40 s, without fixing the exact second.
    manual.advance(11s);
    ASSERT_TRUE(pumpUntil([&] { return outcome->done; }));
    server.release();
    ASSERT_TRUE(outcome->errorAs<UpdateError>());
    EXPECT_STREQ(outcome->errorAs<UpdateError>()->what(), "the connection stalled");
}

TEST_F(InstallerDownloadTest, ABodyThatStandsStillFailsAsStalledAndIsDeleted)
{
    const InstallerInfo installer{server.baseUrl() + "/setup.exe", sha256HexOf(kInstallerBytes),
                                  static_cast<std::int64_t>(kInstallerBytes.size())};
    server.stallMidBody("GET", "/setup.exe", CannedResponse{200, {}, kInstallerBytes, "application/octet-stream"},
                        1000);
    // Declared before the task because the callback writes to it by reference for as long as the
    // download runs.
    std::int64_t received = 0;
    auto outcome = startTask(
        updater->downloadInstaller(installer, "1.1.0", [&](std::int64_t count, std::int64_t) { received = count; }));
    // Waiting for all 1000 bytes ensures that the last progress came before the clock moves, so
    // the silence is measured from there.
    ASSERT_TRUE(pumpUntil([&] { return received == 1000; }));
    manual.advance(29s);
    pumpEvents();
    EXPECT_FALSE(outcome->done);
    // This reaches 30 s in total, a tighter bound than in the test above: still running at 29 s,
    // failed at 30 s.
    manual.advance(1s);
    ASSERT_TRUE(pumpUntil([&] { return outcome->done; }));
    server.release();
    ASSERT_TRUE(outcome->errorAs<UpdateError>()) << outcome->errorText();
    EXPECT_STREQ(outcome->errorAs<UpdateError>()->what(), "the connection stalled");
    // The 1000 bytes that did arrive must not remain as a partial installer.
    EXPECT_FALSE(std::filesystem::exists(installerPath()));
}

TEST_F(InstallerDownloadTest, AnUnreachableHostIsADownloadFailure)
{
    // The connection itself is meant to fail, so the digest and the size of 1 only fill the fields
    // and are not compared with a download.
    const InstallerInfo installer{"https://127.0.0.1:1/setup.exe", sha256HexOf("x"), 1};
    const std::string message = failureOf(installer);
    // rfind with position 0 tests for a prefix. Only the frame of the message is pinned; the
    // reason between the parentheses is left open.
    EXPECT_EQ(message.rfind("download failed (", 0), 0u) << message;
    EXPECT_EQ(message.back(), ')');
}

} // namespace
} // namespace cvn::test
