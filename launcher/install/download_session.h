#pragma once
// One download run as the install job sees it: the run happens on the transfer
// thread (game bytes, the HTTP client and its timers never touch the caller's
// thread), its callbacks come back to the caller's thread in order through a
// DownloadEventRelay (progress coalesced, every other event delivered), and pause()
// and cancel() reach the transfer thread at once.
//
//   DownloadSession session(transfers, inputs, callbacks, trust);
//   auto running = session.run();
//   const DownloadResult result = co_await running;   // on the caller's thread
//   ... meanwhile, from the interface: session.pause();
//
// Every callback has been delivered when run() answers. The session must outlive
// run(); it may go away afterwards even if a pause() is still on its way.

#include "install/block_downloader.h"
#include "install/download_event_relay.h"
#include "install/transfer_thread.h"

#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include <qcoro/qcorotask.h>

namespace cvn {

// The launcher's own disk-space answer and block reuse, for the hooks of inputs
// that are still empty.
DownloadInputs withDefaultHooks(DownloadInputs inputs);

class DownloadSession {
public:
    // callbacks run on the thread that creates the session. inputs get the default
    // hooks where they have none.
    DownloadSession(TransferThread& transfers, DownloadInputs inputs, DownloadCallbacks callbacks,
                    HttpClientOptions trust, DownloadTunables tunables = {}, ConnectionTunables connectionTunables = {},
                    Millis progressGap = Millis(250));
    ~DownloadSession();
    DownloadSession(const DownloadSession&) = delete;
    DownloadSession& operator=(const DownloadSession&) = delete;

    // Once per session. Raises what the run raised (a fault of the program, not of
    // the download: those end in the result).
    QCoro::Task<DownloadResult> run();
    void pause();
    void cancel();

private:
    struct Shared;
    static QCoro::Task<DownloadResult> runDownloader(std::shared_ptr<Shared> shared, DownloadInputs inputs,
                                                     DownloadCallbacks callbacks, HttpClientOptions trust,
                                                     DownloadTunables tunables, ConnectionTunables connectionTunables);

    TransferThread& m_transfers;
    DownloadInputs m_inputs;
    HttpClientOptions m_trust;
    DownloadTunables m_tunables;
    ConnectionTunables m_connectionTunables;
    std::unique_ptr<QObject> m_receiver;
    std::unique_ptr<DownloadEventRelay> m_relay;
    std::shared_ptr<Shared> m_shared;
};

} // namespace cvn
