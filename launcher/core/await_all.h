#pragma once
// Waiting for a set of coroutines that share state with their caller (workers over one
// work list). Each is awaited, also after one of them raised: the others still use
// that state, and a task let go of while it runs would go on after it was gone.

#include <exception>
#include <vector>

#include <qcoro/qcorotask.h>

namespace cvn {

// Awaits every task in turn; raises the first exception once all have ended.
inline QCoro::Task<void> awaitAll(std::vector<QCoro::Task<void>>& tasks)
{
    std::exception_ptr first;
    for (QCoro::Task<void>& task : tasks) {
        try {
            co_await task;
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

} // namespace cvn
