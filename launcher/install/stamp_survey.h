#pragma once
// Reading the current stamps of a game folder's files, and the stamp survey: which
// record entries changed since their hash was taken, and whether the folder looks
// copied. A large folder's stamps are read on two threads, each taking a contiguous
// run of paths so that files of one folder are read together.

#include "install/client_record.h"
#include "install/record_index.h"
#include "platform/file_stamp.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvn {

// The stamp of a full path (platform::fileStamp unless a caller supplies another). A
// supplied reader may be called from several threads at once.
using StampReader = std::function<std::optional<std::string>(const std::string& fullPath)>;

// readStamp's answer, or platform::fileStamp's when readStamp is unset.
std::optional<std::string> readStampWith(const StampReader& readStamp, const std::string& fullPath);

// The game folder, the native separator, and the relative path with every "/" and
// "\" turned into the native separator.
std::string fullPathOf(const std::string& folder, std::string_view relativePath);

// Whether the full path is a regular file, following links: what tells a file without
// a stamp (an error reading it) from one that is not there.
bool isRegularFile(const std::string& fullPath);

// The stamps of one game folder's files as readStampWith gives them, without building
// a path or a text on the heap per file when no reader is supplied. One per thread.
class StampSource {
public:
    StampSource(const std::string& folder, const StampReader& readStamp);

    // The current stamp of the file at relativePath; valid until the next read.
    std::optional<std::string_view> read(std::string_view relativePath);

private:
    const std::string& m_folder;
    const StampReader& m_readStamp;
    platform::FolderStampReader m_platform;
    std::optional<platform::StampText> m_platformStamp;
    std::optional<std::string> m_suppliedStamp;
};

// Files of a list are read on one thread up to this many; longer lists are split.
inline constexpr std::size_t kStampsPerThread = 4096;

struct StampSurvey {
    std::vector<std::size_t> changed;               // positions (key order) whose stamp is missing or differs
    std::vector<std::optional<std::string>> current; // their stamps now, one per changed position
    bool looksCopied = false;                       // most known creation times changed
};

// Compares every record entry's stamp with its file's current one, on up to threads
// threads. Among entries whose recorded creation time is known (third part not "0"),
// counting those whose file now gives no stamp, the folder looks copied when more than
// half have another known creation time.
StampSurvey surveyStamps(const RecordIndex& index, const std::string& folder, const StampReader& readStamp,
                         int threads);
StampSurvey stampSurvey(const ClientRecord& record, const std::string& folder, const StampReader& readStamp = {},
                        int threads = 2);

} // namespace cvn
