#pragma once
// Native path helpers. Texts that the launcher builds with a backslash (Windows
// paths) use the native separator on other systems; UTF-8 is the text encoding of
// every path the launcher stores.

#include <filesystem>
#include <string>
#include <string_view>

class QString;

namespace cvn {

#ifdef _WIN32
inline constexpr char kNativeSeparator = '\\';
#else
inline constexpr char kNativeSeparator = '/';
#endif

// A filesystem path from UTF-8 text, and back.
std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string pathToUtf8(const std::filesystem::path& path);

// Turns every '/' and '\' into the native separator.
std::string toNativeSeparators(std::string_view text);

// a + separator + b, without doubling a separator that a already ends with.
std::string joinNative(std::string_view a, std::string_view b);

// Lower-cased ASCII (paths and manifest names compare lower-cased).
std::string asciiLower(std::string_view text);

} // namespace cvn
