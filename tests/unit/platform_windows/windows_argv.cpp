/*
 * Splits a command line in one pass with a single index: first the program name, then arguments
 * until the line runs out. The quoted flag decides whether a blank ends a word, and it is reset
 * for each argument. The result has at least one word, since the program is added even when it is
 * empty.
 */
#include "windows_argv.h"

#include <cstddef>

namespace cvn::test {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

std::vector<std::string> splitWindowsCommandLine(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t i = 0;

    std::string program;
    bool quoted = false;
    for (; i < line.size() && (quoted || !isBlank(line[i])); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else
            program += line[i];
    }
    words.push_back(program);

    for (;;) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i == line.size())
            return words;
        std::string word;
        quoted = false;
        while (i < line.size() && (quoted || !isBlank(line[i]))) {
            std::size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\') {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == '"') {
                // Three backslashes before a quote give one backslash and a literal quote; two
                // give one backslash and switch quoting.
                word.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1)
                    word += '"';
                else
                    quoted = !quoted;
                ++i;
            } else {
                word.append(backslashes, '\\');
                // The backslashes may have run up to a blank or the end of the line, so both are
                // tested again before a character is taken.
                if (i < line.size() && (quoted || !isBlank(line[i])))
                    word += line[i++];
            }
        }
        words.push_back(word);
    }
}

} // namespace cvn::test
