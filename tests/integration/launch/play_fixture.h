#pragma once
// Play against a scripted service: a controller on a manual clock with the real play
// wiring, whose signed calls go to an in-process TLS server that answers sealed
// session, queue and manifest answers in the order a test lines them up. The install
// job's entry points record what they were asked. The game is "Night Harbor" ("nh")
// in a folder of three files (the executable, a content file and a state file), with
// or without a client record; its manifest is signed by a key of the test's own.

#include "app/launcher_controller.h"
#include "app/play_wiring.h"
#include "core/manual_clock.h"
#include "install/client_record_saver.h"
#include "install/download_error_log.h"
#include "net/api_client.h"

#include "support/temp_dir.h"
#include "support/tls_test_server.h"
#include "unit/selfupdate/offer_signer.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cvn::test {

inline constexpr const char* kGameId = "nh";
inline constexpr const char* kTitle = "Night Harbor";

class PlayFixture : public ::testing::Test {
public: // the case tables arrange the fixture from outside
    PlayFixture();
    ~PlayFixture() override;

    // --- The game folder ---------------------------------------------------------
    // Writes the three files (the executable a copy of program) and records the
    // install at version 1.0.0.
    void installFiles(const std::filesystem::path& program = "/bin/true");
    // A client record matching the files on disk, for the current manifest's build.
    void writeMatchingRecord(std::optional<std::int64_t> stateRules = 1, const std::string& buildId = "current",
                             const std::string& version = "2.0.0");
    void rewriteFile(const std::string& relativePath, const std::string& content);
    std::string folder() const;

    // --- The scripted service ------------------------------------------------------
    // The session answers, one per request; the last one repeats.
    void scriptSessions(std::vector<CannedResponse> answers);
    void scriptQueuePolls(std::vector<CannedResponse> answers);
    // Serves the manifest of the files on disk (version 2.0.0), signed, or with
    // another build's signature.
    void serveManifest(bool validSignature = true);
    // The fetched manifest as the service serves it.
    FetchedManifest currentManifest() const;

    static CannedResponse sealed(const std::string& plainJson);
    static CannedResponse grant(const std::string& token, const std::string& profile = "");
    static CannedResponse queuePlace(int position, int total, int minutes);
    static CannedResponse updateRequired();
    static CannedResponse refused(int status, const std::string& error);

    // --- Running ---------------------------------------------------------------------
    // Play (attempt 0) to its end.
    void play(int attempt = 0);
    std::size_t requests(const std::string& tail) const;
    std::vector<std::string> logLines() const;
    std::string lastToast() const; // "title / message", or ""

    TempDir dir;
    ManualClock clock;
    ScopedClock useClock{clock};
    TlsTestServer server;
    OfferSigner signer;
    std::unique_ptr<ApiClient> api;
    DownloadErrorLog errorLog{dir.path()};
    ClientRecordSaver saver{errorLog};
    std::unique_ptr<LauncherController> controller;
    std::unique_ptr<PlayWiring> wiring;

    std::vector<Toast> toasts;
    std::vector<std::string> startedJobs;           // game ids
    std::optional<HandedOverCheck> handedOver;
    int adoptions = 0;
    int resumes = 0;
    // Runs inside each adoption (a test moves the clock there).
    std::function<void()> duringAdoption;
    std::map<std::string, std::string> files; // relative path -> content of the non-executable files

private:
    void scripted(const std::string& path, std::vector<CannedResponse> answers);
    std::string manifestText() const;

    mutable std::mutex m_scriptLock;
    std::map<std::string, std::deque<CannedResponse>> m_scripts;
};

} // namespace cvn::test
