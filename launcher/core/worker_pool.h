#pragma once
// Work that must not run on the interface thread (whole-file hashing, block
// matching, directory walks) goes to one shared pool. The function receives copies
// of its inputs and returns its result by value; nothing is shared with the caller.
//
//   auto digest = co_await runOnWorker([path] { return sha256OfFile(path); });

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <type_traits>

namespace cvn {

// The pool for launcher work (kept apart from Qt's global pool).
QThreadPool& workerPool();

template <typename Function>
auto runOnWorker(Function function) -> QCoro::Task<std::invoke_result_t<Function>>
{
    using Result = std::invoke_result_t<Function>;
    QFuture<Result> future = QtConcurrent::run(&workerPool(), std::move(function));
    if constexpr (std::is_void_v<Result>)
        co_await future;
    else
        co_return co_await future;
}

} // namespace cvn
