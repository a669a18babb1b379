/*
 * Fills a string from a linear congruential generator, taking each state's top byte; equal
 * arguments give equal bytes.
 */
#include "pattern_bytes.h"

namespace cvn::test {

std::string patternBytes(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

} // namespace cvn::test
