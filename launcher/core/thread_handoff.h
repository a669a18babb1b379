#pragma once
// Work handed to another thread through Qt's queues (a thread pool, a queued call, a
// thread's event loop) is ordered by locks inside Qt. ThreadSanitizer cannot see those
// locks when Qt was built without it (as the system's Qt is), and would report every
// capture the receiving thread reads as a race. handedOver() tells it what the queue
// guarantees: everything the sending thread did before handing the work over happens
// before the work runs, or before it is destroyed unrun (a queued call dropped at the
// end of the process). In other builds it returns the work unchanged.
//
//   pool.start(handedOver([outcome] { ... }));

#include <utility>

#if defined(__SANITIZE_THREAD__)
#define CVN_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CVN_THREAD_SANITIZER 1
#endif
#endif

#ifdef CVN_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace cvn {

#ifdef CVN_THREAD_SANITIZER
// The work at the address it ends up at: every copy or move into a queue's storage
// releases there (the sending thread's last write), and running or destroying it there
// acquires first.
template <typename Work>
class HandedOverWork {
public:
    explicit HandedOverWork(Work work) : m_work(std::move(work)) { __tsan_release(this); }
    HandedOverWork(const HandedOverWork& other) : m_work(other.m_work) { __tsan_release(this); }
    HandedOverWork(HandedOverWork&& other) noexcept : m_work(std::move(other.m_work)) { __tsan_release(this); }
    HandedOverWork& operator=(const HandedOverWork&) = delete;
    HandedOverWork& operator=(HandedOverWork&&) = delete;
    ~HandedOverWork() { __tsan_acquire(this); }

    auto operator()()
    {
        __tsan_acquire(this);
        return m_work();
    }

private:
    Work m_work;
};
#endif

template <typename Work>
auto handedOver(Work work)
{
#ifdef CVN_THREAD_SANITIZER
    return HandedOverWork<Work>(std::move(work));
#else
    return work;
#endif
}

// A place that threads write in turn, each after the one before had handed its work
// back (the outcome slot of a worker awaiter, written by a different pool thread on
// each pass of a coroutine's loop). The order between two such writers runs through
// the thread they hand back to, and ThreadSanitizer (GCC 12's runtime) does not always
// carry it that far: with the pool's jobs spread over many threads it sees each
// hand-over and still reports the second writer against the first. The writer marks
// the place when done; whoever uses it next, on any thread, takes the mark first.
inline void markWritten([[maybe_unused]] const void* place)
{
#ifdef CVN_THREAD_SANITIZER
    __tsan_release(const_cast<void*>(place));
#endif
}

inline void takeWritten([[maybe_unused]] const void* place)
{
#ifdef CVN_THREAD_SANITIZER
    __tsan_acquire(const_cast<void*>(place));
#endif
}

} // namespace cvn
