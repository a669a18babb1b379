/*
 * Turns a journal into compact JSON text and back, and adds up the bytes its done blocks cover.
 * Parsing lets a journal through only when it matches the caller's key, and leaves its done list
 * sorted and without repeats. The byte count relies on that, since it adds every listed index as
 * it stands.
 */
#include "install/chunk_journal.h"

#include "core/json.h"

#include <algorithm>

namespace cvn {

std::int64_t doneBytes(const ChunkJournal& journal)
{
    std::int64_t bytes = 0;
    // With size 10 and chunk 4, block 2 ends at min(12, 10) and adds 2 bytes rather than 4.
    for (const std::int64_t index : journal.done)
        bytes += std::min((index + 1) * journal.chunk, journal.size) - index * journal.chunk;
    return bytes;
}

std::optional<ChunkJournal> parseChunkJournal(std::string_view text, const JournalKey& key)
{
    const std::optional<Json> document = parseJson(text);
    if (!document || !document->is_object())
        return std::nullopt;
    const Field<std::int64_t> size = integerField(*document, "size");
    const Field<std::int64_t> chunk = integerField(*document, "chunk");
    const Field<std::string> sha256 = textField(*document, "sha256");
    const Field<const Json*> done = arrayField(*document, "done");
    // The key's own bounds are tested here too, so the division below never has a zero divisor.
    if (!size.present() || size.value != key.size || !chunk.present() || chunk.value != key.chunk
        || !sha256.present() || sha256.value != key.sha256 || !done.present() || key.chunk <= 0 || key.size < 0)
        return std::nullopt;

    const std::int64_t blockCount = key.size / key.chunk + (key.size % key.chunk != 0 ? 1 : 0);
    ChunkJournal journal{key.size, key.chunk, key.sha256, {}};
    for (const Json& entry : *done.value) {
        if (!isInteger(entry))
            return std::nullopt;
        const bool unsignedValue = entry.is_number_unsigned();
        if (unsignedValue ? entry.get<std::uint64_t>() < static_cast<std::uint64_t>(blockCount)
                          : (entry.get<std::int64_t>() >= 0 && entry.get<std::int64_t>() < blockCount))
            journal.done.push_back(entry.get<std::int64_t>());
    }
    // std::unique folds only neighbouring repeats, so the sort has to come first: 2, 0, 2 becomes
    // 0, 2.
    std::sort(journal.done.begin(), journal.done.end());
    journal.done.erase(std::unique(journal.done.begin(), journal.done.end()), journal.done.end());
    return journal;
}

std::string serialiseChunkJournal(const ChunkJournal& journal)
{
    Json document = Json::object();
    document["size"] = journal.size;
    document["chunk"] = journal.chunk;
    document["sha256"] = journal.sha256;
    document["done"] = journal.done;
    return dumpCompact(document);
}

} // namespace cvn
