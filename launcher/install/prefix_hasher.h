#pragma once
// Hashes a file while it is being written, so that the check after a transfer reads
// back only what was not seen in order. Bytes written where the hashed prefix ends
// extend it (a whole-file stream: all of them; blocks: those that arrive in file
// order); bytes written anywhere else are left for the final read. A write into the
// hashed prefix (a block fetched again after a failed request) throws the prefix away:
// the hash must describe what is on the disk, not what passed by first.
//
// The hasher lives on the transfer thread; finish() is blocking and is handed, hasher
// and all, to a worker.

#include "net/sha256_stream.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cvn {

class PrefixHasher {
public:
    // Bytes that were just written at offset (after the write succeeded).
    void written(std::int64_t offset, std::string_view bytes);
    // Starts over from an empty prefix (the file was truncated or deleted).
    void reset();
    // Length of the prefix hashed so far.
    std::int64_t hashedBytes() const { return m_hashed; }

    // Hashes the file's bytes from the end of the hashed prefix up to upTo (a partial
    // file continued from an earlier run, before new bytes are appended). Answers
    // false, and starts over, when they cannot all be read.
    bool extendFromFile(const std::filesystem::path& file, std::int64_t upTo);

    // Reads the file from the end of the hashed prefix to its end and answers the
    // SHA-256 (lower-case hex) of the whole file; none when it cannot be read or is
    // shorter than the hashed prefix. Ends the hasher. Blocking, unless the prefix
    // is the whole file (covers()): then it only asks for the file's length.
    std::optional<std::string> finish(const std::filesystem::path& file);
    // True when the hashed prefix is length bytes long: finish() reads nothing.
    bool covers(std::int64_t length) const { return m_hashed == length; }

private:
    Sha256Stream m_stream;
    std::int64_t m_hashed = 0;
};

} // namespace cvn
