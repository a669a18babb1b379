#include "core/clock.h"

#include <QTimer>
#include <QPointer>

#include <utility>

namespace cvn {

TimerHandle& TimerHandle::operator=(TimerHandle&& other) noexcept
{
    if (this != &other) {
        cancel();
        m_impl = std::move(other.m_impl);
    }
    return *this;
}

void TimerHandle::cancel()
{
    // Taken out of the handle first: stopping the timer destroys its call, which may
    // hold the last owner of this very handle, so the handle can be gone by the time
    // the timer is.
    if (const std::unique_ptr<Impl> impl = std::move(m_impl))
        impl->cancel();
}

namespace {

// The timer whose timeout call runs on this thread now, if any.
thread_local const QTimer* t_firingTimer = nullptr;

class QtTimerImpl final : public TimerHandle::Impl {
public:
    QtTimerImpl(Millis interval, bool repeat, std::function<void()> fire)
        : m_timer(new QTimer)
    {
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setSingleShot(!repeat);
        m_timer->setInterval(static_cast<int>(interval.count()));
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [timer = m_timer.data(), fire = std::move(fire)] {
            struct Firing {
                const QTimer* outer;
                ~Firing() { t_firingTimer = outer; }
            } firing{std::exchange(t_firingTimer, timer)};
            fire();
        });
        m_timer->start();
    }
    ~QtTimerImpl() override { cancel(); }

    void cancel() override
    {
        if (!m_timer)
            return;
        m_timer->stop();
        // Dropped from inside its own timeout call, the timer must outlive that call;
        // otherwise it goes at once (a deferred deletion would cost the thread an event
        // and a wake-up, and watchdogs are restarted for every piece of a download).
        if (m_timer == t_firingTimer)
            m_timer->deleteLater();
        else
            delete m_timer.data();
        m_timer.clear();
    }
    bool active() const override { return m_timer && m_timer->isActive(); }

private:
    QPointer<QTimer> m_timer;
};

class SystemClock final : public Clock {
public:
    WallTime now() const override { return std::chrono::system_clock::now(); }
    MonoTime monotonicNow() const override { return std::chrono::steady_clock::now(); }
    TimerHandle singleShot(Millis delay, std::function<void()> fire) override
    {
        return TimerHandle(std::make_unique<QtTimerImpl>(delay, false, std::move(fire)));
    }
    TimerHandle periodic(Millis period, std::function<void()> fire) override
    {
        return TimerHandle(std::make_unique<QtTimerImpl>(period, true, std::move(fire)));
    }
};

SystemClock g_systemClock;
Clock* g_clock = &g_systemClock;

} // namespace

Clock& clock() { return *g_clock; }

ScopedClock::ScopedClock(Clock& clock) : m_previous(g_clock) { g_clock = &clock; }
ScopedClock::~ScopedClock() { g_clock = m_previous; }

void SleepAwaiter::await_suspend(std::coroutine_handle<> waiting)
{
    m_timer = clock().singleShot(m_delay, [waiting] { waiting.resume(); });
}

std::int64_t wholeSecondsBetween(WallTime earlier, WallTime later)
{
    return std::chrono::duration_cast<std::chrono::seconds>(later - earlier).count();
}

} // namespace cvn
