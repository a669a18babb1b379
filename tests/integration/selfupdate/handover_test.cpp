// Handing over to the installer: the record is written first, only a verified file
// is started (detached, with the setup switches), and the launcher then ends. On
// Linux the installer is a tiny shell script that leaves a marker behind.
#include "selfupdate/update_error.h"
#include "selfupdate_fixture.h"

#include <fstream>
#include <sstream>

namespace cvn::test {
namespace {

// A file that cannot be opened reads as an empty string, just like an empty file, so a missing
// file shows up as a failed comparison and not as an exception.
std::string contentOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

#ifndef _WIN32

class HandOverTest : public SelfUpdateTest {
protected:
    // A script that writes its arguments, one a line, and the record it finds.
    std::string installerScript() const
    {
        // The record is copied first and the arguments are renamed into place last, so once "args"
        // exists both files are whole. The shell carries on after a failing cat, so a missing
        // record leaves an empty copy and does not hold back the marker.
        return "#!/bin/sh\n"
               "cat '" + recordFile().string() + "' > '" + (marker.path() / "record").string() + "'\n"
               "printf '%s\\n' \"$@\" > '" + (marker.path() / "args.tmp").string() + "'\n"
               "mv '" + (marker.path() / "args.tmp").string() + "' '" + (marker.path() / "args").string() + "'\n";
    }

    bool installerRan() const { return std::filesystem::exists(marker.path() / "args"); }

    TempDir marker;
};

TEST_F(HandOverTest, UpdateNowRecordsTheAttemptStartsTheVerifiedInstallerAndEnds)
{
    const InstallerInfo installer = serveInstaller("/setup-1.1.0", installerScript());
    offerInstaller("1.1.0", true, installer);
    auto offer = runTask(updater->checkForUpdate());
    ASSERT_TRUE(offer.value && offer.value->installer);

    std::vector<std::optional<double>> shown;
    UpdateScreen screen{[&](std::optional<double> progress) { shown.push_back(progress); }, [] { return true; }};
    // Started without waiting for its end, because the task finishes only after the manual clock
    // moves, which the test does itself below.
    auto update = startTask(updater->updateNow(*offer.value, screen));
    EXPECT_TRUE(updater->updating());
    ASSERT_TRUE(pumpUntil([&] { return installerRan(); }));
    // The timer has to be pending before the clock is advanced. One set afterwards would count its
    // delay from the later time, and the task would not end.
    ASSERT_TRUE(pumpUntil([&] { return manual.pendingTimers() > 0; }));
    EXPECT_EQ(processEnds, 0);
    manual.advance(300ms);
    ASSERT_TRUE(pumpUntil([&] { return update->done; }));
    EXPECT_EQ(processEnds, 1);
    ASSERT_TRUE(update->value);
    EXPECT_EQ(*update->value, std::nullopt); // no error text: the launcher ends

    const std::filesystem::path log = updateFolder() / "setup-1.1.0.log";
    // The script prints one argument a line, so this pins their order as well as their text. The
    // /DIR value is the folder of the fixture's runningExecutable, /opt/halvora/cvn_launcher.
    EXPECT_EQ(contentOf(marker.path() / "args"), "/VERYSILENT\n/SUPPRESSMSGBOXES\n/NORESTART\n/CLOSEAPPLICATIONS\n"
                                                 "/RELAUNCH=1\n/LOG=" + log.string() + "\n/DIR=/opt/halvora\n");
    // The record was on disk before the installer ran.
    const auto record = readSelfUpdateRecord(contentOf(marker.path() / "record"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->from, "1.0.15");
    EXPECT_EQ(record->to, "1.1.0");
    EXPECT_EQ(record->at, kTestNow);
    EXPECT_EQ(record->log, log.string());

    const auto installed = updateFolder() / "HalvoraGames-Setup-1.1.0.run";
    EXPECT_EQ(std::filesystem::status(installed).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // Guards the size() - 2 index below. The last two reports must be a full 1.0 and then an empty
    // value, in that order.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2], 1.0);
    EXPECT_EQ(shown.back(), std::nullopt);
}

TEST_F(HandOverTest, AFileChangedAfterItsDownloadIsNeverStarted)
{
    const InstallerInfo installer = serveInstaller("/setup-1.1.0", installerScript());
    auto downloaded = runTask(updater->downloadInstaller(installer, "1.1.0", {}));
    ASSERT_TRUE(downloaded.value) << downloaded.errorText();
    // The change comes after the download has succeeded, so only a second check inside
    // runInstaller can notice it.
    std::ofstream(downloaded.value->file(), std::ios::app) << "echo tampered\n";

    // runInstaller's task has no value, so ended() gives it one for runTask; an exception still
    // passes through the co_await and lands in the outcome.
    auto run = runTask(ended(updater->runInstaller(*downloaded.value, "1.1.0")));
    ASSERT_TRUE(run.errorAs<UpdateError>()) << run.errorText();
    EXPECT_STREQ(run.errorAs<UpdateError>()->what(), "the download doesn't match the published file");
    pumpEvents();
    EXPECT_FALSE(installerRan());
    EXPECT_FALSE(std::filesystem::exists(recordFile())); // no attempt was made
}

TEST_F(HandOverTest, AFailedUpdateShowsItsTextAndTheLauncherStays)
{
    struct Case {
        const char* what;
        std::string served;
        std::string published;
        std::string text;
    };
    // The first case swaps the last character, "#" for "!", so the sizes agree and only the digest
    // differs. In the second the served bytes are the published ones, so the mismatch text would
    // be wrong and the general text is expected.
    const Case cases[] = {
        {"wrong bytes", installerScript() + "#", installerScript() + "!",
         "Update failed: the download doesn't match the published file."},
        {"not a program", "MZ\x90 not a program", "MZ\x90 not a program", "Update failed. Check your connection."},
    };
    for (const Case& c : cases) {
        const InstallerInfo installer = serveInstaller("/setup-1.1.0", c.served, c.published);
        // Built by hand, so no offer request or signature check takes part and a failure can come
        // only from updateNow.
        UpdateOffer offer;
        offer.status = UpdateStatus::updateAvailable;
        offer.version = "1.1.0";
        offer.installer = installer;
        auto update = runTask(updater->updateNow(offer, UpdateScreen{}));
        ASSERT_TRUE(update.value) << c.what << ": " << update.errorText();
        EXPECT_EQ(*update.value, c.text) << c.what;
        // Both cases share one updater, so a flag left set by the first would carry over into the
        // second.
        EXPECT_FALSE(updater->updating()) << c.what;
    }
    EXPECT_EQ(processEnds, 0);
    EXPECT_FALSE(installerRan());
}

TEST_F(HandOverTest, AScreenThatWentAwayMeanwhileStartsNothing)
{
    const InstallerInfo installer = serveInstaller("/setup-1.1.0", installerScript());
    UpdateOffer offer;
    offer.status = UpdateStatus::updateAvailable;
    offer.version = "1.1.0";
    offer.installer = installer;
    // The second callable answers that the screen is gone. The test asks only that the task ends,
    // not what it answers, and then checks that no record, start or process end followed.
    auto update = runTask(updater->updateNow(offer, UpdateScreen{{}, [] { return false; }}));
    ASSERT_TRUE(update.done);
    EXPECT_FALSE(std::filesystem::exists(recordFile()));
    EXPECT_FALSE(installerRan());
    EXPECT_EQ(processEnds, 0);
}

#endif

} // namespace
} // namespace cvn::test
