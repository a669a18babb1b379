/*
 * Counts slots in use and queues the coroutines that wait for one. A released slot goes directly
 * to the oldest waiter, so a newcomer cannot take it in between.
 */
#include "install/request_slots.h"

#include <QMetaObject>

namespace cvn {

RequestSlots::Slot& RequestSlots::Slot::operator=(Slot&& other) noexcept
{
    if (this != &other) {
        // The slot held so far goes back first, or it would stay counted for good.
        release();
        m_owner = std::exchange(other.m_owner, nullptr);
    }
    return *this;
}

void RequestSlots::Slot::release()
{
    // Clearing the owner first makes a second release, or the destructor after it, do nothing.
    if (RequestSlots* owner = std::exchange(m_owner, nullptr))
        owner->giveBack();
}

RequestSlots::RequestSlots(std::size_t count) : m_count(count), m_context(std::make_unique<QObject>()) {}

bool RequestSlots::tryTake()
{
    if (m_inUse >= m_count)
        return false;
    ++m_inUse;
    return true;
}

void RequestSlots::giveBack()
{
    if (m_waiters.empty()) {
        --m_inUse;
        return;
    }
    // The slot passes straight to the first waiter: the count stays as it is.
    const std::coroutine_handle<> next = m_waiters.front();
    m_waiters.pop_front();
    QMetaObject::invokeMethod(m_context.get(), [next] { next.resume(); }, Qt::QueuedConnection);
}

} // namespace cvn
