#pragma once
// Deterministic file content for download tests (different for each seed), and the
// one build that the kill test's child process downloads.

#include <cstdint>
#include <string>

namespace cvn::test {

std::string patternBytes(std::size_t size, unsigned seed);

namespace kill_test {
inline constexpr const char* kPath = "big.pak";
inline constexpr std::int64_t kSize = 1 << 20;
inline constexpr std::int64_t kBlockSize = 64 << 10;
inline constexpr unsigned kSeed = 99;
} // namespace kill_test

} // namespace cvn::test
