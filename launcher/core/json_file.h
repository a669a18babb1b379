#pragma once
// Reading a large JSON file without holding its text: the file is read a piece at a
// time and each piece is checked as UTF-8 before the parser sees it.

#include "core/json.h"

#include <filesystem>

namespace cvn {

// As parseJsonStreaming over the file's bytes. Fails also when the file cannot be
// opened ("cannot open the file") or read ("read error").
std::optional<Json> parseJsonFileStreaming(const std::filesystem::path& path, const StreamedMember& streamed,
                                           std::string* error = nullptr, int maxDepth = 64);

} // namespace cvn
