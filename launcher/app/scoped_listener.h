#pragma once
// A controller listener that is removed when it goes out of scope. A listener that
// captures locals (a command's observer, a runner's loop) must not outlive them: the
// controller notifies until it is destroyed, which is after the command's locals are.

#include "app/launcher_controller.h"

#include <functional>
#include <utility>

namespace cvn {

class ScopedListener {
public:
    ScopedListener(LauncherController& controller, std::function<void()> listener)
        : m_controller(controller), m_id(controller.addListener(std::move(listener)))
    {
    }
    ~ScopedListener() { m_controller.removeListener(m_id); }
    ScopedListener(const ScopedListener&) = delete;
    ScopedListener& operator=(const ScopedListener&) = delete;

private:
    LauncherController& m_controller;
    LauncherController::ListenerId m_id;
};

} // namespace cvn
