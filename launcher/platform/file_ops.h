#pragma once
// File operations of the install engine that must tell why they failed: every failure
// raises FileSystemError with the system's own error code, so that the downloader can
// tell a full disk, a refused permission and a file held open by a running game apart.
// Writes are positioned (blocks land at their offsets in any order) and can be flushed
// to the disk on demand, which is what the crash-safety of partial files and journals
// is built on. These calls block: the transfer engine runs them on its own thread.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cvn::platform {

class FileSystemError : public std::runtime_error {
public:
    // code: errno on Linux, GetLastError() on Windows; systemText: the system's message
    // for it; action: what failed ("cannot write"); what() is action + ": " + systemText.
    // creating: the call was making a folder or a file that may not exist yet, so a
    // name that is not found is a folder on the way that cannot be there (a drive that
    // is gone, a place nothing can be created in), not a file that went meanwhile.
    FileSystemError(int code, std::string systemText, const std::string& action, bool creating = false)
        : std::runtime_error(action + ": " + systemText), m_code(code), m_systemText(std::move(systemText)),
          m_creating(creating)
    {
    }
    int code() const { return m_code; }
    const std::string& systemText() const { return m_systemText; }
    bool creating() const { return m_creating; }

private:
    int m_code;
    std::string m_systemText;
    bool m_creating;
};

// A flush that failed: the bytes written may exist only in memory, and a second flush
// would not tell (the system reports a lost write once).
class FlushFailedError : public FileSystemError {
public:
    using FileSystemError::FileSystemError;
};

// A file open for positioned writing. Opening never truncates it; several may be open
// on one file at once (the block requests of one partial file), and readers are not
// shut out. Closing happens on destruction too (errors then ignored).
class WritableFile {
public:
    enum class Opening {
        createIfMissing,
        // A file that is not there is an error: writes meant for a file that was made
        // earlier must not land in a new one made in its place after it went.
        existingOnly,
    };
    explicit WritableFile(const std::filesystem::path& path, Opening opening = Opening::createIfMissing);
    WritableFile(WritableFile&& other) noexcept;
    WritableFile& operator=(WritableFile&& other) noexcept;
    ~WritableFile();
    WritableFile(const WritableFile&) = delete;
    WritableFile& operator=(const WritableFile&) = delete;

    // Writes all of bytes at offset (a short write is retried until done or failed).
    void writeAt(std::int64_t offset, std::string_view bytes);
    std::int64_t size() const;
    // Sets the length, extending with zeros or cutting off.
    void resize(std::int64_t length);
    // Flushes the written data to the disk (fdatasync / FlushFileBuffers).
    void syncData();
    // Asks the system to start writing the file's data to the disk now, without
    // waiting and without any promise (Linux: sync_file_range; no-op on Windows), so
    // that a flush that follows soon finds the work under way.
    void startWriteBack() noexcept;
    void close();

private:
    std::intptr_t m_handle;
};

// Creates the folder and its parents (present already is fine).
void createFolders(const std::filesystem::path& folder);
// Deletes a file; one that does not exist is fine.
void removeFile(const std::filesystem::path& path);
// Renames from over to (to is replaced when it exists).
void renameFile(const std::filesystem::path& from, const std::filesystem::path& to);
// Makes the folder's list of names durable (after a rename into it). No-op where the
// file system journals names on its own (Windows).
void syncFolder(const std::filesystem::path& folder);
// Makes the content of every file durable, with fewer flushes than one per file where
// the system allows it: on Linux each file system holding one of them is flushed once
// (everything written to it so far, these files included); on Windows each file is
// flushed. Several finished files can so be made durable together before their renames.
// Answers, file by file, what kept a file from being flushed (none: it is durable; a
// file that is not there or cannot be opened is a FileSystemError, never created
// empty; a file whose bytes the disk failed to store is a FlushFailedError, even when
// another flush already heard of the loss). Raises FileSystemError
// when a flush failed that no single file can be blamed for (a file system's, on
// Linux): then none of the files may be taken as durable, and flushing them again
// would not tell, since a write-back error is reported once.
std::vector<std::exception_ptr> flushFilesTogether(const std::vector<std::filesystem::path>& files);
// Makes the names in these folders durable (after renames into them): on Linux one
// flush per file system; no-op on Windows, as syncFolder.
void syncFoldersTogether(const std::vector<std::filesystem::path>& folders);
// Gives a placed program its execute permission where the system has one (Linux:
// execute for everyone who may read it); no-op on Windows.
void makeExecutable(const std::filesystem::path& path);

// Replaces path's content so that a crash or power loss leaves either the old or the
// new content, never a mix: writes path + ".tmp", flushes it, renames it over path and
// flushes the folder.
void replaceFileDurably(const std::filesystem::path& path, std::string_view bytes);

} // namespace cvn::platform
