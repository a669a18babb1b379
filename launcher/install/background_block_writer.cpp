/*
 * Gathers neighbouring blocks into runs and writes them on a thread of its own. add fills the
 * current run without the lock, submitCurrent moves it into a bounded queue, and writeLoop writes
 * queued runs and records their blocks. The two sides share the queue and the spare buffers under
 * m_lock and wake each other through m_changed. After one failed write nothing more is written.
 */
#include "install/background_block_writer.h"

#include <algorithm>
#include <string_view>

namespace cvn {
namespace {

constexpr std::size_t kRunBytes = std::size_t(1) << 20;
constexpr std::size_t kQueuedRuns = 4; // at most this many runs wait: bounded memory

} // namespace

BackgroundBlockWriter::BackgroundBlockWriter(platform::WritableFile file, const BlockLayout& layout)
    : m_file(std::move(file)), m_layout(layout), m_thread([this] { writeLoop(); })
{
}

BackgroundBlockWriter::~BackgroundBlockWriter()
{
    finish();
}

bool BackgroundBlockWriter::add(std::int64_t index, const unsigned char* bytes, std::size_t count)
{
    const std::int64_t offset = m_layout.start(index);
    // A block joins the run only if it starts where the run ends and the sum stays within 1 MiB;
    // with 256 KiB blocks the fifth starts a new run. A single larger block still goes out as a
    // run of its own.
    const bool follows = !m_current.blocks.empty() &&
                         m_current.offset + static_cast<std::int64_t>(m_current.bytes.size()) == offset &&
                         m_current.bytes.size() + count <= kRunBytes;
    if (!follows && !m_current.blocks.empty())
        submitCurrent();
    if (m_failed)
        return false;
    if (m_current.blocks.empty())
        m_current.offset = offset;
    m_current.bytes.insert(m_current.bytes.end(), bytes, bytes + count);
    m_current.blocks.push_back(index);
    // True means accepted, not written; finish() lists the blocks whose write succeeded.
    return true;
}

void BackgroundBlockWriter::submitCurrent()
{
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return m_queue.size() < kQueuedRuns || m_failed; });
    Run next;
    if (!m_spare.empty()) {
        next.bytes = std::move(m_spare.back());
        m_spare.pop_back();
    }
    if (!m_failed)
        m_queue.push_back(std::move(m_current));
    m_current = std::move(next);
    m_current.bytes.clear();
    m_current.blocks.clear();
    m_changed.notify_all();
}

bool BackgroundBlockWriter::drain()
{
    if (!m_current.blocks.empty())
        submitCurrent();
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return (m_queue.empty() && !m_writing) || m_failed; });
    return !m_failed;
}

std::vector<std::int64_t> BackgroundBlockWriter::finish()
{
    // A second call, such as the destructor's after an explicit finish(), skips straight to the
    // list.
    if (m_thread.joinable()) {
        drain();
        {
            const std::lock_guard lock(m_lock);
            m_stopping = true;
            m_changed.notify_all();
        }
        m_thread.join();
    }
    // The thread has ended by now, so m_written needs no lock.
    std::sort(m_written.begin(), m_written.end());
    return m_written;
}

void BackgroundBlockWriter::writeLoop()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_queue.empty() || m_stopping; });
        // Stopping takes effect only once the queue is empty, so runs queued earlier are still
        // written.
        if (m_queue.empty())
            return;
        Run run = std::move(m_queue.front());
        m_queue.pop_front();
        m_writing = true;
        // Unlocked during the write so that more runs can be queued; m_writing tells drain that
        // one is still under way although the queue may be empty.
        lock.unlock();
        bool ok = true;
        try {
            m_file.writeAt(run.offset, std::string_view(reinterpret_cast<const char*>(run.bytes.data()), run.bytes.size()));
        } catch (const std::exception&) {
            ok = false;
        }
        lock.lock();
        m_writing = false;
        if (ok) {
            m_written.insert(m_written.end(), run.blocks.begin(), run.blocks.end());
            m_spare.push_back(std::move(run.bytes));
        } else {
            m_failed = true;
            m_queue.clear();
        }
        m_changed.notify_all();
    }
}

} // namespace cvn
