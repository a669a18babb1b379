#pragma once
// Starting a child whose standard input is /dev/null and whose standard output
// arrives on a pipe the launcher reads (its update helper's answers, a game's log).
// Both ends of the pipe are close-on-exec on the launcher's side, so no other child
// inherits them.

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace cvn::platform {

struct OutputPipeSpawn {
    std::string program;
    std::vector<std::string> arguments;                   // after the program's own name
    bool searchPath = false;                               // look the program up in PATH
    bool errorsToOutput = false;                           // standard error joins the pipe
    std::optional<std::string> workingFolder;              // none: the launcher's own
    std::optional<std::vector<std::string>> environment;   // "NAME=value"; none: the launcher's own
    bool closeOtherDescriptors = false;                    // nothing past standard error reaches the child
};

struct SpawnedChild {
    pid_t pid = 0;
    int output = -1;     // the pipe's read end, the caller's to close; -1 when nothing started
    std::string error;   // why nothing started
};

SpawnedChild spawnWithOutputPipe(const OutputPipeSpawn& request);

} // namespace cvn::platform
