#pragma once
// A client record's entries by position (key order) and by path, for the checks that
// visit every entry of a large record and look up every file of a manifest: a look-up
// costs one hash instead of a walk down the record's tree (or, for a path the record
// spells in another letter case, a pass over every entry).

#include "install/client_record.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace cvn {

class RecordIndex {
public:
    using Files = std::map<std::string, ClientFileEntry>;

    // files must outlive the index and keep its entries while the index is used.
    explicit RecordIndex(const Files& files);

    std::size_t size() const { return m_entries.size(); }
    Files::const_iterator at(std::size_t position) const { return m_entries[position]; }

    // The position of the key equal to path. Safe from several threads at once.
    std::optional<std::size_t> findExact(std::string_view path) const;

    // The position of findEntry's answer: the exact key, else the first key (in key
    // order) equal to path when both are lower-cased. The first path without an exact
    // key builds the second table, so this one is for one thread at a time.
    std::optional<std::size_t> find(std::string_view path);

private:
    // Open addressing over positions; the table is at least twice the entry count.
    static constexpr std::uint32_t kEmpty = UINT32_MAX;
    template <typename Hash, typename Equal>
    std::optional<std::size_t> lookUp(const std::vector<std::uint32_t>& table, std::string_view path, Hash hash,
                                      Equal equal) const;
    template <typename Hash, typename Equal>
    void fill(std::vector<std::uint32_t>& table, Hash hash, Equal equal) const;

    std::vector<Files::const_iterator> m_entries;
    std::vector<std::uint32_t> m_exact;
    std::vector<std::uint32_t> m_caseless; // built at the first path without an exact key
};

} // namespace cvn
