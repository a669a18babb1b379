#pragma once
// Splitting a long list of independent, blocking steps (one system call per file, say)
// over a few threads: each thread takes one contiguous run of the list, so results come
// back in list order and a run can keep what its neighbouring items share (an open
// folder). Threads are started per call: meant for work of many milliseconds.

#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace cvn {

// Calls work(begin, end) for contiguous runs covering [0, count): up to threads runs
// at once, none shorter than minRun unless the whole list is, the last run (and any
// run no thread could be started for) on the calling thread. Answers the runs' results in list order. When a run throws, the
// first exception (in list order) is raised once every run has ended.
template <typename Work>
auto inParallelRuns(std::size_t count, int threads, std::size_t minRun, const Work& work)
    -> std::vector<decltype(work(std::size_t{}, std::size_t{}))>
{
    using Result = decltype(work(std::size_t{}, std::size_t{}));
    const std::size_t byLength = std::max<std::size_t>(1, count / std::max<std::size_t>(1, minRun));
    const std::size_t runs = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), 1, byLength);
    std::vector<Result> results(runs);
    std::vector<std::exception_ptr> failures(runs);
    const auto runOne = [&](std::size_t run) {
        try {
            results[run] = work(count * run / runs, count * (run + 1) / runs);
        } catch (...) {
            failures[run] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    std::size_t run = 0;
    try {
        for (; run + 1 < runs; ++run)
            helpers.emplace_back(runOne, run);
    } catch (const std::system_error&) {
        // No thread to spare: the calling thread does the remaining runs itself.
    }
    for (; run < runs; ++run)
        runOne(run);
    for (std::thread& helper : helpers)
        helper.join();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    return results;
}

} // namespace cvn
