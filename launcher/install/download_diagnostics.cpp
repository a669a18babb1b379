/*
 * Turns a download report into a JSON record and decides whether that record goes out.
 * DownloadReporter::report holds the throttle state; only a report that passes the throttle is
 * made into a record and handed to the sender. The error text is redacted while the record is
 * built, so the sender receives the shortened, placeholder version. The raw error is used only in
 * the key that tells one report from another.
 */
#include "install/download_diagnostics.h"

#include "core/build_settings.h"

#include <QString>

#include <cstdlib>

namespace cvn {
namespace {

constexpr auto kReportInterval = std::chrono::seconds(120);
constexpr qsizetype kMaxErrorCharacters = 300;

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void replaceFolder(QString& text, std::string_view folder, const QString& placeholder)
{
    // An empty needle would make QString insert the placeholder around every character, so an
    // unknown folder leaves the text as it is.
    if (!folder.empty())
        text.replace(fromUtf8(folder), placeholder, Qt::CaseInsensitive);
}

// The first count characters (code points, so a pair is never split).
QString firstCharacters(const QString& text, qsizetype count)
{
    qsizetype end = 0;
    for (qsizetype seen = 0; end < text.size() && seen < count; ++seen)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    return text.left(end);
}

// Serves the throttle key only; the record uses nullable, which keeps a missing value as a real
// JSON null.
std::string optionalText(const std::optional<std::string>& value)
{
    return value ? *value : "null";
}

Json nullable(const std::optional<std::string>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

std::string_view diagnosticsOutcomeName(DiagnosticsOutcome outcome)
{
    switch (outcome) {
    case DiagnosticsOutcome::fatal: return "fatal";
    case DiagnosticsOutcome::retrying: return "retrying";
    case DiagnosticsOutcome::completed: return "completed";
    }
    return "fatal";
}

std::string redactDownloadError(std::string_view error, std::string_view gameFolder)
{
    QString text = fromUtf8(error);
    // The game folder goes first because it may lie inside the home folder. With home C:\Users\me
    // and game C:\Users\me\Game, replacing home first would leave "<home>\Game", which no longer
    // matches the game folder.
    replaceFolder(text, gameFolder, QStringLiteral("<game>"));
    for (const char* home : {"USERPROFILE",
#ifndef _WIN32
                             "HOME"
#endif
         }) {
        if (const char* value = std::getenv(home))
            replaceFolder(text, value, QStringLiteral("<home>"));
    }
    // Cut last: cutting first could leave half a folder path at the end, which the replacements
    // would not find.
    return firstCharacters(text, kMaxErrorCharacters).toStdString();
}

Json downloadDiagnosticsRecord(const DownloadReport& report, WallTime now)
{
    Json record = Json::object();
    record["kind"] = "download";
    record["launcher"] = launcherVersion();
    record["game"] = report.gameId;
    record["build"] = report.build;
    record["outcome"] = diagnosticsOutcomeName(report.outcome);
    record["failure"] = nullable(report.failure);
    record["error"] = report.error ? Json(redactDownloadError(*report.error, report.gameFolder)) : Json(nullptr);
    record["received"] = report.job.received;
    record["total"] = report.job.total;
    record["speed"] = report.job.speed;
    record["errors"] = report.job.errorTotal;
    record["retries"] = report.job.failures;
    record["seconds"] = wholeSecondsBetween(report.job.startedAt, now);
    return record;
}

bool DownloadReporter::report(const DownloadReport& report, bool sessionExists)
{
    if (!sessionExists)
        return false;
    const std::string key = std::string(diagnosticsOutcomeName(report.outcome)) + "|" + optionalText(report.failure) +
                            "|" + optionalText(report.error);
    const MonoTime now = clock().monotonicNow();
    // The first report passes because m_lastSent is empty. After one sent at 0 s, an unforced
    // report at 60 s is dropped; a forced one with a different key goes out and moves the end of
    // the interval to 180 s. A report at exactly 120 s passes.
    if (m_lastSent && now - *m_lastSent < kReportInterval && (!report.forced || key == m_lastKey))
        return false;
    // Dropped reports never get here, so they neither lengthen the interval nor change the key the
    // next one is compared with.
    m_lastSent = now;
    m_lastKey = key;
    if (m_send)
        m_send(downloadDiagnosticsRecord(report, clock().now()));
    return true;
}

} // namespace cvn
