/*
 * Serves files below a root folder over HTTP. A request goes from the route to serveFile, which
 * has resolveDownloadTarget turn the raw target into a real file, opens it, and has parseByteRange
 * choose the bytes. The body is not read there: a content provider reads it piece by piece while
 * the library sends. Each answer has its own open file, so answers do not disturb each other's
 * read position, but all share one throttle if there is one.
 */
#include "service/content/content_server.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <httplib.h>

#include "service/content/build_paths.h"
#include "service/content/byte_range.h"
#include "service/content/send_throttle.h"

namespace cvn::service {
namespace fs = std::filesystem;
namespace {

// The most that one provider call reads, which bounds the buffer of each answer whatever the
// file's size.
constexpr std::size_t kSendPiece = 256 * 1024;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent-decoding that refuses what would change the path's shape once decoded.
std::optional<std::string> decodePath(std::string_view raw)
{
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            out += raw[i];
            continue;
        }
        // Both hex digits must be present: in "a%4" the "%" is at index 1, and 1 + 2 reaches the
        // length 3, so it is refused.
        if (i + 2 >= raw.size())
            return std::nullopt;
        const int high = hexValue(raw[i + 1]), low = hexValue(raw[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        const char c = char(high * 16 + low);
        // "a%2Fb" would otherwise turn one segment into two. Decoding happens once, so "%252F"
        // becomes the plain text "%2F" and not a separator.
        if (c == '/' || c == '\\' || c == '\0')
            return std::nullopt;
        out += c;
        i += 2;
    }
    return out;
}

// Closes the file when its last holder goes. The content provider shares ownership, because it
// still reads after serveFile has returned.
struct OpenFile {
    std::FILE* file = nullptr;
    ~OpenFile()
    {
        if (file)
            std::fclose(file);
    }
};

void refuseRange(httplib::Response& response, std::int64_t size)
{
    response.status = 416;
    response.set_header("Content-Range", "bytes */" + std::to_string(size));
    response.set_content(R"({"error":"range not satisfiable"})", "application/json");
}

void serveFile(const httplib::Request& request, httplib::Response& response, const fs::path& root,
               SendThrottle* throttle)
{
    const auto file = resolveDownloadTarget(root, request.target);
    if (!file) {
        response.status = 404;
        response.set_content(R"({"error":"not found"})", "application/json");
        return;
    }
    std::error_code error;
    const auto size = std::int64_t(fs::file_size(*file, error));
    auto opened = std::make_shared<OpenFile>();
    if (!error)
        opened->file = std::fopen(file->c_str(), "rb");
    if (error || !opened->file) {
        response.status = 404;
        response.set_content(R"({"error":"not found"})", "application/json");
        return;
    }
    const ByteRange range = parseByteRange(request.get_header_value("Range"), size);
    // The library would apply its own reading of the Range header to the answer; this
    // server answers ranges itself, so the request's parsed ranges are dropped.
    const_cast<httplib::Request&>(request).ranges.clear();
    if (range.kind == ByteRange::Kind::unsatisfiable || range.kind == ByteRange::Kind::malformed)
        return refuseRange(response, size);
    response.set_header("Accept-Ranges", "bytes");
    response.set_header("Cache-Control", "no-transform");
    const std::int64_t first = range.kind == ByteRange::Kind::part ? range.first : 0;
    const std::int64_t length = range.kind == ByteRange::Kind::part ? range.last - range.first + 1 : size;
    response.status = range.kind == ByteRange::Kind::part ? 206 : 200;
    if (range.kind == ByteRange::Kind::part)
        response.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last)
                                                 + "/" + std::to_string(size));
    // Only an empty file asked for without a range gets here, as a part has at least one byte.
    // There is nothing to stream.
    if (length == 0) {
        response.set_content("", "application/octet-stream");
        return;
    }
    response.set_content_provider(
        std::size_t(length), "application/octet-stream",
        [opened, first, throttle](std::size_t offset, std::size_t wanted, httplib::DataSink& sink) {
            std::vector<char> buffer(std::min(wanted, kSendPiece));
            // offset counts from the start of the answer, not of the file: for bytes 900 to 999
            // the first call has offset 0 and seeks to 900.
            if (::fseeko(opened->file, off_t(first + std::int64_t(offset)), SEEK_SET) != 0)
                return false;
            const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), opened->file);
            // No bytes means a read error or a file that became shorter after its size was taken.
            // Returning false ends the answer, since the promised length can no longer be met.
            if (got == 0)
                return false;
            // The throttle is charged with the bytes really read, which may be fewer than the
            // buffer holds, before they are sent.
            if (throttle)
                throttle->take(std::int64_t(got));
            return sink.write(buffer.data(), got);
        });
}

} // namespace

std::optional<fs::path> resolveDownloadTarget(const fs::path& root, std::string_view target)
{
    if (target.substr(0, kDownloadPrefix.size()) != kDownloadPrefix || target.find('?') != std::string_view::npos
        || target.find('#') != std::string_view::npos)
        return std::nullopt;
    const auto relative = decodePath(target.substr(kDownloadPrefix.size()));
    // The check runs on the decoded text, so "%2e%2e" is refused just like "..".
    if (!relative || !isSafeRelativePath(*relative))
        return std::nullopt;
    std::error_code error;
    // canonical follows links and fails when the path does not exist, so the test below sees the
    // file's real location.
    const fs::path real = fs::canonical(root / *relative, error);
    if (error || !fs::is_regular_file(real, error))
        return std::nullopt;
    // Links may point anywhere inside the tree, never out of it.
    const auto [rootEnd, realIt] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    // Comparing whole path components matters: with root "/srv/tree", the file "/srv/tree2/a"
    // shares the text prefix but differs in its second name, so it is refused.
    if (rootEnd != root.end())
        return std::nullopt;
    return real;
}

void installContentRoutes(httplib::Server& server, const fs::path& root, SendThrottle* throttle)
{
    const std::string pattern = std::string(kDownloadPrefix) + ".*";
    // root is captured by reference and throttle as a pointer, so neither is kept alive by the
    // route.
    server.Get(pattern, [&root, throttle](const httplib::Request& request, httplib::Response& response) {
        serveFile(request, response, root, throttle);
    });
}

} // namespace cvn::service
