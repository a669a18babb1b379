#pragma once
// The "reg" command lines for the games' registry entries, and the reading of what
// "reg query" prints. Pure text work, shared by the Windows side and its tests.

#include "platform/autostart.h" // Command

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvn::platform {

// hive + "\Software\Corvane Games\Games\" + gameId. None when the id is empty,
// longer than 255 characters, or holds a backslash or a control character, which
// would make the command address some other key.
std::optional<std::string> gameRegistryKeyPath(std::string_view hive, std::string_view gameId);

// reg add <key> /v InstallPath /t REG_SZ /d <folder> /f /reg:64, then the same for Version.
std::vector<Command> regWriteCommands(const std::string& keyPath, const std::string& folder,
                                      const std::string& version);
// reg delete <key> /f /reg:64
Command regDeleteCommand(const std::string& keyPath);
// reg query <key> /reg:64
Command regQueryCommand(const std::string& keyPath);

// The REG_SZ and REG_EXPAND_SZ values of a "reg query" output, name -> value with
// surrounding blanks removed. A value line is indented, then the name, four blanks,
// the type, four blanks and the data; the key line, blank lines and values of other
// types are skipped.
std::map<std::string, std::string> parseRegQueryValues(std::string_view output);

} // namespace cvn::platform
