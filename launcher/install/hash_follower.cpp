#include "install/hash_follower.h"

#include "core/worker_pool.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace cvn {

HashFollower::HashFollower(PrefixHasher& hasher, std::filesystem::path file, std::int64_t stepBytes)
    : m_hasher(hasher), m_file(std::move(file)), m_stepBytes(std::max<std::int64_t>(stepBytes, 1))
{
}

void HashFollower::onDisk(std::int64_t first, std::int64_t end) { m_ranges.add(first, end); }

void HashFollower::written(std::int64_t offset, std::string_view bytes)
{
    if (m_readingBack) {
        if (offset < m_readBackEnd)
            m_overwritten = true;
    } else {
        m_hasher.written(offset, bytes);
    }
    m_ranges.add(offset, offset + static_cast<std::int64_t>(bytes.size()));
    if (!m_readingBack && hasWork())
        wake();
}

void HashFollower::stop()
{
    m_stopped = true;
    wake();
}

void HashFollower::wake()
{
    // The follower only starts a read-back on a worker and waits again, so it
    // returns here at once.
    if (m_waiting)
        std::exchange(m_waiting, {}).resume();
}

QCoro::Task<void> HashFollower::run()
{
    for (;;) {
        WriteAwaiter nextWrite{*this};
        co_await nextWrite;
        if (m_stopped)
            co_return;
        const std::int64_t from = m_hasher.hashedBytes();
        const std::int64_t upTo = std::min(m_ranges.reachFrom(from), from + m_stepBytes);
        m_readingBack = true;
        m_readBackEnd = upTo;
        m_overwritten = false;
        auto hasher = std::make_shared<PrefixHasher>(std::move(m_hasher));
        auto reading = runOnWorker([hasher, file = m_file, upTo] { return hasher->extendFromFile(file, upTo); });
        bool read = false;
        try {
            read = co_await reading;
        } catch (...) {
            // Out of memory or no worker: the hasher comes back anyway, emptied, and
            // the check after the transfer reads the file instead.
            hasher->reset();
        }
        m_hasher = std::move(*hasher);
        m_readingBack = false;
        if (m_overwritten)
            m_hasher.reset();
        if (!read)
            m_gaveUp = true;
    }
}

} // namespace cvn
