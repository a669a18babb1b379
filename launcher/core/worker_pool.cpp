#include "core/worker_pool.h"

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
