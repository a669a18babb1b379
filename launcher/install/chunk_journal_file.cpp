/*
 * Ties the journal's text form to the disk, with loading and saving both deriving the journal's
 * path from that of the partial file.
 */
#include "install/chunk_journal.h"

#include "core/files.h"
#include "platform/file_ops.h"

#include <system_error>

namespace cvn {

std::filesystem::path journalPathFor(const std::filesystem::path& partial)
{
    std::filesystem::path journal = partial;
    journal += ".chunks";
    return journal;
}

std::optional<ChunkJournal> loadChunkJournal(const std::filesystem::path& partial, const JournalKey& key)
{
    std::error_code ec;
    const auto partialLength = std::filesystem::file_size(partial, ec);
    // The length is checked before the journal is read, because done indices say nothing about a
    // partial file that is absent or of another length.
    if (ec || static_cast<std::int64_t>(partialLength) != key.size)
        return std::nullopt;
    const std::optional<std::string> text = readWholeFile(journalPathFor(partial));
    if (!text)
        return std::nullopt;
    return parseChunkJournal(*text, key);
}

void saveChunkJournal(const std::filesystem::path& partial, const ChunkJournal& journal)
{
    platform::replaceFileDurably(journalPathFor(partial), serialiseChunkJournal(journal));
}

} // namespace cvn
