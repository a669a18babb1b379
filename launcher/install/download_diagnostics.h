#pragma once
// The small record the launcher sends to the service when a download fails fatally,
// keeps failing, or completes after trouble. It carries no personal paths: the game
// folder and the user's home folder are replaced by "<game>" and "<home>" before it
// leaves the machine.

#include "core/clock.h"
#include "core/json.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace cvn {

enum class DiagnosticsOutcome { fatal, retrying, completed };

std::string_view diagnosticsOutcomeName(DiagnosticsOutcome outcome);

// The figures of the job the report is about.
struct DownloadJobFigures {
    std::int64_t received = 0;
    std::int64_t total = 0;
    std::int64_t speed = 0;      // bytes per second
    std::int64_t errorTotal = 0; // problems over all passes
    std::int64_t failures = 0;   // consecutive failed passes
    WallTime startedAt{};
};

struct DownloadReport {
    std::string gameId;
    std::string gameFolder; // where the game is installed; hidden in the error text
    std::string build;      // version of the manifest the pass worked on
    DiagnosticsOutcome outcome = DiagnosticsOutcome::fatal;
    bool forced = false;
    std::optional<std::string> failure; // the failure kind's name, e.g. "diskFull"
    std::optional<std::string> error;   // the raw error message
    DownloadJobFigures job;
};

// error with every occurrence of gameFolder, then of the user's home folder
// (USERPROFILE; on Linux also HOME), replaced without regard to letter case by
// "<game>" and "<home>", then cut to its first 300 characters.
std::string redactDownloadError(std::string_view error, std::string_view gameFolder);

// The record as the service takes it, members in their fixed order.
Json downloadDiagnosticsRecord(const DownloadReport& report, WallTime now);

// Decides whether a report goes out and sends it. Owned by the controller for the
// whole run: the throttle and the last key live here.
class DownloadReporter {
public:
    // Sends a record (POST /v1/me/diagnostics) without waiting; errors are the
    // sender's to swallow.
    using Sender = std::function<void(const Json& record)>;

    explicit DownloadReporter(Sender send) : m_send(std::move(send)) {}

    // Nothing without a session. Within 120 s of the last record sent, a report that
    // is not forced is dropped, and a forced one is dropped when its key (outcome,
    // failure and raw error) equals the last key. Answers whether a record was sent.
    bool report(const DownloadReport& report, bool sessionExists);

private:
    Sender m_send;
    std::optional<MonoTime> m_lastSent;
    std::string m_lastKey;
};

} // namespace cvn
