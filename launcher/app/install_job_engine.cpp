/*
 * Assembles the set of functions an install job runs on, binding each to the real network, worker
 * and platform code. The job sees only these functions and the DownloadPass interface. The
 * controller, API client, session, transfer thread and error log are captured by reference, so
 * they must outlive the engine and its copies. Slow disk and registry work goes to workers, while
 * log lines are written after returning from them.
 */
#include "app/install_job_engine.h"

#include "app/launcher_controller.h"
#include "app/session_manager.h"
#include "core/build_settings.h"
#include "core/debug_log.h"
#include "core/worker_pool.h"
#include "install/download_session.h"
#include "install/game_closing.h"
#include "install/manifest_fetch.h"
#include "install/manifest_verification.h"
#include "install/obsolete_files.h"
#include "install/partial_files.h"
#include "platform/game_registry.h"

#include <memory>

namespace cvn {
namespace {

// Adapts DownloadSession to the interface by forwarding each call. It owns the session, so one
// pass stands for one session, and destroying the pass destroys it.
class SessionPass final : public DownloadPass {
public:
    SessionPass(TransferThread& transfers, DownloadInputs inputs, DownloadCallbacks callbacks)
        : m_session(transfers, std::move(inputs), std::move(callbacks), HttpClientOptions{.caFile = buildSettings().caFile})
    {
    }
    QCoro::Task<DownloadResult> run() override { return m_session.run(); }
    void pause() override { m_session.pause(); }
    void cancel() override { m_session.cancel(); }

private:
    DownloadSession m_session;
};

} // namespace

InstallJobEngine installJobEngine(LauncherController& controller, ApiClient& api, SessionManager& session,
                                  TransferThread& transfers, const DownloadErrorLog& errorLog)
{
    InstallJobEngine engine;
    // Held by a shared_ptr so that copies of the engine go on using the same context, not one
    // each.
    auto fetchContext = std::make_shared<ManifestFetchContext>(ManifestFetchContext{
        api,
        [&session](SignedCall call) { return session.callWithSession(std::move(call)); },
        manifestPublicKey(),
        {},
        [&controller](const std::string& title, const std::string& message) { controller.toastError(title, message); },
    });
    engine.fetchManifest = [fetchContext](std::string gameId) { return fetchManifest(*fetchContext, std::move(gameId)); };
    engine.makePass = [&transfers](DownloadInputs inputs, DownloadCallbacks callbacks) -> std::unique_ptr<DownloadPass> {
        return std::make_unique<SessionPass>(transfers, std::move(inputs), std::move(callbacks));
    };
    // Read at each call and not stored when the engine is built.
    engine.downloadBase = [] { return buildSettings().downloadBase; };
    // The parameters are taken by value so that they live in the coroutine while it waits;
    // references could dangle once the caller moves on.
    engine.closeGame = [&controller, &errorLog](GameRecord game, std::string folder,
                                                std::vector<std::string> names) -> QCoro::Task<void> {
        // The hooks refer to the controller and the log themselves, not to this lambda, and are
        // moved into the closing task.
        GameClosingHooks hooks{
            [&controller](const std::string& title, const std::string& text) { controller.toastInfo(title, text); },
            [&errorLog](const std::string& line) { errorLog.append(line); },
        };
        auto closing = closeGameForUpdate(std::move(game), std::move(folder), std::move(names), std::move(hooks));
        co_await closing;
    };
    engine.removeObsoleteFiles = [&errorLog](std::string folder, Manifest manifest) -> QCoro::Task<void> {
        // The lines are written here, on the interface thread, in the order they came.
        auto removing = runOnWorker([folder = std::move(folder), manifest = std::move(manifest)] {
            // The worker fills a list of its own and returns it, so the error log is not touched
            // from two threads.
            std::vector<std::string> lines;
            removeObsoleteFiles(folder, manifest, [&lines](const std::string& line) { lines.push_back(line); });
            return lines;
        });
        const std::vector<std::string> lines = co_await removing;
        // The log is reached through the lambda's capture after the wait, so the stored function
        // must stay alive until the task completes.
        for (const std::string& line : lines)
            errorLog.append(line);
    };
    engine.writeRegistryEntry = [](std::string gameId, std::string folder, std::string version) {
        // Nobody waits for the entry (it only helps a later launcher find the game);
        // on Windows it runs the reg tool, so it goes to a worker.
        workerPool().start([gameId = std::move(gameId), folder = std::move(folder), version = std::move(version)] {
            const std::string error = platform::writeGameRegistryEntry(gameId, folder, version);
            if (!error.empty())
                debugOutput("game registry: write failed (" + error + ")");
        });
    };
    // Takes the game folder, not the partial one; the partial folder's path is derived from it
    // here.
    engine.removePartialFolder = [](std::string folder) { return removePartialFolder(partialFolderOf(folder)); };
    return engine;
}

} // namespace cvn
