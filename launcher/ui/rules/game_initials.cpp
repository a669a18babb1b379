/*
 * Builds a tile's letters from the first characters of up to two whitespace-separated words; an
 * empty title gives an empty string.
 */
#include "ui/rules/game_initials.h"

#include <cctype>
#include <sstream>

namespace cvn {

std::string gameInitials(const std::string& title)
{
    std::istringstream words(title);
    std::string word;
    std::string initials;
    for (int taken = 0; taken < 2 && words >> word; ++taken) {
        const unsigned char first = static_cast<unsigned char>(word[0]);
        if (first < 0x80) {
            initials.push_back(static_cast<char>(std::toupper(first)));
            continue;
        }
        // Takes the whole UTF-8 character: continuation bytes have the form 10xxxxxx, so C3 A9 is
        // copied as two bytes, not cut in half.
        std::size_t length = 1;
        while (length < word.size() && (static_cast<unsigned char>(word[length]) & 0xC0) == 0x80)
            ++length;
        initials.append(word, 0, length);
    }
    return initials;
}

} // namespace cvn
