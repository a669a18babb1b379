#pragma once
// How `cvn` shows an install job: its state in words (with the retry countdown), the
// progress bar of a terminal, and the line printed per change when the output is
// not a terminal.

#include "install/download_job.h"
#include "platform/job_lock.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cvn::cli {

// "downloading", "paused", "retrying in 27 s (network)", "stopped: <message>"; without
// now the countdown reads "waiting to retry (network)".
std::string jobStateText(const DownloadJob& job, std::optional<WallTime> now);

// "[#########...........]  45%  1.2 MB / 2.7 MB  350.0 kB/s  0:04 left  data/pack.bin";
// the state replaces speed and time left while the job is not downloading. A move
// adds the bytes copied from the old folder after the sizes: "1.2 MB / 2.7 MB (1.0 MB copied)".
std::string progressBarLine(const DownloadJob& job, WallTime now);

// "45% 1.2 MB / 2.7 MB downloading data/pack.bin" (with the copied bytes as above):
// whole percent, state and file, so
// that only a change worth a line makes a new one.
std::string progressChangeLine(const DownloadJob& job);

// Why `cvn` stopped waiting for a job whose retries keep failing: "The download failed
// 5 times in a row. Run the command again to resume."
std::string keepsFailingText(const DownloadJob& job);

// The job another process holds: "running in cvn (process 4242)", or while it waits
// for its automatic retry "running in cvn (process 4242), retrying in 27 s (network)";
// with the limit it runs with: "running in cvn (process 4242), limit 4.0 MB/s".
std::string heldJobText(const platform::JobLockHolder& holder, WallTime now);

// 1,234,567 bytes as "1.2 MB" (decimal units, as disk sizes are sold).
std::string byteText(std::int64_t bytes);

} // namespace cvn::cli
