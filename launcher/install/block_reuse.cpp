#include "install/block_reuse.h"

#include "install/background_block_writer.h"
#include "install/block_hashes.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace cvn {
namespace {

constexpr std::size_t kFilterBits = std::size_t(1) << 24;
constexpr int kBucketShift = 14; // 2^18 buckets by the weak hash's top bits: a match finds its entries at once
constexpr std::size_t kInPlaceReadBytes = std::size_t(1) << 20; // phase 1 reads whole blocks up to this much at once

// The missing full blocks, sorted by (weak hash, index), each used at most once.
class Candidates {
public:
    void add(std::uint32_t weak, std::int64_t index) { m_entries.push_back({weak, index, false}); }

    void seal()
    {
        std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
            return a.weak != b.weak ? a.weak < b.weak : a.index < b.index;
        });
        m_filter.assign(kFilterBits / 64, 0);
        for (const Entry& entry : m_entries)
            m_filter[(entry.weak & (kFilterBits - 1)) / 64] |= std::uint64_t(1) << (entry.weak % 64);
        m_remaining = m_entries.size();
        m_bucketStart.assign((std::size_t(1) << (32 - kBucketShift)) + 1, 0);
        for (const Entry& entry : m_entries)
            ++m_bucketStart[(entry.weak >> kBucketShift) + 1];
        for (std::size_t i = 1; i < m_bucketStart.size(); ++i)
            m_bucketStart[i] += m_bucketStart[i - 1];
    }

    bool empty() const { return m_remaining == 0; }

    bool mayHold(std::uint32_t weak) const
    {
        return (m_filter[(weak & (kFilterBits - 1)) / 64] >> (weak % 64)) & 1;
    }

    // The first unused block with this weak hash whose strong prefix the window has;
    // computes the window's prefix only when a block with this weak hash is left.
    template <typename ComputePrefix>
    std::optional<std::int64_t> take(std::uint32_t weak, const ManifestBlocks& blocks, ComputePrefix&& computePrefix)
    {
        const std::size_t bucket = weak >> kBucketShift;
        const auto bucketEnd = m_entries.begin() + m_bucketStart[bucket + 1];
        auto it = std::lower_bound(m_entries.begin() + m_bucketStart[bucket], bucketEnd, weak,
                                   [](const Entry& entry, std::uint32_t key) { return entry.weak < key; });
        std::optional<StrongPrefix> prefix;
        for (; it != bucketEnd && it->weak == weak; ++it) {
            if (it->used)
                continue;
            if (!prefix)
                prefix = computePrefix();
            if (blockRecord(blocks, it->index).strongPrefix == asText(*prefix)) {
                it->used = true;
                --m_remaining;
                return it->index;
            }
        }
        return std::nullopt;
    }

private:
    struct Entry {
        std::uint32_t weak;
        std::int64_t index;
        bool used;
    };
    std::vector<Entry> m_entries;
    std::vector<std::uint64_t> m_filter;
    std::vector<std::size_t> m_bucketStart; // entries of bucket b: [m_bucketStart[b], m_bucketStart[b + 1])
    std::size_t m_remaining = 0;
};

class Reuse {
public:
    Reuse(std::ifstream& old, BackgroundBlockWriter& writer, const BlockLayout& layout, const ManifestBlocks& blocks)
        : m_old(old), m_writer(writer), m_layout(layout), m_blocks(blocks),
          m_found(static_cast<std::size_t>(layout.count()), false)
    {
    }

    bool isFound(std::int64_t index) const { return m_found[static_cast<std::size_t>(index)]; }

    // Phase 1. False when a read or write failed (the step ends).
    bool blocksInPlace(std::int64_t oldSize)
    {
        // Whole blocks are read many at a time; they follow each other, so the old
        // file is read straight through.
        const auto block = static_cast<std::size_t>(m_layout.blockSize);
        const std::size_t perRead = std::max<std::size_t>(1, kInPlaceReadBytes / block);
        std::vector<unsigned char> bytes(perRead * block);
        const std::int64_t usable = std::min(m_layout.fileSize, oldSize); // blocks ending beyond the old file stop it
        for (std::int64_t first = 0; first < m_layout.count();) {
            std::int64_t last = first; // one past the last block of this read
            while (last < m_layout.count() && last - first < static_cast<std::int64_t>(perRead) &&
                   m_layout.end(last) <= usable)
                ++last;
            if (last == first)
                return true;
            const std::int64_t length = m_layout.end(last - 1) - m_layout.start(first);
            m_old.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
            const std::int64_t got = m_old.gcount();
            for (std::int64_t i = first; i < last; ++i) {
                const std::int64_t start = m_layout.start(i) - m_layout.start(first);
                const std::int64_t end = m_layout.end(i) - m_layout.start(first);
                if (end > got)
                    return !m_old.bad();
                const unsigned char* data = bytes.data() + start;
                const auto count = static_cast<std::size_t>(end - start);
                const BlockRecord record = blockRecord(m_blocks, i);
                if (!record.weak || weakHashOf(rollingHash(data, count)) != *record.weak)
                    continue;
                if (asText(strongPrefixOf(data, count)) == record.strongPrefix && !found(i, data, count))
                    return false;
            }
            first = last;
        }
        return true;
    }

