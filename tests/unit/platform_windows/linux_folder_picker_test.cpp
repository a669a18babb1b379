/*
 * Checks how pickFolder runs zenity or kdialog and turns the result into a folder, a cancellation
 * or an error. Each test installs small shell scripts under those names in a temporary folder that
 * is the whole of PATH. The scripts print a prepared answer and record their arguments, so a test
 * can compare both the choice returned and the command line used.
 */
#include "platform/folder_picker.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace cvn::platform {
namespace {

class LinuxFolderPicker : public ::testing::Test {
protected:
    // A stand-in for a dialog program: records its arguments, one a line, then
    // prints output and exits with exitCode.
    void installTool(const std::string& name, const std::string& output, int exitCode)
    {
        const std::filesystem::path tool = m_bin / name;
        // The temporary stream closes at the end of this statement, before the script can be run.
        // Each run overwrites the .args file, and the answer is printed without an added newline,
        // so a test supplies its own.
        std::ofstream(tool) << "#!/bin/sh\n"
                            << "printf '%s\\n' \"$@\" > '" << (m_bin / (name + ".args")).string() << "'\n"
                            << "printf '%s' '" << shellQuoted(output) << "'\n"
                            << "exit " << exitCode << "\n";
        std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    }

    // Gives an empty text when the tool never ran, since the file is then missing; a test uses
    // this to show that kdialog was not started.
    std::string argumentsOf(const std::string& name) const
    {
        std::ifstream in(m_bin / (name + ".args"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    // Makes text fit between single quotes in the script by closing the quote, adding an escaped
    // one and reopening: O'Brien becomes O'\''Brien.
    static std::string shellQuoted(const std::string& text)
    {
        std::string out;
        for (char c : text)
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out;
    }

    // Declared first because m_bin and m_path are both initialised from it.
    test::TempDir m_temp;
    std::filesystem::path m_bin = m_temp.path();
    // Only the stand-ins can be found: a real dialog on this machine never opens.
    test::ScopedEnv m_path{"PATH", m_temp.path().string()};
};

TEST_F(LinuxFolderPicker, AnswersTheChosenFolderExactlyAsZenityPrintsIt)
{
    installTool("zenity", "/srv/O'Brien Games \n", 0);
    // Installed with a different answer, so that choosing it over zenity would show.
    installTool("kdialog", "/wrong\n", 0);
    const FolderChoice choice = pickFolder("/start here");
    // Only the final newline is removed; the blank before it belongs to the folder's name.
    EXPECT_EQ(choice.folder, "/srv/O'Brien Games ");
    EXPECT_EQ(choice.error, "");
    // The start folder gains a trailing slash and stays one argument despite its blank.
    EXPECT_EQ(argumentsOf("zenity"), "--file-selection\n--directory\n--filename=/start here/\n");
    EXPECT_EQ(argumentsOf("kdialog"), "");
}

TEST_F(LinuxFolderPicker, CancelledZenityAnswersNoneWithoutError)
{
    // Exit code 1 with no output is a cancelled dialog, which leaves both the folder and the error
    // empty.
    installTool("zenity", "", 1);
    const FolderChoice choice = pickFolder("/start");
    EXPECT_EQ(choice.folder, std::nullopt);
    EXPECT_EQ(choice.error, "");
}

TEST_F(LinuxFolderPicker, UsesKdialogWhenZenityIsMissing)
{
    installTool("kdialog", "/home/player/Games\n", 0);
    const FolderChoice choice = pickFolder("/start here");
    EXPECT_EQ(choice.folder, "/home/player/Games");
    EXPECT_EQ(argumentsOf("kdialog"), "--getexistingdirectory\n/start here\n");
}

TEST_F(LinuxFolderPicker, RelativeStartFolderIsNotPassedOn)
{
    installTool("zenity", "", 1);
    // A start folder that looks like an option must not reach the command line; as it is not an
    // absolute path, --filename is left out altogether.
    pickFolder("--help");
    EXPECT_EQ(argumentsOf("zenity"), "--file-selection\n--directory\n");
}

TEST_F(LinuxFolderPicker, NoDialogProgramAnswersNoneWithTheReason)
{
    // No script is installed, so neither program can be found, and the error has to name both.
    const FolderChoice choice = pickFolder("/start");
    EXPECT_EQ(choice.folder, std::nullopt);
    EXPECT_NE(choice.error.find("zenity"), std::string::npos) << choice.error;
    EXPECT_NE(choice.error.find("kdialog"), std::string::npos) << choice.error;
}

} // namespace
} // namespace cvn::platform
