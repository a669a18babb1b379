/*
 * Gives each record entry a position in key order and finds positions by path through
 * open-addressing hash tables that hold positions, not keys. The constructor builds the exact
 * table at once; the caseless one waits for the first path that has no exact key. Building and
 * looking up must use the same hash and equality pair, or probes would start at the wrong slot.
 */
#include "install/record_index.h"

#include <bit>
#include <functional>
#include <stdexcept>

namespace cvn {
namespace {

char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::size_t exactHash(std::string_view path)
{
    return std::hash<std::string_view>{}(path);
}

bool exactEqual(std::string_view a, std::string_view b)
{
    return a == b;
}

// FNV-1a over the lower-cased bytes.
std::size_t caselessHash(std::string_view path)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : path) {
        hash ^= static_cast<unsigned char>(lowered(c));
        hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

bool caselessEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowered(a[i]) != lowered(b[i]))
            return false;
    return true;
}

} // namespace

RecordIndex::RecordIndex(const Files& files)
{
    // Positions are stored in 32 bits with kEmpty as the free mark, so no position may reach that
    // value.
    if (files.size() >= kEmpty / 2)
        throw std::length_error("client record: too many entries");
    m_entries.reserve(files.size());
    for (auto it = files.begin(); it != files.end(); ++it)
        m_entries.push_back(it);
    fill(m_exact, exactHash, exactEqual);
}

template <typename Hash, typename Equal>
void RecordIndex::fill(std::vector<std::uint32_t>& table, Hash hash, Equal equal) const
{
    // A power of two lets the mask replace a division: 9 entries give 18, rounded up to 32 slots.
    // At least half the slots stay free, which is what ends every probe; an empty record still
    // gets 16.
    table.assign(std::bit_ceil(std::max<std::size_t>(2 * m_entries.size(), 16)), kEmpty);
    const std::size_t mask = table.size() - 1;
    for (std::uint32_t position = 0; position < m_entries.size(); ++position) {
        const std::string_view key = m_entries[position]->first;
        std::size_t slot = hash(key) & mask;
        // Keys come in key order, so the first of several equal ones is the one kept.
        while (table[slot] != kEmpty && !equal(m_entries[table[slot]]->first, key))
            slot = (slot + 1) & mask;
        if (table[slot] == kEmpty)
            table[slot] = position;
    }
}

template <typename Hash, typename Equal>
std::optional<std::size_t> RecordIndex::lookUp(const std::vector<std::uint32_t>& table, std::string_view path,
                                               Hash hash, Equal equal) const
{
    const std::size_t mask = table.size() - 1;
    for (std::size_t slot = hash(path) & mask; table[slot] != kEmpty; slot = (slot + 1) & mask)
        if (equal(m_entries[table[slot]]->first, path))
            return table[slot];
    return std::nullopt;
}

std::optional<std::size_t> RecordIndex::findExact(std::string_view path) const
{
    return lookUp(m_exact, path, exactHash, exactEqual);
}

std::optional<std::size_t> RecordIndex::find(std::string_view path)
{
    if (const auto exact = findExact(path))
        return exact;
    // A built table has at least 16 slots, so empty means not built yet, even for a record without
    // entries.
    if (m_caseless.empty())
        fill(m_caseless, caselessHash, caselessEqual);
    return lookUp(m_caseless, path, caselessHash, caselessEqual);
}

} // namespace cvn