    // Phase 2.
    void shiftedBlocks(std::int64_t bufferBlocks)
    {
        Candidates candidates;
        for (std::int64_t i = 0; i < m_layout.count(); ++i) {
            const BlockRecord record = blockRecord(m_blocks, i);
            if (m_layout.isFull(i) && !isFound(i) && record.weak)
                candidates.add(*record.weak, i);
        }
        candidates.seal();
        m_old.clear();
        m_old.seekg(0);
        const auto block = static_cast<std::size_t>(m_layout.blockSize);
        m_buffer = std::make_unique<unsigned char[]>(block * static_cast<std::size_t>(bufferBlocks));
        m_capacity = block * static_cast<std::size_t>(bufferBlocks);
        const std::uint64_t outFactor = rollingPower(m_layout.blockSize - 1) * kRollingPrime; // T * P
        std::uint64_t hash = 0;
        bool rehash = true;
        while (!candidates.empty()) {
            if (m_fill - m_window < block && (!refill() || m_fill - m_window < block))
                return;
            if (rehash)
                hash = rollingHash(m_buffer.get() + m_window, block);
            rehash = false;
            const std::uint32_t weak = weakHashOf(hash);
            if (candidates.mayHold(weak)) {
                const unsigned char* window = m_buffer.get() + m_window;
                const auto match = candidates.take(weak, m_blocks, [&] { return strongPrefixOf(window, block); });
                if (match) {
                    if (!found(*match, window, block))
                        return;
                    m_window += block;
                    rehash = true;
                    continue;
                }
            }
            // Slide byte by byte until the filter answers yes or the buffer runs out.
            for (;;) {
                if (m_window + block >= m_fill) {
                    if (!refill() || m_window + block >= m_fill)
                        return;
                }
                const unsigned char* base = m_buffer.get();
                std::size_t position = m_window;
                const std::size_t last = m_fill - block; // windows that still have a next byte: < last
                bool hit = false;
                while (position < last) {
                    hash = hash * kRollingPrime - outFactor * base[position] + base[position + block];
                    ++position;
                    if (candidates.mayHold(weakHashOf(hash))) {
                        hit = true;
                        break;
                    }
                }
                m_window = position;
                if (hit)
                    break;
            }
        }
    }

private:
    // Hands a found block to the writer. False once a write has failed.
    bool found(std::int64_t index, const unsigned char* bytes, std::size_t count)
    {
        m_found[static_cast<std::size_t>(index)] = true;
        return m_writer.add(index, bytes, count);
    }

    // Moves the unread bytes to the front and reads until the buffer is full or the
    // file ends. False on a read error.
    bool refill()
    {
        std::memmove(m_buffer.get(), m_buffer.get() + m_window, m_fill - m_window);
        m_fill -= m_window;
        m_window = 0;
        while (m_fill < m_capacity && m_old) {
            m_old.read(reinterpret_cast<char*>(m_buffer.get() + m_fill), static_cast<std::streamsize>(m_capacity - m_fill));
            m_fill += static_cast<std::size_t>(m_old.gcount());
        }
        return !m_old.bad();
    }

    std::ifstream& m_old;
    BackgroundBlockWriter& m_writer;
    const BlockLayout& m_layout;
    const ManifestBlocks& m_blocks;
    std::vector<bool> m_found; // handed to the writer, by index
    std::unique_ptr<unsigned char[]> m_buffer;
    std::size_t m_capacity = 0;
    std::size_t m_fill = 0;
    std::size_t m_window = 0;
};

} // namespace

std::vector<std::int64_t> reuseBlocks(const std::filesystem::path& oldFile, const std::filesystem::path& partialFile,
                                      std::int64_t newSize, const ManifestBlocks& blocks,
                                      const BlockReuseTunables& tunables)
{
    const BlockLayout layout{blocks.size, newSize};
    if (newSize <= 0 || blocks.size <= 0 || layout.count() != blocks.blockCount())
        return {};
    std::error_code ec;
    const auto oldSize = static_cast<std::int64_t>(std::filesystem::file_size(oldFile, ec));
    if (ec || !std::filesystem::is_regular_file(partialFile, ec))
        return {};
    // Unbuffered: every read is large and lands straight in the scan's own buffer.
    std::ifstream old;
    old.rdbuf()->pubsetbuf(nullptr, 0);
    old.open(oldFile, std::ios::binary);
    if (!old)
        return {};
    std::unique_ptr<BackgroundBlockWriter> writer;
    try {
        writer = std::make_unique<BackgroundBlockWriter>(
            platform::WritableFile(partialFile, platform::WritableFile::Opening::existingOnly), layout);
    } catch (const std::exception&) {
        return {}; // the partial file cannot be opened for writing
    }
    try {
        Reuse reuse(old, *writer, layout, blocks);
        if (!reuse.blocksInPlace(oldSize) || !writer->drain())
            return writer->finish();
        std::int64_t foundBytes = 0;
        bool fullBlockMissing = false;
        for (std::int64_t i = 0; i < layout.count(); ++i) {
            if (reuse.isFound(i))
                foundBytes += layout.end(i) - layout.start(i);
            else if (layout.isFull(i))
                fullBlockMissing = true;
        }
        if (fullBlockMissing && oldSize >= blocks.size && newSize - foundBytes >= tunables.shiftedSearchMinimum)
            reuse.shiftedBlocks(tunables.bufferBlocks);
    } catch (const std::exception&) {
        // An allocation failed: the step ends, what was copied stays copied.
    }
    return writer->finish();
}

} // namespace cvn
