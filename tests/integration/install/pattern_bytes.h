#pragma once
// Deterministic file content for download tests (different for each seed).

#include <cstddef>
#include <string>

namespace cvn::test {

std::string patternBytes(std::size_t size, unsigned seed);

} // namespace cvn::test
