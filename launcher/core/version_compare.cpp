/*
 * Compares versions piece by piece as numbers: pieces splits at the dots, pieceValue reads each
 * part, and the first difference from the left decides.
 */
#include "core/version_compare.h"

#include <charconv>
#include <cstdint>
#include <vector>

namespace cvn {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::int64_t pieceValue(std::string_view piece)
{
    while (!piece.empty() && isBlank(piece.front()))
        piece.remove_prefix(1);
    while (!piece.empty() && isBlank(piece.back()))
        piece.remove_suffix(1);
    // from_chars takes a minus sign but no plus.
    if (!piece.empty() && piece.front() == '+')
        piece.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // Checking end refuses partly numeric pieces: "4-beta" would otherwise count as 4 and here
    // gives 0, as does a number too large for 64 bits.
    if (piece.empty() || error != std::errc() || end != piece.data() + piece.size())
        return 0;
    return value;
}

std::vector<std::int64_t> pieces(std::string_view version)
{
    std::vector<std::int64_t> values;
    for (;;) {
        const auto dot = version.find('.');
        // Without a dot this takes the rest, so an empty text gives {0} and "1." gives {1, 0}.
        values.push_back(pieceValue(version.substr(0, dot)));
        if (dot == std::string_view::npos)
            return values;
        version.remove_prefix(dot + 1);
    }
}

} // namespace

bool isNewerVersion(std::string_view a, std::string_view b)
{
    const auto left = pieces(a);
    const auto right = pieces(b);
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        const std::int64_t l = i < left.size() ? left[i] : 0;
        const std::int64_t r = i < right.size() ? right[i] : 0;
        if (l != r)
            return l > r;
    }
    return false;
}

} // namespace cvn
