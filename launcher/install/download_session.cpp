/*
 * Runs one BlockDownloader on the transfer thread and brings its events and result back to the
 * caller's thread. run() hands the inputs and the relay's transfer side to runDownloader, which
 * publishes the downloader in Shared while it lives. pause() and cancel() set a flag there and
 * then post a call to that downloader. Both threads hold Shared through a shared_ptr, so a late
 * post stays valid after the session is gone.
 */
#include "install/download_session.h"

#include "install/block_reuse.h"
#include "platform/disk_space.h"

#include <algorithm>
#include <cstdint>

namespace cvn {

// What the caller's thread and the transfer thread share: the flags (any thread),
// and the running downloader (the transfer thread only).
struct DownloadSession::Shared {
    StopRequest stop;
    // Points into runDownloader's coroutine frame; null before the downloader exists and once it
    // has ended.
    BlockDownloader* downloader = nullptr;
};

QCoro::Task<DownloadResult> DownloadSession::runDownloader(std::shared_ptr<Shared> shared, DownloadInputs inputs,
                                                           DownloadCallbacks callbacks, HttpClientOptions trust,
                                                           DownloadTunables tunables,
                                                           ConnectionTunables connectionTunables)
{
    // The downloader is given a reference to shared->stop; the shared_ptr parameter in this frame
    // keeps that alive as long as the downloader.
    BlockDownloader downloader(std::move(inputs), std::move(callbacks), std::move(trust), shared->stop, tunables,
                               connectionTunables);
    shared->downloader = &downloader;
    DownloadOutcome outcome = DownloadOutcome::failed;
    std::exception_ptr escaped;
    try {
        auto running = downloader.run();
        outcome = co_await running;
    } catch (...) {
        escaped = std::current_exception();
    }
    // Cleared on both ways out, before the downloader is destroyed. A pause or cancel posted
    // earlier but run later then finds null instead of a dangling pointer.
    shared->downloader = nullptr;
    if (escaped)
        std::rethrow_exception(escaped);
    co_return downloader.result(outcome);
}

DownloadInputs withDefaultHooks(DownloadInputs inputs)
{
    if (!inputs.freeBytes) {
        inputs.freeBytes = [](const std::string& folder) -> std::optional<std::int64_t> {
            const std::optional<std::uint64_t> free = platform::freeBytes(folder);
            if (!free)
                return std::nullopt;
            // Capped first, because a count above INT64_MAX would turn negative in the cast and
            // read as a full disk.
            return static_cast<std::int64_t>(std::min<std::uint64_t>(*free, INT64_MAX));
        };
    }
    if (!inputs.reuseBlocks) {
        inputs.reuseBlocks = [](const std::filesystem::path& oldFile, const std::filesystem::path& partial,
                                std::int64_t size, const ManifestBlocks& blocks) {
            return reuseBlocks(oldFile, partial, size, blocks);
        };
    }
    return inputs;
}

DownloadSession::DownloadSession(TransferThread& transfers, DownloadInputs inputs, DownloadCallbacks callbacks,
                                 HttpClientOptions trust, DownloadTunables tunables,
                                 ConnectionTunables connectionTunables, Millis progressGap)
    : m_transfers(transfers), m_inputs(withDefaultHooks(std::move(inputs))), m_trust(std::move(trust)),
      m_tunables(tunables), m_connectionTunables(connectionTunables), m_receiver(std::make_unique<QObject>()),
      m_relay(std::make_unique<DownloadEventRelay>(m_receiver.get(), std::move(callbacks), progressGap)),
      m_shared(std::make_shared<Shared>())
{
}

DownloadSession::~DownloadSession() = default;

QCoro::Task<DownloadResult> DownloadSession::run()
{
    // Moves the inputs out of the session, which is why run() works only once. The lambda captures
    // no this, only values and its own reference to Shared.
    auto running = m_transfers.run([shared = m_shared, inputs = std::move(m_inputs),
                                    callbacks = m_relay->transferSide(), trust = m_trust, tunables = m_tunables,
                                    connectionTunables = m_connectionTunables]() mutable {
        return runDownloader(shared, std::move(inputs), std::move(callbacks), std::move(trust), tunables,
                             connectionTunables);
    });
    // The exception is held until the relay is flushed, so the callbacks are delivered before
    // run() raises as well as before it answers.
    std::exception_ptr escaped;
    DownloadResult result;
    try {
        result = co_await running;
    } catch (...) {
        escaped = std::current_exception();
    }
    // Events the run reported are queued before its end reached this thread.
    m_relay->flush();
    if (escaped)
        std::rethrow_exception(escaped);
    co_return result;
}

void DownloadSession::pause()
{
    // The flag comes first and takes effect without waiting for the transfer thread's queue; it
    // also covers a run whose downloader does not exist yet, for which the posted call does
    // nothing.
    m_shared->stop.pause = true;
    m_transfers.post([shared = m_shared] {
        if (shared->downloader)
            shared->downloader->requestPause();
    });
}

void DownloadSession::cancel()
{
    // Leaves an earlier pause flag set; stopOutcome() looks at cancel first, so cancelling a
    // paused run still answers cancelled.
    m_shared->stop.cancel = true;
    m_transfers.post([shared = m_shared] {
        if (shared->downloader)
            shared->downloader->requestCancel();
    });
}

} // namespace cvn
