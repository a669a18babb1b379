#pragma once
// The download role: the build tree under ROOT served read-only below "/downloads/"
// (the downloadBase of service.json), as plain static files, the way nginx or a CDN
// would serve the same tree.
//
// - GET and HEAD; one byte range per request (byte_range.h): 206 with Content-Range,
//   416 with "Content-Range: bytes */SIZE" when unsatisfiable or malformed, 200 with
//   the whole file without a Range header. Accept-Ranges: bytes on every file answer.
// - Files are streamed from disk in pieces, never loaded whole.
// - Only plain files inside ROOT are served: the raw request path is decoded here, and
//   an encoded "/" or "\", a NUL, a "." or ".." segment, an empty segment, a query, or a
//   file whose real location (links followed) lies outside ROOT answers 404.
// - An optional SendThrottle limits the total rate of all answers together.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace cvn::service {

class SendThrottle;

constexpr std::string_view kDownloadPrefix = "/downloads/";

// The file that a raw request target names inside root, or none when it names
// nothing servable there (see above). root must be a canonical path.
std::optional<std::filesystem::path> resolveDownloadTarget(const std::filesystem::path& root, std::string_view target);

// Registers the routes. root and throttle (may be null) must outlive the server.
void installContentRoutes(httplib::Server& server, const std::filesystem::path& root, SendThrottle* throttle);

} // namespace cvn::service
