#pragma once
// One file of a moved game taken from its old folder: copied into its partial file and
// hashed there, on a worker. A pause or cancel is looked at between the steps of both,
// so that many large copies in flight do not each run to their end first.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace cvn {

struct SourceCopy {
    // Ended by a stop: the partial file holds a part of the copy (or nothing), which
    // the next run copies again or continues like any partial file; never placed
    // without a check.
    bool stopped = false;
    // The copy's SHA-256; none when it could not be made or read (or was stopped).
    std::optional<std::string> digest;
};

// Copies source over partial (making partial's folders) and hashes what was written;
// stopped is asked from this thread before each step.
SourceCopy copyAndHash(const std::filesystem::path& source, const std::filesystem::path& partial,
                       const std::function<bool()>& stopped);

} // namespace cvn
