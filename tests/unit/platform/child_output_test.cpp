// Children whose output the launcher reads through a pipe: runProcess (PATH lookup,
// standard output only, exit code) and the spawn beneath it and the game start
// (working folder, a given environment, standard error joined, no inherited
// descriptors).
#include "platform/linux/output_pipe_spawn.h"
#include "platform/process.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cvn::platform {
namespace {

// Everything the child writes to the pipe, once it has ended.
std::string outputUntilExit(const SpawnedChild& child)
{
    std::string output;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(child.output, buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(child.output);
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return output;
}

TEST(ChildOutput, RunProcessReadsStandardOutputAndTheExitCode)
{
    const ProcessResult ran = runProcess("sh", {"-c", "printf out; printf err >&2; exit 3"});
    EXPECT_TRUE(ran.started) << ran.error;
    EXPECT_EQ(ran.exitCode, 3);
    EXPECT_EQ(ran.standardOutput, "out");

    const ProcessResult missing = runProcess("cvn-no-such-program", {});
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.error.empty());
}

TEST(ChildOutput, SpawnTakesTheFolderTheEnvironmentAndNoOtherDescriptor)
{
    test::TempDir folder;
    const int inherited = ::open("/dev/null", O_RDONLY); // without close-on-exec
    ASSERT_GE(inherited, 0);
    const std::string script = "printf '%s|%s|%s|' \"$(pwd -P)\" \"$CVN_PROBE\" \"${HOME:-none}\"; printf err >&2; "
                               "if [ -e /dev/fd/" + std::to_string(inherited) + " ]; then printf kept; else printf closed; fi";
    struct Case {
        bool isolated;
        std::string expected;
    };
    const auto variable = [](const char* name, const char* unset) {
        const char* value = std::getenv(name);
        return std::string(value ? value : unset);
    };
    const Case cases[] = {
        {true, std::filesystem::canonical(folder.path()).string() + "|yes|none|errclosed"},
        // The launcher's own folder and environment; standard error is not read.
        {false, std::filesystem::current_path().string() + "|" + variable("CVN_PROBE", "") + "|" +
                    variable("HOME", "none") + "|kept"},
    };
    for (const Case& c : cases) {
        OutputPipeSpawn request;
        request.program = "/bin/sh";
        request.arguments = {"-c", script};
        if (c.isolated) {
            request.errorsToOutput = true;
            request.workingFolder = folder.path().string();
            request.environment = std::vector<std::string>{"CVN_PROBE=yes", "PATH=/usr/bin:/bin"};
            request.closeOtherDescriptors = true;
        }
        const SpawnedChild child = spawnWithOutputPipe(request);
        ASSERT_GE(child.output, 0) << child.error;
        EXPECT_EQ(outputUntilExit(child), c.expected) << c.isolated;
    }
    ::close(inherited);

    OutputPipeSpawn missing;
    missing.program = (folder / "absent").string();
    const SpawnedChild none = spawnWithOutputPipe(missing);
    EXPECT_EQ(none.output, -1);
    EXPECT_FALSE(none.error.empty());
}

} // namespace
} // namespace cvn::platform
