/*
 * Keeps written byte ranges as a sorted map of disjoint runs, so one lookup tells how far the data
 * reaches from an offset.
 */
#include "install/written_ranges.h"

#include <algorithm>
#include <iterator>

namespace cvn {

void WrittenRanges::add(std::int64_t first, std::int64_t end)
{
    if (end <= first)
        return;
    // Merge with every range that overlaps or touches first..end.
    auto next = m_ends.upper_bound(first);
    if (next != m_ends.begin()) {
        // Only the nearest earlier range can reach first. With 0..100 and 200..300 stored, adding
        // 100..200 absorbs the earlier one here and the later one in the loop, leaving 0..300.
        const auto before = std::prev(next);
        if (before->second >= first) {
            first = before->first;
            end = std::max(end, before->second);
            next = m_ends.erase(before);
        }
    }
    while (next != m_ends.end() && next->first <= end) {
        end = std::max(end, next->second);
        next = m_ends.erase(next);
    }
    m_ends.emplace_hint(next, first, end);
}

std::int64_t WrittenRanges::reachFrom(std::int64_t offset) const
{
    auto next = m_ends.upper_bound(offset);
    if (next == m_ends.begin())
        return offset;
    const auto holding = std::prev(next);
    return std::max(holding->second, offset);
}

} // namespace cvn
