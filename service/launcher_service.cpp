/*
 * Assembles the store, keys, account and play components and the HTTPS server into one object and
 * runs its listener on a thread. Constructing Parts prepares all of it in member order, then seeds
 * demo data, prepares builds and installs the routes, whose handlers share those members. start()
 * binds the port, launches the listener and writes the description file once it is running. stop()
 * ends the listener and joins it, and wait() just joins; both go through Parts::join(), so they
 * may be called from different threads.
 */
#include "service/launcher_service.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include <httplib.h>

#include "core/files.h"
#include "core/json.h"
#include "service/accounts/account_feeds.h"
#include "service/accounts/accounts.h"
#include "service/accounts/api_routes.h"
#include "service/accounts/catalogue.h"
#include "service/accounts/diagnostics_sink.h"
#include "service/accounts/launcher_offer.h"
#include "service/accounts/sealed_envelope.h"
#include "service/accounts/session_table.h"
#include "service/accounts/sign_in.h"
#include "service/accounts/signed_request.h"
#include "service/common/base64.h"
#include "service/common/key_files.h"
#include "service/common/tls_material.h"
#include "service/content/builds.h"
#include "service/content/content_server.h"
#include "service/content/manifest_key.h"
#include "service/content/manifest_route.h"
#include "service/content/publisher_keys.h"
#include "service/content/send_throttle.h"
#include "service/demo/demo_builds.h"
#include "service/demo/demo_game_servers.h"
#include "service/demo/demo_seed.h"
#include "service/play/play_routes.h"
#include "service/play/play_sessions.h"
#include "service/storage/database.h"
#include "service/storage/open_store.h"

namespace cvn::service {
namespace fs = std::filesystem;
namespace {

// Maps "localhost" to the numeric address, so binding and the announced serviceBase use the same
// one. Any other spelling throws, "::1" included.
std::string loopbackHost(const std::string& host)
{
    if (host == "127.0.0.1" || host == "localhost")
        return "127.0.0.1";
    throw std::runtime_error("cvn-service listens on loopback only (127.0.0.1 or localhost), not " + host);
}

// Every instance sharing a store derives the same key from the same sealing.key.
constexpr std::string_view kSessionStorageKeyPurpose = "cvn-session-store-v1";

} // namespace

// Members are initialised in the order they are declared, and many take a reference to an earlier
// one: accounts needs db, db needs store, store needs dataDir. Moving a declaration can therefore
// hand out a reference to something not yet built. Destruction runs the other way, so the server
// goes before the components its handlers use.
struct LauncherService::Parts {
    explicit Parts(ServiceOptions o)
        : options(std::move(o)),
          clock(options.clock ? *options.clock : systemClock),
          dataDir(createPrivateFolder(options.dataDir)),
          host(loopbackHost(options.host)),
          sealingKey(loadOrCreatePrivateKey(dataDir / "sealing.key", EVP_PKEY_X25519)),
          signingKey(loadOrCreatePrivateKey(dataDir / "signing.key", EVP_PKEY_ED25519)),
          tls(loadOrCreateTls(dataDir, clock.now())),
          store(openStore(dataDir, options.databaseUrl, unixSeconds(clock.now()))),
          db(*store),
          accounts(db),
          sessions(db, sealingKey.storageKey(kSessionStorageKeyPurpose)),
          signIn(db, accounts, sessions, clock),
          verifier(db, sessions, clock),
          catalogue(db, clock),
          feeds(db, clock),
          offers(db),
          diagnostics(db, clock),
          api{clock, accounts, signIn, verifier, catalogue, feeds, offers, diagnostics, sealingKey, db},
          builds(db),
          play(db, clock, offers),
          server([this](SSL_CTX& context) { return setUpTls(context); })
    {
        // Runs before prepareBuilds(), so the demo games are in the catalogue when their first
        // builds are published.
        if (options.demo)
            seedDemo(db, clock);
        prepareBuilds();
        // Downloads hold a connection each for as long as they stream.
        const int threads = contentRoot ? std::max(options.threads, 32) : options.threads;
        // The server calls this when it starts listening, after this constructor has returned,
        // hence the capture by value. It takes ownership of the pool.
        server.new_task_queue = [threads] { return new httplib::ThreadPool(std::size_t(threads)); };
        server.set_payload_max_length(kMaxApiBodyBytes);
        // An idle kept-alive connection occupies a worker thread, so it is let go after two
        // seconds.
        server.set_keep_alive_timeout(2);
        // An answer goes out in more than one write (head, body): without this, each
        // later write waits for the peer's delayed acknowledgement of the first.
        server.set_tcp_nodelay(true);
        if (options.logRequests)
            logRequests();
        installApiRoutes(server, api);
        installManifestRoute(server, api, db, builds);
        installPlayRoutes(server, api, play);
        // The throttle pointer is null when no rate limit is set; Parts keeps the ownership.
        if (contentRoot)
            installContentRoutes(server, *contentRoot, throttle.get());
    }

