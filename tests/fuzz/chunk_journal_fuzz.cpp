// A block journal read from disk: any text gives a journal or none; a journal that
// is read names only blocks the file has, ascending and once each, and survives a
// round trip.
#include "install/chunk_journal.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const cvn::JournalKey key{1000, 64, "00ff"}; // 16 blocks
    const auto journal = cvn::parseChunkJournal(text, key);
    if (!journal)
        return 0;
    for (std::size_t i = 0; i < journal->done.size(); ++i) {
        if (journal->done[i] < 0 || journal->done[i] >= 16 || (i > 0 && journal->done[i] <= journal->done[i - 1]))
            std::abort();
    }
    if (cvn::parseChunkJournal(cvn::serialiseChunkJournal(*journal), key) != journal)
        std::abort();
    return 0;
}
