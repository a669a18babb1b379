#pragma once
// Symbolic links for the tests of code that must never follow one. Wine's
// CreateSymbolicLinkW answers success and makes nothing, so a test first asks
// whether the link is really there and skips, saying why, when it is not.

#include <filesystem>

namespace cvn::test {

// A symbolic link at link to target (a folder link when folder is set); true when
// the system made it and reports it as a reparse point.
bool makeSymbolicLink(const std::filesystem::path& link, const std::filesystem::path& target, bool folder);

inline constexpr const char* kNoSymbolicLinks =
    "this system makes no symbolic links: CreateSymbolicLinkW answers success and nothing is there "
    "(wine); left to a Windows machine";

} // namespace cvn::test