    // Settles which publisher key applies, then the content folder and the throttle, and last
    // publishes the demo's builds. The constructor reads contentRoot and throttle afterwards to
    // size the thread pool and install the download routes.
    void prepareBuilds()
    {
        // A given key wins over the demo's own pair, also when both options are set.
        if (options.publisherKey)
            adoptPublisherKey(dataDir, *options.publisherKey);
        else if (options.demo)
            prepareDemoPublisher(dataDir, signingKey.get());
        if (options.contentRoot || options.demo) {
            const fs::path root = options.contentRoot.value_or(dataDir / "content");
            // Must come before canonical(), which fails on a path that does not exist. The
            // canonical form is absolute and free of symbolic links.
            fs::create_directories(root);
            contentRoot = fs::canonical(root);
        }
        if (options.throttleBytesPerSecond > 0)
            throttle = std::make_unique<SendThrottle>(options.throttleBytesPerSecond);
        if (!options.demo)
            return;
        // The demo holds no private key to match a given public one, so it cannot sign builds and
        // stops here.
        if (options.publisherKey) {
            std::fprintf(stderr, "cvn-service: with --publisher-key the demo publishes no builds of its own; "
                                 "publish them with cvn-publish build and admin publish\n");
            return;
        }
        // Owns the key that demo.signingKey borrows, so it has to outlive the publishing call
        // below.
        const PKey demoKey = readPublisherPrivateKey(demoPublisherFolder(dataDir));
        DemoBuildSettings demo;
        demo.dataDir = dataDir;
        demo.contentRoot = *contentRoot;
        demo.size = options.demoSize;
        demo.signingKey = demoKey.get();
        demo.executable = demoGameExecutable().value_or(fs::path());
        if (demo.executable.empty())
            std::fprintf(stderr, "cvn-service: cvn-demo-game was not found next to cvn-service; new demo builds carry "
                                 "a placeholder in its place (build the cvn-demo-game target to play them)\n");
        rememberDemoSettings(db, demo);
        publishFirstDemoBuilds(db, demo, unixSeconds(clock.now()));
    }

    // Called from the server's constructor, so tls must be ready by then. OpenSSL answers 1 for
    // success; any failed step returns false, which leaves the server invalid and makes start()
    // throw. The last check confirms that key and certificate belong together.
    bool setUpTls(SSL_CTX& context)
    {
        return SSL_CTX_set_min_proto_version(&context, TLS1_2_VERSION) == 1
            && SSL_CTX_use_certificate(&context, tls.serverCertificate.get()) == 1
            && SSL_CTX_use_PrivateKey(&context, tls.serverKey.get()) == 1 && SSL_CTX_check_private_key(&context) == 1;
    }

    ServiceOptions options;
    SystemClock systemClock;
    // Refers either to the caller's clock, which must then outlive the service, or to systemClock
    // above.
    const Clock& clock;
    fs::path dataDir;
    std::string host;
    SealingKey sealingKey;
    PKey signingKey;
    TlsMaterial tls;
    std::unique_ptr<Database> store;
    Database& db;
    Accounts accounts;
    SessionTable sessions;
    SignIn signIn;
    SignedRequestVerifier verifier;
    Catalogue catalogue;
    AccountFeeds feeds;
    LauncherOffers offers;
    DiagnosticsSink diagnostics;
    ApiComponents api;
    Builds builds;
    // Empty means that no download routes are installed.
    std::optional<fs::path> contentRoot;
    std::unique_ptr<SendThrottle> throttle;
    PlaySessions play;
    // Closed by its deleter. The logger holds the bare pointer, so this is declared before the
    // server and closed after it is gone.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> requestLogFile{nullptr, &std::fclose};
    httplib::SSLServer server;
    std::thread listener;
    // Set by the listener thread and read by start(), hence atomic.
    std::atomic<bool> listenerEnded{false};
    std::mutex joinMutex;

