// Starting the installer detached: the program runs with its arguments, in its own
// session, with the null device for its standard streams and none of the
// launcher's other descriptors; a program that cannot run is reported.
#include "platform/process.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace cvn::test {
namespace {

#ifndef _WIN32

std::vector<std::string> linesOf(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(DetachedStart, RunsInItsOwnSessionWithNothingOfTheLaunchers)
{
    TempDir dir;
    const auto script = dir / "installer.sh";
    const auto out = dir / "out";
    // Read through command substitutions: $$ stays the shell, whose own descriptors are
    // then the ones it was started with.
    const std::string tmp = (dir / "out.tmp").string();
    std::ofstream(script) << "#!/bin/sh\n"
                             "sid=$(awk '{print $6}' /proc/$$/stat)\n"
                             "f0=$(readlink /proc/$$/fd/0); f1=$(readlink /proc/$$/fd/1); f2=$(readlink /proc/$$/fd/2)\n"
                             "fds=$(ls /proc/$$/fd | tr '\\n' ' ')\n"
                             "printf '%s\\n' \"$1|$2\" $$ \"$sid\" \"$f0\" \"$f1\" \"$f2\" \" $fds\" > '" + tmp + "'\n"
                             "mv '" + tmp + "' '" + out.string() + "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // A descriptor any child would inherit unless the start closes it.
    const int opened = ::open("/dev/zero", O_RDONLY);
    ASSERT_GE(opened, 0);
    const int inheritable = ::dup2(opened, 47);
    ::close(opened);
    ASSERT_EQ(inheritable, 47);

    const platform::DetachedStart started = platform::startDetached(script, {"/LOG=a b.log", ""});
    ::close(inheritable);
    ASSERT_TRUE(started.started) << started.error;
    ASSERT_TRUE(pumpUntil([&] { return std::filesystem::exists(out); }));
    const auto lines = linesOf(out);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "/LOG=a b.log|");
    EXPECT_EQ(lines[2], lines[1]); // the session is its own
    EXPECT_EQ(lines[3], "/dev/null");
    EXPECT_EQ(lines[4], "/dev/null");
    EXPECT_EQ(lines[5], "/dev/null");
    EXPECT_EQ(lines[6].find(" " + std::to_string(inheritable) + " "), std::string::npos) << lines[6];
}

TEST(DetachedStart, AProgramThatCannotRunIsReported)
{
    TempDir dir;
    const auto notAProgram = dir / "setup.exe";
    std::ofstream(notAProgram) << "MZ\x90\x00";
    std::filesystem::permissions(notAProgram, std::filesystem::perms::owner_all);
    for (const auto& program : {notAProgram, dir / "missing"}) {
        const platform::DetachedStart started = platform::startDetached(program, {});
        EXPECT_FALSE(started.started) << program;
        EXPECT_FALSE(started.error.empty()) << program;
    }
}

#endif

} // namespace
} // namespace cvn::test
