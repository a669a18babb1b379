/*
 * Builds argument lists for the reg tool and turns the text it prints back into a map. The key
 * path is checked and joined first; the write, delete and query builders then take it as it is,
 * without checking it again. Parsing cuts the output into lines and keeps those that show a name,
 * a string type and data. No state is held between calls.
 */
#include "platform/reg_commands.h"

namespace cvn::platform {
namespace {

constexpr std::string_view kGamesKey = "\\Software\\Corvane Games\\Games\\";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Four blanks at text[at...].
bool fourBlanksAt(std::string_view text, std::size_t at)
{
    if (text.size() < at + 4)
        return false;
    for (std::size_t i = at; i < at + 4; ++i)
        if (!isBlank(text[i]))
            return false;
    return true;
}

// The data after "<4 blanks>REG_SZ<4 blanks>" (or REG_EXPAND_SZ) at text[at...].
std::optional<std::string_view> stringValueAt(std::string_view text, std::size_t at)
{
    if (!fourBlanksAt(text, at))
        return std::nullopt;
    std::string_view rest = text.substr(at + 4);
    for (const std::string_view type : {std::string_view("REG_SZ"), std::string_view("REG_EXPAND_SZ")}) {
        // Four blanks must follow the type as well, so a longer type name that merely begins with
        // REG_SZ is not taken for it.
        if (rest.starts_with(type) && fourBlanksAt(rest, type.size()))
            return rest.substr(type.size() + 4);
    }
    return std::nullopt;
}

void readLine(std::string_view line, std::map<std::string, std::string>& values)
{
    std::size_t start = 0;
    while (start < line.size() && isBlank(line[start]))
        ++start;
    // No indent means the key line or an empty line; an indent that reaches the end means a line
    // of blanks.
    if (start == 0 || start == line.size())
        return;
    // The shortest name after which the type follows, as a lazy match would take it.
    for (std::size_t end = start + 1; end < line.size(); ++end) {
        // For "    Version    REG_SZ    1.2", start is 4 and the match comes at end = 11, which
        // stores "Version" -> "1.2". A repeated name replaces the earlier value.
        if (const auto data = stringValueAt(line, end)) {
            values[std::string(line.substr(start, end - start))] = std::string(trimmed(*data));
            return;
        }
    }
}

} // namespace

std::optional<std::string> gameRegistryKeyPath(std::string_view hive, std::string_view gameId)
{
    if (gameId.empty() || gameId.size() > 255)
        return std::nullopt;
    // Without the cast, bytes of non-ASCII text could be negative where char is signed, and would
    // be refused as control characters.
    for (const char c : gameId)
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return std::nullopt;
    return std::string(hive) + std::string(kGamesKey) + std::string(gameId);
}

std::vector<Command> regWriteCommands(const std::string& keyPath, const std::string& folder,
                                      const std::string& version)
{
    // Each argument is its own element, so a folder with spaces needs no quotes here. /f
    // overwrites without a prompt, and /reg:64 must match in all the builders or they would
    // address different registry views.
    auto add = [&keyPath](const char* name, const std::string& data) {
        return Command{"reg", {"add", keyPath, "/v", name, "/t", "REG_SZ", "/d", data, "/f", "/reg:64"}};
    };
    return {add("InstallPath", folder), add("Version", version)};
}

Command regDeleteCommand(const std::string& keyPath)
{
    return Command{"reg", {"delete", keyPath, "/f", "/reg:64"}};
}

Command regQueryCommand(const std::string& keyPath)
{
    return Command{"reg", {"query", keyPath, "/reg:64"}};
}

std::map<std::string, std::string> parseRegQueryValues(std::string_view output)
{
    std::map<std::string, std::string> values;
    while (!output.empty()) {
        // Without a newline, find gives npos and substr takes the whole rest, so an unterminated
        // last line is still read.
        const auto newline = output.find('\n');
        std::string_view line = output.substr(0, newline);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        readLine(line, values);
        if (newline == std::string_view::npos)
            break;
        output.remove_prefix(newline + 1);
    }
    return values;
}

} // namespace cvn::platform
