#pragma once
// The texts of the problems a download run records. They reach the player's
// warnings and the download log word for word, so each has one builder here.
// attempt/attempts read " (attempt 2/3)" at the end of a message.

#include <cstdint>
#include <string>
#include <string_view>

namespace cvn::download_messages {

// "block 7", or "blocks 7-9" for a request of several blocks.
std::string blockLabel(std::int64_t first, std::int64_t last);

std::string integrityFailed(std::string_view path, int attempt, int attempts);
// The file failed its check in each of `passes` passes in a row.
std::string integrityFailsEveryPass(std::string_view path, int passes);
std::string attemptError(std::string_view path, std::string_view error, int attempt, int attempts);
std::string serverStatus(std::string_view path, int status);
std::string connectionClosed(std::string_view path, std::int64_t length, std::int64_t size);
std::string fileError(std::string_view path, std::string_view error);
std::string rangeIgnored(std::string_view path);
std::string blockStatus(std::string_view path, std::string_view label, int status, int attempt, int attempts);
std::string blockShort(std::string_view path, std::string_view label, std::int64_t count, std::int64_t expected,
                       int attempt, int attempts);
std::string blockError(std::string_view path, std::string_view label, std::string_view error, int attempt,
                       int attempts);
std::string openInAnotherProgram(std::string_view path);
// "Not enough disk space: 1.3 GB more is needed on C:" (shortfall > 0, in units of
// 10^9 bytes with one decimal, halves rounded up).
std::string notEnoughDiskSpace(std::int64_t shortfall, std::string_view drive);
std::string cannotCreateDownloadFolder(std::string_view folder, std::string_view error);

} // namespace cvn::download_messages
