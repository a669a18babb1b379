#pragma once
// A value that arrives once and that several coroutines may await: each awaiting
// coroutine resumes when the value is set (at once if it already is) and gets a copy.
// One thread only: the thread whose event loop runs the awaiting coroutines (the
// interface thread, or the transfer thread for a download's placements).

#include <coroutine>
#include <optional>
#include <utility>
#include <vector>

namespace cvn {

template <typename T>
class OneShot {
public:
    bool ready() const { return m_value.has_value(); }

    // Sets the value (the first call wins) and resumes every waiting coroutine.
    void set(T value)
    {
        if (m_value)
            return;
        m_value = std::move(value);
        auto waiting = std::move(m_waiting);
        m_waiting.clear();
        for (auto handle : waiting)
            handle.resume();
    }

    auto wait()
    {
        struct Awaiter {
            OneShot& shot;
            bool await_ready() const noexcept { return shot.ready(); }
            void await_suspend(std::coroutine_handle<> handle) { shot.m_waiting.push_back(handle); }
            T await_resume() const { return *shot.m_value; }
        };
        return Awaiter{*this};
    }

private:
    std::optional<T> m_value;
    std::vector<std::coroutine_handle<>> m_waiting;
};

} // namespace cvn
