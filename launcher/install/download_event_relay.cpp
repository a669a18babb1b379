/*
 * Moves download events from the transfer thread to the receiver's thread through one
 * mutex-guarded queue. The callbacks from transferSide wrap their arguments in an Event and push
 * it; push posts a delivery to the receiver's event loop unless one is already due. Deliver takes
 * the whole queue, passes progress through a rate limit and dispatches the rest in order, then
 * arms a follow-up timer that delivers again. An empty delivery ends that chain, and the next push
 * posts anew.
 */
#include "install/download_event_relay.h"

#include "core/thread_handoff.h"

#include <QMetaObject>

#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace cvn {
namespace {

struct FileDone {
    std::string path, sha256;
};
struct Progress {
    std::int64_t received, total, speed;
};
struct Warning {
    std::string message;
};
struct CurrentFile {
    std::string path;
};
struct Verifying {
    std::string path;
};
struct Copied {
    std::string path;
    std::int64_t bytes;
};
using Event = std::variant<FileDone, Progress, Warning, CurrentFile, Verifying, Copied>;

} // namespace

// State used by both threads, kept apart from the relay so that a posted call or a timer can hold
// it by shared_ptr. The queue and deliveryPosted need the mutex; the progress fields, timers and
// alive do not, because only the receiver's thread touches them.
struct DownloadEventRelay::Shared {
    QPointer<QObject> receiver;
    DownloadCallbacks target;
    Millis minProgressGap;
    Millis minDeliveryGap;

    // Written by the transfer thread, taken by the receiver's thread.
    std::mutex mutex;
    std::vector<Event> queue;
    // True while a posted call or the follow-up timer is still to come; push then only queues,
    // since that delivery will take the event along.
    bool deliveryPosted = false;

    // Receiver's thread only.
    std::optional<Progress> heldProgress;
    std::optional<MonoTime> lastProgressAt;
    TimerHandle heldTimer;
    TimerHandle followUp;
    bool alive = true;

    void push(Event event)
    {
        std::lock_guard lock(mutex);
        // Only neighbouring progress reports are merged, so progress never moves across another
        // event. Progress 1, progress 2, file done, progress 3 is queued as progress 2, file done,
        // progress 3.
        if (std::holds_alternative<Progress>(event) && !queue.empty() && std::holds_alternative<Progress>(queue.back()))
            queue.back() = std::move(event);
        else
            queue.push_back(std::move(event));
        // With the receiver gone the event stays queued and nothing is posted.
        if (deliveryPosted || !receiver)
            return;
        deliveryPosted = true;
        QMetaObject::invokeMethod(receiver.data(), handedOver([self = weakSelf.lock()] {
            if (self)
                self->deliver(false);
        }), Qt::QueuedConnection);
    }

    void deliver(bool flushing)
    {
        // The queue is swapped out under the lock and worked through after it is released, so slow
        // callbacks do not block the transfer thread in push.
        std::vector<Event> batch;
        bool followUpNeeded = false;
        {
            std::lock_guard lock(mutex);
            batch.swap(queue);
            // After a delivery the next one waits for the follow-up: under a steady
            // stream the receiver wakes once per minDeliveryGap, not once per event.
            followUpNeeded = deliveryPosted = !batch.empty() && !flushing;
        }
        if (followUpNeeded && alive)
            followUp = clock().singleShot(minDeliveryGap, [self = weakSelf.lock()] {
                if (self)
                    self->deliver(false);
            });
        // Of all progress in the batch only the last is offered, at its own place among the other
        // events.
        std::size_t lastProgress = batch.size();
        for (std::size_t i = 0; i < batch.size(); ++i)
            if (std::holds_alternative<Progress>(batch[i]))
                lastProgress = i;
        // Checked before each event, because a callback may destroy the relay and the rest must
        // then be dropped.
        for (std::size_t i = 0; i < batch.size() && alive; ++i) {
            if (const auto* progress = std::get_if<Progress>(&batch[i])) {
                if (i == lastProgress)
                    offerProgress(*progress);
            } else {
                dispatch(batch[i]);
            }
        }
        if (flushing && heldProgress && alive)
            sendProgress();
    }

