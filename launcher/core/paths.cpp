/*
 * Converts between UTF-8 text and paths, and edits path text byte by byte.
 */
#include "core/paths.h"

#include <algorithm>

namespace cvn {

std::filesystem::path pathFromUtf8(std::string_view utf8)
{
    // The char8_t string makes the path read the bytes as UTF-8; plain char would mean the native
    // encoding, a code page on Windows.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string pathToUtf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string toNativeSeparators(std::string_view text)
{
    std::string out(text);
    std::replace_if(out.begin(), out.end(), [](char c) { return c == '/' || c == '\\'; }, kNativeSeparator);
    return out;
}

std::string joinNative(std::string_view a, std::string_view b)
{
    std::string out(a);
    // An empty a gives b alone, not a path from the root.
    if (!out.empty() && out.back() != '/' && out.back() != '\\')
        out += kNativeSeparator;
    out += b;
    return out;
}

std::string asciiLower(std::string_view text)
{
    std::string out(text);
    // Bytes outside A to Z stay as they are, so multi-byte UTF-8 survives.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace cvn
