#pragma once
// The reference launcher service as one object: its data folder, keys, TLS identity,
// store and HTTPS server. Construction prepares everything (and seeds the demo data
// when asked); start() binds a loopback port, writes "service.json" and serves on
// background threads until stop().
//
// Data folder (created with mode 0700):
//   service.db             SQLite store (WAL), unless a PostgreSQL database is given
//   sealing.key            X25519 key that opens sealed sign-in bodies (0600)
//   signing.key            Ed25519 key that signs launcher offers and manifests (0600)
//   ca.pem, ca.key         the local certificate authority (key 0600)
//   server.pem, server.key the server certificate for 127.0.0.1 and localhost
//   service.json           {"serviceBase", "downloadBase", "caFile", "publicKey"}
//   publisher.pub          the key builds must verify with (manifest_key.h)
//   demo-publisher/        the demo's own publisher pair (--demo without --publisher-key)
//   content/               the demo's download tree (--demo without --content)
//   game-servers.json      with --demo: the demo games' server secrets (0600)

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "service/common/clock.h"

namespace cvn::service {

struct ServiceOptions {
    std::filesystem::path dataDir;
    // The PostgreSQL database shared by several instances (a libpq connection string);
    // none: the SQLite file service.db of the data folder.
    std::optional<std::string> databaseUrl;
    std::string host = "127.0.0.1"; // loopback only: "127.0.0.1" or "localhost"
    int port = 0;                   // 0: any free port
    bool demo = false;
    const Clock* clock = nullptr;   // the system clock when none
    int threads = 16;
    bool logRequests = false;       // one line per request on standard error
    // With logRequests: the lines go to this file (appended) instead of standard error.
    std::optional<std::filesystem::path> requestLog;
    // Builds and downloads.
    std::optional<std::filesystem::path> publisherKey; // publisher.pub builds must verify with
    std::optional<std::filesystem::path> contentRoot;  // the tree served below /downloads/
    std::optional<std::string> downloadBase;           // announced instead of our /downloads
    std::int64_t throttleBytesPerSecond = 0;           // 0: no limit on the send rate
    std::string demoSize = "small";                    // "small" or "large" demo builds
};

struct ServiceEndpoints {
    int port = 0;
    std::string serviceBase;  // "https://127.0.0.1:<port>"
    std::string downloadBase; // serviceBase + "/downloads"
    std::filesystem::path caFile;
    std::string publicKey;    // base64 of the Ed25519 key of manifests (and offers)
};

class LauncherService {
public:
    // Throws std::runtime_error (or a subclass) when the data folder, a key, the TLS
    // identity or the store cannot be prepared, or the host is not a loopback one.
    explicit LauncherService(ServiceOptions options);
    ~LauncherService();
    LauncherService(const LauncherService&) = delete;
    LauncherService& operator=(const LauncherService&) = delete;

    // Binds, writes service.json and starts serving; throws when the port cannot be
    // bound. Sets SIGPIPE to be ignored for the whole process, as servers do.
    ServiceEndpoints start();
    // Stops serving and waits for the server thread; safe to call more than once.
    void stop();
    // Blocks until the server stops (by stop() from another thread).
    void wait();

private:
    struct Parts;
    std::unique_ptr<Parts> m;
};

} // namespace cvn::service
