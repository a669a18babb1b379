#pragma once
// Carries a download run's callbacks from the transfer thread to the thread of a
// receiver (the interface), in the order they happened. Every finished file, warning,
// current file and verification is delivered; progress is coalesced: of the reports
// that pile up between two deliveries only the newest counts, and progress reaches
// the receiver at most once per minProgressGap, the newest report being held back
// and delivered when the gap has passed. So a fast download cannot flood the
// receiver's event loop, whatever rate the transfer reports at. The other events are
// delivered in batches: an event after a quiet spell goes at once, and while events
// keep coming the receiver is woken at most once per minDeliveryGap (a run of many
// small files finishes hundreds of files a second, and each wake-up of another thread
// costs both threads a switch).
//
// The relay must outlive the run; events still queued when it is destroyed are dropped.

#include "core/clock.h"
#include "install/download_run.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace cvn {

class DownloadEventRelay {
public:
    // target's callbacks run on receiver's thread (empty ones are skipped).
    DownloadEventRelay(QObject* receiver, DownloadCallbacks target, Millis minProgressGap = Millis(250),
                       Millis minDeliveryGap = Millis(20));
    ~DownloadEventRelay();
    DownloadEventRelay(const DownloadEventRelay&) = delete;
    DownloadEventRelay& operator=(const DownloadEventRelay&) = delete;

    // The callbacks to give the downloader; they may be called from any one thread.
    DownloadCallbacks transferSide() const;

    // On the receiver's thread: delivers what is queued and a held-back progress
    // report now (the end of a run).
    void flush();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace cvn
