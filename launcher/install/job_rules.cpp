/*
 * Answers an install job's questions about retries, progress, timing, file addresses and folder
 * overlap from the values the caller passes in. The failure counts stay with the caller; the one
 * state kept here is the moment of the last allowed save in ResumeSaveThrottle. The folder checks
 * also ask the disk: both paths are brought to one resolved form before they are compared, and
 * copySourceFolder builds its answer on that comparison.
 */
#include "install/job_rules.h"

#include "core/paths.h"
#include "install/game_root.h"

#include <algorithm>
#include <filesystem>
#include <array>

namespace cvn {
namespace {

constexpr std::array<int, 5> kRetryDelaySeconds = {10, 30, 60, 120, 300};
constexpr std::int64_t kProgressBytes = 1048575;
constexpr int kCheckFailuresThatStop = 3;
constexpr std::int64_t kPlayRequestLifeSeconds = 1800;
constexpr std::int64_t kResumeSaveGapSeconds = 5;

bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

void appendEncodedPath(std::string& out, std::string_view path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : path) {
        // Through unsigned char, a byte above 0x7F cannot give a negative index into kHex. Each
        // byte is escaped by itself: a space (0x20) becomes "%20", and a two-byte UTF-8 letter
        // becomes two escapes.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '/' || c == '\\') {
            out += '/';
        } else if (unreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0f];
        }
    }
}

} // namespace

Millis retryDelay(int failures)
{
    // The clamp keeps the index inside the table: 0 gives 10 s, 4 gives 300 s, and 9 still gives
    // 300 s.
    const auto index = static_cast<std::size_t>(std::clamp(failures, 0, static_cast<int>(kRetryDelaySeconds.size()) - 1));
    return std::chrono::seconds(kRetryDelaySeconds[index]);
}

bool passMadeProgress(std::int64_t bytesKept)
{
    return bytesKept > kProgressBytes;
}

bool retryWaitIsLongest(int failures)
{
    // This count includes the latest failure, while retryDelay takes the count before it: 5 here
    // matches retryDelay(4), the first 300 s wait.
    return failures >= static_cast<int>(kRetryDelaySeconds.size());
}

bool fileKeepsFailingItsCheck(int passesInARow)
{
    return passesInARow >= kCheckFailuresThatStop;
}

bool reportsRetry(int failures)
{
    // True for 1, 3, 6, 9; the check above 0 is needed because 0 % 3 is 0 too.
    return failures == 1 || (failures > 0 && failures % 3 == 0);
}

bool playRequestStillWanted(WallTime requestedAt, WallTime now)
{
    return wholeSecondsBetween(requestedAt, now) < kPlayRequestLifeSeconds;
}

double percentOf(std::int64_t received, std::int64_t total)
{
    if (total <= 0)
        return 0.0;
    return std::clamp(static_cast<double>(received) * 100.0 / static_cast<double>(total), 0.0, 100.0);
}

bool ResumeSaveThrottle::allow(MonoTime now, bool forced)
{
    // The cast drops fractions, so 4.9 s counts as 4 and is refused. A refusal leaves m_last
    // alone, so frequent calls cannot postpone the next save; a forced save restarts the gap.
    if (!forced && m_last && std::chrono::duration_cast<std::chrono::seconds>(now - *m_last).count() < kResumeSaveGapSeconds)
        return false;
    m_last = now;
    return true;
}

std::string fileAddress(std::string_view downloadBase, std::string_view gameId, std::string_view version,
                        const ManifestFile& file)
{
    std::string out(downloadBase);
    out += '/';
    appendEncodedPath(out, gameId);
    out += '/';
    appendEncodedPath(out, file.src ? std::string_view(*file.src) : version);
    out += "/files/";
    appendEncodedPath(out, file.path);
    return out;
}

namespace {

// The folder as the disk names it: links resolved as far as the folder exists, "." and
// ".." folded, native separators, no trailing separator. The text itself when the
// system cannot answer.
std::string onDiskForm(const std::string& folder)
{
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(pathFromUtf8(folder), error);
    std::string text = error ? folder : pathToUtf8(resolved.lexically_normal().make_preferred());
    // Without this, "a/b/" and "a/b" would stay different texts; the size check keeps a lone "/".
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    return text;
}

} // namespace

bool foldersOverlap(const std::string& first, const std::string& second)
{
    const std::string a = onDiskForm(first);
    const std::string b = onDiskForm(second);
    // Containment is tested one way at a time, so both orders are needed.
    return isAtOrBelowRoot(a, b) || isAtOrBelowRoot(b, a);
}

std::optional<std::string> copySourceFolder(const std::optional<std::string>& installedVersion,
                                            const std::string& installedFolder, const std::string& targetFolder)
{
    // The cheap tests come first, so the disk is asked only when there is an installed folder to
    // compare.
    if (!installedVersion || installedFolder.empty() || foldersOverlap(installedFolder, targetFolder))
        return std::nullopt;
    return installedFolder;
}

} // namespace cvn
