#pragma once
// Published test vectors are written in hexadecimal; the functions under test take bytes.

#include <stdexcept>
#include <string>
#include <string_view>

namespace cvn::test {

inline std::string bytesFromHex(std::string_view hex)
{
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        throw std::invalid_argument("not a lower-case hexadecimal digit");
    };
    if (hex.size() % 2 != 0)
        throw std::invalid_argument("odd number of hexadecimal digits");
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        bytes += static_cast<char>(nibble(hex[i]) << 4 | nibble(hex[i + 1]));
    return bytes;
}

} // namespace cvn::test