    // One line per request: method, path, status and, for a body of known length, its
    // bytes ("GET /downloads/g/1.0/files/a.pak 206 1048576"), so the bytes a download
    // fetched can be added up.
    void logRequests()
    {
        std::FILE* out = stderr;
        if (options.requestLog) {
            requestLogFile.reset(std::fopen(options.requestLog->c_str(), "a"));
            if (!requestLogFile)
                throw std::runtime_error("cannot write the request log " + options.requestLog->string());
            out = requestLogFile.get();
        }
        // A response without Content-Length gets no trailing space: the line ends at the status.
        server.set_logger([out](const httplib::Request& request, const httplib::Response& response) {
            const std::string length = response.get_header_value("Content-Length");
            std::fprintf(out, "%s %s %d%s%s\n", request.method.c_str(), request.path.c_str(), response.status,
                         length.empty() ? "" : " ", length.c_str());
            // Flushes line by line, so a reader of the log file need not wait for a buffer to
            // fill.
            std::fflush(out);
        });
    }

    // Joining one std::thread from two threads at once is undefined, so callers take turns: the
    // second waits for the first, then finds nothing left to join. It also returns at once when
    // the listener was not started.
    void join()
    {
        std::lock_guard guard(joinMutex);
        if (listener.joinable())
            listener.join();
    }
};

LauncherService::LauncherService(ServiceOptions options) : m(std::make_unique<Parts>(std::move(options))) {}

// Destroying a std::thread that is still joinable would terminate the process, so the listener is
// joined before Parts goes.
LauncherService::~LauncherService() { stop(); }

// Returns once the server is running and service.json is written. Binding happens on the caller's
// thread, so a port that is taken is reported here as an exception.
ServiceEndpoints LauncherService::start()
{
    if (!m->server.is_valid())
        throw std::runtime_error("cvn-service: the TLS context could not be set up");
    // A client that goes away while its answer is being written must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Both ways of binding end in one check: a free port comes back as its number, and a failed
    // bind as a value that is not positive.
    int port = m->options.port;
    if (port == 0)
        port = m->server.bind_to_any_port(m->host);
    else if (!m->server.bind_to_port(m->host, port))
        port = -1;
    if (port <= 0)
        throw std::runtime_error("cvn-service: cannot listen on " + m->host + ":" + std::to_string(m->options.port));
    m->listener = std::thread([this] {
        m->server.listen_after_bind();
        m->listenerEnded = true;
    });
    // stop() only reaches a server that has begun listening.
    while (!m->server.is_running() && !m->listenerEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (m->listenerEnded) {
        m->join();
        throw std::runtime_error("cvn-service: the server stopped at once");
    }

    ServiceEndpoints endpoints;
    endpoints.port = port;
    endpoints.serviceBase = "https://" + m->host + ":" + std::to_string(port);
    endpoints.downloadBase = m->options.downloadBase.value_or(endpoints.serviceBase + "/downloads");
    endpoints.caFile = m->tls.caFile;
    // A manifest key stored in the data folder takes precedence; without one, the public half of
    // the service's own signing key is announced.
    endpoints.publicKey = encodeBase64(storedManifestKey(m->dataDir).value_or(rawPublicKey(m->signingKey.get())));
    const Json description{{"serviceBase", endpoints.serviceBase},
                           {"downloadBase", endpoints.downloadBase},
                           {"caFile", endpoints.caFile.string()},
                           {"publicKey", endpoints.publicKey}};
    // service.json last: scripts and tests take it as the sign that the service is up,
    // so whatever else they read (the demo's game-server secrets) must be there by then.
    if (m->options.demo)
        writeDemoGameServers(m->dataDir, m->db, endpoints, unixSeconds(m->clock.now()));
    // Written atomically, so a script polling for the file does not read half of it.
    if (const auto written = writeFileAtomically(m->dataDir / "service.json", description.dump(2) + "\n"); !written)
        throw std::runtime_error("cvn-service: cannot write service.json: " + written.error);
    return endpoints;
}

// The server is told to stop before the join mutex is taken. A thread in wait() holds that mutex
// until the listener ends, so the reverse order would leave both waiting for ever.
void LauncherService::stop()
{
    m->server.stop();
    m->join();
}

void LauncherService::wait() { m->join(); }

} // namespace cvn::service
