#pragma once
// Keeps the start-at-logon entry in step with the setting. Requests may arrive faster
// than the system applies them (a player toggling the switch); they are applied one
// at a time, in order, and a burst ends with the last value applied.

#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

namespace cvn {

class AutostartSync {
public:
    // apply performs one change and answers an error text (empty on success); it runs
    // on a worker. The default applies the platform's entry for the running program.
    using Apply = std::function<std::string(bool enabled)>;
    explicit AutostartSync(Apply apply = {});
    ~AutostartSync();

    // Asks for the entry to follow enabled; answers at once.
    void request(bool enabled);
    // Completes when every request so far has been applied.
    QCoro::Task<void> settled();

private:
    QCoro::Task<void> drain();

    Apply m_apply;
    std::optional<bool> m_wanted;
    bool m_running = false;
    std::vector<std::function<void()>> m_waiters;
};

} // namespace cvn
