#pragma once
// The journal of a file transferred in blocks: which blocks of the partial file are
// already written. It sits next to the partial file (its path + ".chunks") and is
// rewritten whole, so that a later run continues with the missing blocks only.
//
// A journal counts only when it matches the file being transferred now (same size,
// block size and SHA-256) and its partial file has exactly the file's length; any
// other journal, and any that cannot be read, counts as none: the transfer starts
// over rather than trusting blocks it cannot account for.
//
// Crash safety rests on one order, kept by whoever saves a journal: the partial
// file's data is flushed to the disk before a journal that marks it done is saved
// (saveChunkJournal itself replaces the journal atomically and durably).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvn {

struct ChunkJournal {
    std::int64_t size = 0;
    std::int64_t chunk = 0;
    std::string sha256;
    std::vector<std::int64_t> done; // block indices, ascending, no repeats

    bool operator==(const ChunkJournal&) const = default;
};

// The bytes of the file the journal's done blocks hold (the last block may be short).
std::int64_t doneBytes(const ChunkJournal& journal);

// What the journal must match.
struct JournalKey {
    std::int64_t size = 0;
    std::int64_t chunk = 0;
    std::string sha256;
};

// Reads journal text. None unless it is a JSON object whose "size", "chunk" and
// "sha256" equal key's and whose "done" is a list of integers. Indices that name no
// block of the file are dropped and repeats folded, so the result never credits bytes
// the file does not have.
std::optional<ChunkJournal> parseChunkJournal(std::string_view text, const JournalKey& key);

// The journal's JSON text ("size", "chunk", "sha256", "done").
std::string serialiseChunkJournal(const ChunkJournal& journal);

// The journal file next to a partial file.
std::filesystem::path journalPathFor(const std::filesystem::path& partial);

// Loads the journal of partial; none when it is missing, unreadable or not valid for
// key, or when partial is missing or not exactly key.size bytes long.
std::optional<ChunkJournal> loadChunkJournal(const std::filesystem::path& partial, const JournalKey& key);

// Replaces the journal of partial durably. Raises platform::FileSystemError.
void saveChunkJournal(const std::filesystem::path& partial, const ChunkJournal& journal);

} // namespace cvn
