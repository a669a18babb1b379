#pragma once
// A short exclusive hold on a file that several processes change (the window and `cvn`
// both rewrite the download queue): whoever holds the lock reads the file, changes it
// and writes it back before anyone else reads it, so no change is lost between a read
// and a write. Each FileLock is its own handle, so two in one process (two threads)
// exclude each other as two processes do. The lock goes with its process.
//   Linux:   flock on the lock file, waiting.
//   Windows: LockFileEx on its first byte, waiting.

#include <cstdint>
#include <filesystem>
#include <string>

namespace cvn::platform {

class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits until this process holds the lock on file (created when missing). Holders
    // keep it for a read and a write of a small file, so the wait is short. A file
    // that cannot be opened gives a lock that is not held, and error says why.
    static FileLock waitFor(const std::filesystem::path& file, std::string* error = nullptr);

    bool held() const { return m_handle != kNoHandle; }
    void release();

private:
    static constexpr std::intptr_t kNoHandle = -1;
    explicit FileLock(std::intptr_t handle) : m_handle(handle) {}
    std::intptr_t m_handle = kNoHandle;
};

} // namespace cvn::platform
