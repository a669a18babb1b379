/*
 * Boils an installer log down to one short line fit for a failure report. setupLogDigest looks up
 * the file and the home folders, then hands the bytes to digestSetupLog, which works on memory
 * alone. There the text is first made UTF-8, then cut into lines that are cleaned one at a time,
 * with a sliding window holding the latest ones. Joining, hiding the home folders and cutting to
 * length come last, in that order.
 */
#include "selfupdate/setup_log_digest.h"

#include "core/files.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/utf8.h"

#include <cstdlib>
#include <deque>
#include <filesystem>

namespace cvn {
namespace {

constexpr std::size_t kLinesKept = 6;
constexpr std::size_t kCharactersKept = 280;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The length of a leading "dddd-dd-dd dd:dd:dd(.d+)?" followed by at least one
// blank (and all the blanks), or 0 when the line does not start so.
std::size_t timeStampLength(std::string_view line)
{
    constexpr std::string_view pattern = "dddd-dd-dd dd:dd:dd";
    if (line.size() < pattern.size())
        return 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // In the pattern 'd' accepts any digit, while the dashes, the blank and the colons must
        // match exactly.
        if (pattern[i] == 'd' ? !isDigit(line[i]) : line[i] != pattern[i])
            return 0;
    }
    std::size_t end = pattern.size();
    // The dot belongs to the stamp only when a digit follows it. In "13:45:10. x" the match ends
    // before the dot, no blank follows there, and the result is 0.
    if (end + 1 < line.size() && line[end] == '.' && isDigit(line[end + 1])) {
        ++end;
        while (end < line.size() && isDigit(line[end]))
            ++end;
    }
    const std::size_t blanksStart = end;
    while (end < line.size() && isBlank(line[end]))
        ++end;
    return end > blanksStart ? end : 0;
}

std::string latin1ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            // Latin-1 byte values equal their code points, so two bytes are enough: 0xE9 becomes
            // 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

void replaceAll(std::string& text, std::string_view what, std::string_view with)
{
    // An empty needle matches at every position, so the loop would insert text without end.
    if (what.empty())
        return;
    // The search resumes behind the inserted text, so a replacement is never searched again.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// The last count characters (UTF-8 code points) of valid UTF-8 text.
std::string lastCharacters(const std::string& text, std::size_t count)
{
    std::size_t start = text.size();
    std::size_t seen = 0;
    while (start > 0 && seen < count) {
        --start;
        // Bytes of the form 10xxxxxx continue a character. Counting only the others makes the cut
        // fall at the start of a character, never inside one.
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80)
            ++seen;
    }
    return text.substr(start);
}

} // namespace

std::string digestSetupLog(std::string_view raw, const std::vector<std::string>& homeFolders)
{
    // The views in rest and kept point into this string, so it must stay alive and unchanged until
    // the digest is joined.
    const std::string text = isValidUtf8(raw) ? std::string(raw) : latin1ToUtf8(raw);
    std::deque<std::string_view> kept;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // The stamp is matched before trimming, so it is recognised only at the very start of a
        // line.
        line.remove_prefix(timeStampLength(line));
        line = trimmedText(line);
        if (line.empty())
            continue;
        kept.push_back(line);
        if (kept.size() > kLinesKept)
            kept.pop_front();
    }
    if (kept.empty())
        return "empty setup log";
    std::string digest;
    for (const std::string_view line : kept) {
        if (!digest.empty())
            digest += " | ";
        digest += line;
    }
    // Hiding comes before shortening: a cut through a home path would leave a remainder that no
    // longer matches.
    for (const std::string& home : homeFolders)
        replaceAll(digest, home, "<home>");
    return lastCharacters(digest, kCharactersKept);
}

std::string setupLogDigest(const std::optional<std::string>& path)
{
    std::error_code ec;
    // With the error code, exists() reports a failed lookup as false instead of throwing.
    if (!path || path->empty() || !std::filesystem::exists(pathFromUtf8(*path), ec))
        return "no setup log";
    const auto text = readWholeFile(pathFromUtf8(*path));
    if (!text)
        return "setup log unreadable";
    std::vector<std::string> homes;
    for (const char* name : {"USERPROFILE",
#ifndef _WIN32
                             "HOME"
#endif
         }) {
        const char* value = std::getenv(name);
        if (value && *value)
            homes.emplace_back(value);
    }
    return digestSetupLog(*text, homes);
}

} // namespace cvn
