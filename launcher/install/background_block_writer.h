#pragma once
// Writes the blocks block reuse finds into the new partial file on a thread of its own,
// so that scanning the old file (reading, rolling hash, SHA-256) and copying found blocks
// into the partial file run at the same time. Blocks that follow each other in the
// partial file are gathered into runs of up to 1 MiB, one write each. After the first
// failed write nothing more is written and add() answers false.

#include "install/block_hashes.h"
#include "platform/file_ops.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace cvn {

class BackgroundBlockWriter {
public:
    BackgroundBlockWriter(platform::WritableFile file, const BlockLayout& layout);
    ~BackgroundBlockWriter();
    BackgroundBlockWriter(const BackgroundBlockWriter&) = delete;
    BackgroundBlockWriter& operator=(const BackgroundBlockWriter&) = delete;

    // Queues a copy of block index's bytes; blocks while too many runs wait. False once a
    // write has failed (the block is then not queued).
    bool add(std::int64_t index, const unsigned char* bytes, std::size_t count);
    // Waits until everything queued is written. False when a write failed.
    bool drain();
    // Drains, stops the thread and answers the blocks written, ascending.
    std::vector<std::int64_t> finish();

private:
    struct Run {
        std::int64_t offset = 0;
        std::vector<unsigned char> bytes;
        std::vector<std::int64_t> blocks;
    };

    void submitCurrent();
    void writeLoop();

    platform::WritableFile m_file;
    const BlockLayout m_layout;
    Run m_current;                            // being gathered by the scanning thread
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Run> m_queue;                  // waiting for the writer thread
    std::vector<std::vector<unsigned char>> m_spare; // written runs' buffers, for reuse
    std::vector<std::int64_t> m_written;
    bool m_writing = false;
    // Set under m_lock (the waits depend on it); add() reads it without, once a block.
    std::atomic<bool> m_failed = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace cvn