    void offerProgress(const Progress& progress)
    {
        // Replaces an older held report, so a timer already running sends the newest. With a 250
        // ms gap and a report sent at 0, one at 100 ms is held and arms a 150 ms timer; one at 200
        // ms takes its place and goes out at 250 ms.
        heldProgress = progress;
        const MonoTime now = clock().monotonicNow();
        if (!lastProgressAt || now - *lastProgressAt >= minProgressGap) {
            sendProgress();
            return;
        }
        if (heldTimer.active())
            return;
        const auto wait = std::chrono::duration_cast<Millis>(*lastProgressAt + minProgressGap - now);
        heldTimer = clock().singleShot(wait, [self = weakSelf.lock()] {
            if (self && self->heldProgress)
                self->sendProgress();
        });
    }

    void sendProgress()
    {
        // The report is copied and the held state cleared before the callback runs, so a flush
        // from inside the callback does not send it again.
        const Progress progress = *heldProgress;
        heldProgress.reset();
        heldTimer.cancel();
        lastProgressAt = clock().monotonicNow();
        if (target.progress)
            target.progress(progress.received, progress.total, progress.speed);
    }

    // Progress has no branch here because deliver routes it through offerProgress.
    void dispatch(const Event& event)
    {
        if (const auto* e = std::get_if<FileDone>(&event)) {
            if (target.fileDone)
                target.fileDone(e->path, e->sha256);
        } else if (const auto* e = std::get_if<Warning>(&event)) {
            if (target.warning)
                target.warning(e->message);
        } else if (const auto* e = std::get_if<CurrentFile>(&event)) {
            if (target.currentFile)
                target.currentFile(e->path);
        } else if (const auto* e = std::get_if<Verifying>(&event)) {
            if (target.verifying)
                target.verifying(e->path);
        } else if (const auto* e = std::get_if<Copied>(&event)) {
            if (target.copied)
                target.copied(e->path, e->bytes);
        }
    }

    // Weak, since a shared_ptr to itself would keep Shared alive forever. The relay's constructor
    // must set it before the first push, or the posted calls would find nothing to deliver to.
    std::weak_ptr<Shared> weakSelf;
};

DownloadEventRelay::DownloadEventRelay(QObject* receiver, DownloadCallbacks target, Millis minProgressGap,
                                       Millis minDeliveryGap)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->receiver = receiver;
    m_shared->target = std::move(target);
    m_shared->minProgressGap = minProgressGap;
    m_shared->minDeliveryGap = minDeliveryGap;
    m_shared->weakSelf = m_shared;
}

DownloadEventRelay::~DownloadEventRelay()
{
    // A posted call may still run after this, as it holds its own reference; it finds alive false
    // and delivers nothing. The timers also hold Shared, which stores their handles, so both are
    // cancelled here.
    m_shared->alive = false;
    m_shared->heldTimer.cancel();
    m_shared->followUp.cancel();
}

DownloadCallbacks DownloadEventRelay::transferSide() const
{
    // The callbacks hold Shared weakly: once it is gone, a late event is discarded. Paths and
    // messages are copied into the event because it is read later, on another thread.
    std::weak_ptr<Shared> shared = m_shared;
    auto push = [shared](Event event) {
        if (const auto self = shared.lock())
            self->push(std::move(event));
    };
    DownloadCallbacks callbacks;
    callbacks.fileDone = [push](const std::string& path, const std::string& sha256) { push(FileDone{path, sha256}); };
    callbacks.progress = [push](std::int64_t received, std::int64_t total, std::int64_t speed) {
        push(Progress{received, total, speed});
    };
    callbacks.warning = [push](const std::string& message) { push(Warning{message}); };
    callbacks.currentFile = [push](const std::string& path) { push(CurrentFile{path}); };
    callbacks.verifying = [push](const std::string& path) { push(Verifying{path}); };
    callbacks.copied = [push](const std::string& path, std::int64_t bytes) { push(Copied{path, bytes}); };
    return callbacks;
}

void DownloadEventRelay::flush() { m_shared->deliver(true); }

} // namespace cvn
