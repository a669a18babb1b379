#include "core/worker_pool.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QThread>

#include <algorithm>

namespace cvn {

QThreadPool& workerPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool; // lives until the process ends
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        return p;
    }();
    return *pool;
}

QThreadPool& diskWaitPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool; // lives until the process ends
        // Enough for a download's waits at once: the group of files being placed and a
        // journal save for each file it works on.
        p->setMaxThreadCount(8);
        return p;
    }();
    return *pool;
}

QThreadPool& longWaitPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool; // lives until the process ends
        p->setMaxThreadCount(256); // one per game followed: never a queue
        return p;
    }();
    return *pool;
}

bool endWorkerThreads(std::chrono::milliseconds limit)
{
    const QDeadlineTimer deadline(limit);
    const auto waitFor = [&deadline](QThreadPool& pool) {
        return pool.waitForDone(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)));
    };
    bool ended = waitFor(workerPool());
    ended = waitFor(diskWaitPool()) && ended;
    // A game still followed keeps its wait until it exits: the launcher does not wait
    // for the game, only for waits that have already returned.
    if (longWaitPool().activeThreadCount() > 0)
        return false;
    return waitFor(longWaitPool()) && ended;
}

namespace detail {

void resumeThrough(QObject* receiver, std::coroutine_handle<> waiting)
{
    QMetaObject::invokeMethod(
        receiver,
        handedOver([receiver, waiting] {
            receiver->deleteLater();
            waiting.resume();
        }),
        Qt::QueuedConnection);
}

} // namespace detail
} // namespace cvn
