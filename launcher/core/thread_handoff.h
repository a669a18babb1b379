#pragma once
// Work handed to another thread through Qt's queues (a thread pool, a queued call, a
// thread's event loop) is ordered by locks inside Qt. ThreadSanitizer cannot see those
// locks when Qt was built without it (as the system's Qt is), and would report every
// capture the receiving thread reads as a race. handedOver() tells it what the queue
// guarantees: everything the sending thread did before handing the work over happens
// before the work runs. In other builds it returns the work unchanged.
//
//   pool.start(handedOver([outcome] { ... }));

#include <memory>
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

template <typename Work>
auto handedOver(Work work)
{
#ifdef CVN_THREAD_SANITIZER
    auto marker = std::make_shared<char>(0);
    __tsan_release(marker.get());
    return [work = std::move(work), marker]() mutable {
        __tsan_acquire(marker.get());
        return work();
    };
#else
    return work;
#endif
}

} // namespace cvn
