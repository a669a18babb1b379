#pragma once
// Keeps the SHA-256 of a file transferred in blocks close behind its arriving data.
// Several requests write the file at once, so only one of them writes where the
// hashed prefix ends; the others' bytes wait on the disk. When the prefix reaches
// bytes that are already on the disk, the follower reads them back on a worker
// (from the page cache, where they were just written) and extends the prefix, a
// step at a time, while the transfer goes on; the check after the transfer then
// reads only what the follower had not reached yet.
//
// The hash still describes what is on the disk: a write into what was hashed, or
// into what is being read back, throws the prefix away (PrefixHasher's rule).
//
// Lives on the transfer thread:
//   HashFollower follower(job.hasher, job.partial);
//   follower.onDisk(first, end);                // blocks from the journal
//   auto following = follower.run();
//   ... each write: follower.written(offset, bytes);
//   follower.stop(); co_await following;        // hasher is back in place

#include "install/prefix_hasher.h"
#include "install/written_ranges.h"

#include <coroutine>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include <qcoro/qcorotask.h>

namespace cvn {

class HashFollower {
public:
    // hasher must outlive the follower; while run() reads back, it holds the hasher.
    // stepBytes: the most one read-back takes, so that a stop waits for little.
    HashFollower(PrefixHasher& hasher, std::filesystem::path file, std::int64_t stepBytes = 16LL << 20);
    HashFollower(const HashFollower&) = delete;
    HashFollower& operator=(const HashFollower&) = delete;

    // Bytes already on the disk when the transfer starts (done blocks).
    void onDisk(std::int64_t first, std::int64_t end);
    // Bytes just written at offset (after the write succeeded).
    void written(std::int64_t offset, std::string_view bytes);

    // Reads back and hashes, on a worker, what the writes joined to the prefix,
    // until stop(); then ends after the read-back running, if any.
    QCoro::Task<void> run();
    void stop();

private:
    struct WriteAwaiter {
        HashFollower& follower;
        bool await_ready() const noexcept { return follower.m_stopped || follower.hasWork(); }
        void await_suspend(std::coroutine_handle<> waiting) { follower.m_waiting = waiting; }
        void await_resume() const noexcept {}
    };

    bool hasWork() const { return !m_gaveUp && m_ranges.reachFrom(m_hasher.hashedBytes()) > m_hasher.hashedBytes(); }
    void wake();

    PrefixHasher& m_hasher;
    std::filesystem::path m_file;
    std::int64_t m_stepBytes;
    WrittenRanges m_ranges;
    bool m_readingBack = false;
    std::int64_t m_readBackEnd = 0;
    bool m_overwritten = false; // a write landed in what is being read back
    bool m_gaveUp = false;      // the file could not be read: the final check reads it all
    bool m_stopped = false;
    std::coroutine_handle<> m_waiting;
};

} // namespace cvn
