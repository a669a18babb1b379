/*
 * Judges and compares paths as text, cutting them at "/" and looking at one segment at a time. A
 * path passes isSafeRelativePath when each of its segments passes isSafeSegment. Glob matching has
 * two layers: globSegmentsMatch walks whole segments, and segmentMatches compares the characters
 * inside one.
 */
#include "service/content/build_paths.h"

#include <cctype>

#include "core/utf8.h"

namespace cvn::service {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The cast matters: std::tolower is undefined for negative values other than EOF, and bytes above
// 127 are negative where char is signed.
char lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

// One segment against one glob segment ("*" and "?" only).
bool segmentMatches(std::string_view glob, std::string_view text)
{
    // A mismatch goes back to the latest "*" and lets it take one more character; earlier stars
    // already took the shortest text that fits. With "a*b" on "acbb" the star takes nothing, then
    // "c", then "cb", and the final "b" matches.
    std::size_t g = 0, t = 0, starGlob = std::string_view::npos, starText = 0;
    while (t < text.size()) {
        if (g < glob.size() && (glob[g] == '?' || lower(glob[g]) == lower(text[t]))) {
            ++g;
            ++t;
        } else if (g < glob.size() && glob[g] == '*') {
            starGlob = g++;
            starText = t;
        } else if (starGlob != std::string_view::npos) {
            g = starGlob + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (g < glob.size() && glob[g] == '*')
        ++g;
    return g == glob.size();
}

std::string_view firstSegment(std::string_view path)
{
    return path.substr(0, path.find('/'));
}

std::string_view afterFirstSegment(std::string_view path)
{
    const auto slash = path.find('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
}

bool globSegmentsMatch(std::string_view glob, std::string_view path)
{
    if (glob.empty())
        return path.empty();
    const std::string_view head = firstSegment(glob);
    const std::string_view globRest = afterFirstSegment(glob);
    const bool globHasMore = glob.find('/') != std::string_view::npos;
    if (head == "**") {
        if (!globHasMore)
            return true;
        // "**" takes none, one or more whole segments of the path.
        for (std::string_view rest = path;; rest = afterFirstSegment(rest)) {
            if (globSegmentsMatch(globRest, rest))
                return true;
            if (rest.find('/') == std::string_view::npos)
                return false;
        }
    }
    if (path.empty() || !segmentMatches(head, firstSegment(path)))
        return false;
    const bool pathHasMore = path.find('/') != std::string_view::npos;
    if (globHasMore != pathHasMore)
        return false;
    return !globHasMore || globSegmentsMatch(globRest, afterFirstSegment(path));
}

} // namespace

bool isSafeSegment(std::string_view segment)
{
    if (segment.empty() || segment == "." || segment == ".." || isBlank(segment.front()) || isBlank(segment.back()))
        return false;
    // Without the cast, UTF-8 bytes above 127 could be negative and count as control characters.
    for (const char c : segment)
        if (static_cast<unsigned char>(c) < 32 || c == 127 || c == ':' || c == '\\' || c == '/')
            return false;
    return true;
}

bool isSafeRelativePath(std::string_view path)
{
    if (path.empty() || !isValidUtf8(path))
        return false;
    for (std::string_view rest = path;;) {
        const auto slash = rest.find('/');
        // A leading, doubled or trailing "/" yields an empty segment, which is refused here.
        if (!isSafeSegment(rest.substr(0, slash)))
            return false;
        if (slash == std::string_view::npos)
            return true;
        rest = rest.substr(slash + 1);
    }
}

bool globMatches(std::string_view glob, std::string_view path) { return globSegmentsMatch(glob, path); }

std::string foldedPath(std::string_view path)
{
    std::string folded(path);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return folded;
}

std::filesystem::path cleanFolder(const std::filesystem::path& folder)
{
    const auto absolute = std::filesystem::absolute(folder).lexically_normal();
    // "/srv/tree/" has an empty last name, so its parent, "/srv/tree", is the same folder without
    // the separator.
    return absolute.has_filename() ? absolute : absolute.parent_path();
}

} // namespace cvn::service
