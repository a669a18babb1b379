#pragma once
// Downloads a signed installer into a file: streamed, hashed as it arrives, never
// more than the published size kept, and handed back only when the closed file has
// exactly the published size and SHA-256. Every failure deletes the file and raises
// UpdateError with its message:
//   "server returned " + status                     any status other than 200
//   "the download is larger than published"        one byte too many (not written)
//   "the download stopped at N of S bytes"         the body ended early
//   "the download doesn't match the published file" wrong SHA-256
//   "the connection stalled"                        a time limit passed (connect, head,
//                                                   or no data for bodyIdle)
//   "download failed (" + error + ")"               anything else

#include "core/clock.h"
#include "net/http_client.h"
#include "selfupdate/update_offer.h"

#include <cstdint>
#include <filesystem>
#include <functional>

#include <qcoro/qcorotask.h>

namespace cvn {

struct InstallerDownloadLimits {
    HttpTimeouts http{Millis(10000), Millis(10000), Millis(30000), std::nullopt};
    // The body may take as long as it needs, but not stand still this long (a server
    // that stops sending would otherwise hold the update for ever).
    Millis bodyIdle{30000};
};

// A downloaded installer whose size and SHA-256 were checked after the file was closed.
// Only downloadInstallerFile makes one.
class VerifiedInstaller {
public:
    const std::filesystem::path& file() const { return m_file; }
    const InstallerInfo& info() const { return m_info; }

private:
    friend QCoro::Task<VerifiedInstaller> downloadInstallerFile(HttpClient&, InstallerInfo, std::filesystem::path,
                                                                std::function<void(std::int64_t, std::int64_t)>,
                                                                InstallerDownloadLimits);
    VerifiedInstaller(std::filesystem::path file, InstallerInfo info) : m_file(std::move(file)), m_info(std::move(info)) {}

    std::filesystem::path m_file;
    InstallerInfo m_info;
};

// progress(received, size) after every written piece. The file's folder must exist.
QCoro::Task<VerifiedInstaller> downloadInstallerFile(HttpClient& http, InstallerInfo info,
                                                     std::filesystem::path file,
                                                     std::function<void(std::int64_t, std::int64_t)> progress,
                                                     InstallerDownloadLimits limits);

} // namespace cvn
