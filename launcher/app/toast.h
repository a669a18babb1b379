#pragma once
// A request to show a toast: a small card at the top right of the shell.

#include <functional>
#include <optional>
#include <string>

namespace cvn {

struct Toast {
    std::string kind;                   // "success", "error", "info" or "offline"
    std::string title;
    std::optional<std::string> message;
    bool sticky = false;                // never dismissed automatically
    bool dismissible = true;            // shows a close control
    std::optional<std::string> key;     // toasts that belong together
    std::function<void()> action;       // when set, a link under the message runs it
    std::string actionLabel = "RETRY";  // the link's text
    std::string actionIcon = "refresh"; // the icon before it
};

// The sticky banner shown while the network is gone (key "offline").
Toast offlineBanner();

} // namespace cvn
