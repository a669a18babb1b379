#include "install/block_reuse.h"

#include "install/block_hashes.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace cvn {
namespace {

constexpr std::size_t kFilterBits = std::size_t(1) << 24;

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
    }

    bool empty() const { return m_remaining == 0; }

    bool mayHold(std::uint32_t weak) const
    {
        return (m_filter[(weak & (kFilterBits - 1)) / 64] >> (weak % 64)) & 1;
    }

    // The first unused block with this weak hash whose strong prefix the window has;
    // computes the window's prefix only when a block with this weak hash is left.
    template <typename StrongPrefix>
    std::optional<std::int64_t> take(std::uint32_t weak, const ManifestBlocks& blocks, StrongPrefix&& strongPrefix)
    {
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), weak,
                                   [](const Entry& entry, std::uint32_t key) { return entry.weak < key; });
        std::optional<std::string> prefix;
        for (; it != m_entries.end() && it->weak == weak; ++it) {
            if (it->used)
                continue;
            if (!prefix)
                prefix = strongPrefix();
            if (blockRecord(blocks, it->index).strongPrefix == *prefix) {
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
    std::size_t m_remaining = 0;
};

class Reuse {
public:
    Reuse(std::ifstream& old, std::fstream& partial, const BlockLayout& layout, const ManifestBlocks& blocks)
        : m_old(old), m_partial(partial), m_layout(layout), m_blocks(blocks)
    {
    }

    bool write(std::int64_t index, const unsigned char* bytes, std::size_t count)
    {
        // Found blocks mostly follow each other; a seek would flush the stream's buffer.
        if (m_writeEnd != m_layout.start(index))
            m_partial.seekp(m_layout.start(index));
        m_partial.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
        if (!m_partial)
            return false;
        m_writeEnd = m_layout.start(index) + static_cast<std::int64_t>(count);
        found.insert(index);
        return true;
    }

    void blocksInPlace(std::int64_t oldSize)
    {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(m_layout.blockSize));
        // Blocks follow each other, so the old file is read straight through.
        m_old.seekg(0);
        for (std::int64_t i = 0; i < m_layout.count(); ++i) {
            const std::int64_t end = m_layout.end(i);
            if (end > oldSize)
                return;
            const auto length = static_cast<std::size_t>(end - m_layout.start(i));
            m_old.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
            if (static_cast<std::size_t>(m_old.gcount()) < length)
                return;
            const BlockRecord record = blockRecord(m_blocks, i);
            if (!record.weak || weakHashOf(rollingHash(bytes.data(), length)) != *record.weak)
                continue;
            if (strongPrefixOf(bytes.data(), length) == record.strongPrefix && !write(i, bytes.data(), length))
                return;
        }
    }

    void shiftedBlocks(std::int64_t bufferBlocks)
    {
        Candidates candidates;
        for (std::int64_t i = 0; i < m_layout.count(); ++i) {
            const BlockRecord record = blockRecord(m_blocks, i);
            if (m_layout.isFull(i) && !found.contains(i) && record.weak)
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
                const auto match =
                    candidates.take(weak, m_blocks, [&] { return strongPrefixOf(window, block); });
                if (match) {
                    if (!write(*match, window, block))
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

    std::set<std::int64_t> found;

private:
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
    std::fstream& m_partial;
    const BlockLayout& m_layout;
    const ManifestBlocks& m_blocks;
    std::unique_ptr<unsigned char[]> m_buffer;
    std::size_t m_capacity = 0;
    std::size_t m_fill = 0;
    std::size_t m_window = 0;
    std::int64_t m_writeEnd = -1; // where the next write lands without a seek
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
    if (ec)
        return {};
    // Large stream buffers: the old file is read and found blocks are written in order.
    constexpr std::size_t kStreamBuffer = 1 << 20;
    const auto readBuffer = std::make_unique<char[]>(kStreamBuffer);
    const auto writeBuffer = std::make_unique<char[]>(kStreamBuffer);
    std::ifstream old;
    old.rdbuf()->pubsetbuf(readBuffer.get(), kStreamBuffer);
    old.open(oldFile, std::ios::binary);
    std::fstream partial;
    partial.rdbuf()->pubsetbuf(writeBuffer.get(), kStreamBuffer);
    partial.open(partialFile, std::ios::binary | std::ios::in | std::ios::out);
    if (!old || !partial)
        return {};
    Reuse reuse(old, partial, layout, blocks);
    try {
        reuse.blocksInPlace(oldSize);
        std::int64_t foundBytes = 0;
        bool fullBlockMissing = false;
        for (std::int64_t i = 0; i < layout.count(); ++i) {
            if (reuse.found.contains(i))
                foundBytes += layout.end(i) - layout.start(i);
            else if (layout.isFull(i))
                fullBlockMissing = true;
        }
        if (fullBlockMissing && oldSize >= blocks.size && newSize - foundBytes >= tunables.shiftedSearchMinimum)
            reuse.shiftedBlocks(tunables.bufferBlocks);
    } catch (const std::exception&) {
        // An allocation or stream failure ends the step; what was copied stays copied.
    }
    partial.flush();
    return {reuse.found.begin(), reuse.found.end()};
}

} // namespace cvn
