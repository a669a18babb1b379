#pragma once
// Every fixed limit of the block downloader in one place, with its default. Tests
// shrink them (small blocks, short waits) to reach the rules with small files.

#include "core/clock.h"

#include <cstddef>
#include <cstdint>

namespace cvn {

struct DownloadTunables {
    // Files worked on at the same time; blocks requests per file in block mode.
    int fileWorkers = 6;
    int blockWorkers = 6;
    // Files copied from the source folder at the same time, before the file workers
    // start. A copy takes no request slot and costs the disk's flushes most of all:
    // more copies in flight make larger groups to place (measured: a 450 MB move took
    // 0.45 s with 6, 0.2 s with 24).
    int copyWorkers = 24;

    // Partial files of whole-file transfers created together, ahead of the transfers.
    // On ext4 without a journal, a file created after the file system was flushed
    // passes over the inodes of its group freed in the last minutes, reading each
    // one's deletion time: right after a game folder was removed (a reinstall) that is
    // thousands for each file, and moving files into place flushes between almost every
    // two creations. Created one right after another, a batch pays that pass about once.
    std::size_t partialsAhead = 64;

    // Files under this size without a block list are transferred as one stream.
    std::int64_t wholeFileLimit = 64LL << 20;
    // Block size of large files that come without a block list.
    std::int64_t defaultBlockSize = 16LL << 20;
    // One block request covers consecutive missing blocks up to this many bytes
    // (at least one block).
    std::int64_t spanBytes = 16LL << 20;

    // Attempts per file and per block request, and the free retries of each: an
    // attempt that got at least freeRetryBytes before it failed is repeated without
    // using up an attempt while free retries remain (whole files need more than
    // freeRetryBytes - 1 bytes, block requests freeRetryBytes or more: the same rule).
    int attempts = 3;
    int freeRetries = 25;
    std::int64_t freeRetryBytes = 1LL << 20;

    // Back-off before attempt n >= 2: first * 2^(n-2), at most cap, times a random
    // factor in [0.75, 1.25), waited in steps so that pause and cancel end it early.
    Millis backOffFirst{4000};
    Millis backOffCap{15000};
    Millis waitStep{100};

    // Free space required beyond the bytes still to download.
    std::int64_t diskMargin = 256LL << 20;

    // A final file held open by another program: tries to replace it, and the pause.
    int inUseTries = 6;
    Millis inUseDelay{2000};

    // Removing the partial folder after a completed run.
    int partialRemovalTries = 15;
    Millis partialRemovalDelay{200};

    // Progress: the speed is sampled every tick, and on data when more than
    // sampleAfter passed; after more than staleAfter without data it decays.
    Millis speedTick{1000};
    Millis sampleAfter{399};
    Millis staleAfter{1500};
};

} // namespace cvn
