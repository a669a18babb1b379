#pragma once
// A limit on how many requests of a download run are in flight. A request takes a
// slot before it starts and gives it back when it ends, however it ends; while all
// slots are taken, requests wait in the order they asked. Used on one thread.
//
//   RequestSlots::Slot slot = co_await slots.acquire();   // released with `slot`

#include <coroutine>
#include <cstddef>
#include <deque>
#include <memory>
#include <utility>

#include <QObject>

namespace cvn {

class RequestSlots {
public:
    explicit RequestSlots(std::size_t count);
    RequestSlots(const RequestSlots&) = delete;
    RequestSlots& operator=(const RequestSlots&) = delete;

    // Holds one slot; gives it back (to the first waiter, if any) when destroyed.
    class Slot {
    public:
        Slot() = default;
        explicit Slot(RequestSlots* owner) : m_owner(owner) {}
        Slot(Slot&& other) noexcept : m_owner(std::exchange(other.m_owner, nullptr)) {}
        Slot& operator=(Slot&& other) noexcept;
        ~Slot() { release(); }
        void release();

    private:
        RequestSlots* m_owner = nullptr;
    };

    class Awaiter {
    public:
        explicit Awaiter(RequestSlots& owner) : m_slots(owner) {}
        bool await_ready() { return m_slots.tryTake(); }
        void await_suspend(std::coroutine_handle<> waiting) { m_slots.m_waiters.push_back(waiting); }
        Slot await_resume() { return Slot(&m_slots); }

    private:
        RequestSlots& m_slots;
    };

    // Takes a slot at once when one is free, else waits for one (first come, first
    // served). A waiter is resumed later from the event loop, never from inside the
    // code that released the slot. Waiters must not go away while they wait.
    Awaiter acquire() { return Awaiter(*this); }

    std::size_t inUse() const { return m_inUse; }
    std::size_t waiting() const { return m_waiters.size(); }

private:
    bool tryTake();
    void giveBack();

    std::size_t m_count;
    std::size_t m_inUse = 0;
    std::deque<std::coroutine_handle<>> m_waiters;
    // Resumes waiters through this thread's event loop.
    std::unique_ptr<QObject> m_context;
};

} // namespace cvn
