/*
 * Builds the English texts for problems met while downloading, as plain functions that keep no
 * state. Most join their parts through cat, start with the path concerned and, where a retry count
 * applies, end with the suffix from attemptSuffix. Numbers and error texts are inserted as the
 * caller gives them, without checks.
 */
#include "install/download_messages.h"

namespace cvn::download_messages {
namespace {

// Takes views, so callers can mix literals with temporaries from std::to_string; those live until
// the full call expression ends, and the text is copied before then. Do not store such a list for
// later use.
std::string cat(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (std::string_view part : parts)
        text += part;
    return text;
}

std::string attemptSuffix(int attempt, int attempts)
{
    return " (attempt " + std::to_string(attempt) + "/" + std::to_string(attempts) + ")";
}

} // namespace

// Both ends are included: 3 and 5 give "blocks 3-5", 7 and 7 give "block 7". The result fits the
// label parameter of the block messages below.
std::string blockLabel(std::int64_t first, std::int64_t last)
{
    if (first == last)
        return "block " + std::to_string(first);
    return "blocks " + std::to_string(first) + "-" + std::to_string(last);
}

std::string integrityFailed(std::string_view path, int attempt, int attempts)
{
    return cat({path, ": integrity check failed", attemptSuffix(attempt, attempts)});
}

// Counts whole downloads rather than attempts, hence no attempt suffix.
std::string integrityFailsEveryPass(std::string_view path, int passes)
{
    return cat({path, ": integrity check failed on ", std::to_string(passes), " downloads in a row"});
}

std::string attemptError(std::string_view path, std::string_view error, int attempt, int attempts)
{
    return cat({path, ": ", error, attemptSuffix(attempt, attempts)});
}

std::string serverStatus(std::string_view path, int status)
{
    return cat({path, ": server returned HTTP ", std::to_string(status)});
}

std::string connectionClosed(std::string_view path, std::int64_t length, std::int64_t size)
{
    return cat({path, ": connection closed at ", std::to_string(length), " of ", std::to_string(size), " bytes"});
}

std::string fileError(std::string_view path, std::string_view error) { return cat({path, ": ", error}); }

std::string rangeIgnored(std::string_view path)
{
    // The dash is written as an escape, so its bytes follow the compiler's execution character
    // set, not the encoding of the source.
    return cat({path, ": the server ignored Range (HTTP 200) \u2014 downloading it as one stream"});
}

std::string blockStatus(std::string_view path, std::string_view label, int status, int attempt, int attempts)
{
    return cat({path, ": ", label, ": server returned HTTP ", std::to_string(status), attemptSuffix(attempt, attempts)});
}

// With count 1000, expected 4096 and attempt 2 of 5, the text after the label reads "got 1000 of
// 4096 bytes (attempt 2/5)".
std::string blockShort(std::string_view path, std::string_view label, std::int64_t count, std::int64_t expected,
                       int attempt, int attempts)
{
    return cat({path, ": ", label, ": got ", std::to_string(count), " of ", std::to_string(expected), " bytes",
                attemptSuffix(attempt, attempts)});
}

std::string blockError(std::string_view path, std::string_view label, std::string_view error, int attempt,
                       int attempts)
{
    return cat({path, ": ", label, ": ", error, attemptSuffix(attempt, attempts)});
}

std::string openInAnotherProgram(std::string_view path)
{
    return cat({path, " is open in another program (is the game running?)"});
}

std::string notEnoughDiskSpace(std::int64_t shortfall, std::string_view drive)
{
    // Tenths of a GB, halves rounded up, in whole numbers so that 1.25 GB reads 1.3.
    const std::int64_t tenths = (shortfall + 50'000'000) / 100'000'000;
    // A GB is 1,000,000,000 bytes here, unlike the binary megabyte of the speed limit. A shortfall
    // of 1,250,000,000 becomes 13 tenths, split into "1" and "3". The split expects a shortfall
    // that is not negative.
    const std::string amount = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
    return cat({"Not enough disk space: ", amount, " more is needed on ", drive});
}

std::string cannotCreateDownloadFolder(std::string_view folder, std::string_view error)
{
    return cat({folder, ": cannot create the download folder: ", error});
}

} // namespace cvn::download_messages
