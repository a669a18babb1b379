#pragma once
// The one running download, remembered in download_resume.json so it can be taken up
// again after a restart.

#include "core/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cvn {

struct ResumeRecord {
    std::string id;                 // game id, never empty
    std::optional<std::string> dir; // the folder chosen for this download
    bool trustRecord = true;        // the job may trust the folder's client record
    bool paused = false;            // true only when the player paused it
    std::int64_t received = 0;
    std::int64_t total = 0;
    // An update the launcher started on its own ("Update games automatically"), and one
    // it paused because a game started: after a restart it resumes by itself once no
    // game runs, as it would have without the restart (paused stays false for it).
    bool automatic = false;
    bool pausedForPlay = false;

    bool operator==(const ResumeRecord&) const = default;
};

// Reads a decoded download_resume.json leniently: "trustRecord" is true unless
// exactly false, "paused", "automatic" and "pausedForPlay" true only if exactly true,
// the counts 0 unless integers,
// "dir" kept only when text. None when the document is not an object or "id" is not
// a non-empty text.
std::optional<ResumeRecord> resumeRecordFromJson(const Json& document);

// The file text; "dir" only when set, "automatic" and "pausedForPlay" only when true.
std::string resumeRecordText(const ResumeRecord& record);

} // namespace cvn
