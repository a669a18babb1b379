// The block-list reader: any "hashes" text and block size give records without
// reading outside the text; the geometry stays consistent.
#include "install/block_hashes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

// The first four input bytes choose a block size and the rest serves twice, as block records to
// read and as raw bytes to lay out and hash. A broken check aborts, which libFuzzer reports as a
// crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    std::uint32_t blockSize = 0;
    std::memcpy(&blockSize, data, 4);
    const std::string hashes(reinterpret_cast<const char*>(data) + 4, size - 4);
    // The modulo and the added one keep the size within 1 to 65536, never zero: 65535 gives 65536,
    // 65536 gives 1. Trailing bytes that don't fill a whole record are cut off.
    cvn::ManifestBlocks blocks{static_cast<std::int64_t>(blockSize % 65536) + 1,
                               hashes.substr(0, hashes.size() - hashes.size() % cvn::kBlockRecordSize)};
    for (std::int64_t i = 0; i < blocks.blockCount(); ++i) {
        const cvn::BlockRecord record = cvn::blockRecord(blocks, i);
        if (record.strongPrefix.size() != cvn::kStrongPrefixLength)
            std::abort();
    }
    const cvn::BlockLayout layout{blocks.size, static_cast<std::int64_t>(hashes.size())};
    // A block may be shorter than the block size, but never empty or longer.
    for (std::int64_t i = 0; i < layout.count(); ++i)
        if (layout.end(i) <= layout.start(i) || layout.end(i) - layout.start(i) > blocks.size)
            std::abort();
    const auto* bytes = reinterpret_cast<const unsigned char*>(hashes.data());
    if (cvn::strongPrefixOf(bytes, hashes.size()).size() != cvn::kStrongPrefixLength)
        std::abort();
    (void)cvn::rollingHash(bytes, hashes.size());
    return 0;
}
