#pragma once
// The contents of the three alert dialogs: "Failed to download or write",
// "Account suspended" and "Banned from this game".

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cvn {

struct AlertButton {
    std::string label;
    std::string action;    // "close", "retry", "appeal", "signOut", "backToLibrary"
    bool primary = false;  // primary, else ghost
    std::string icon;      // icon role, or empty
};

struct AlertContent {
    std::string icon;      // icon role
    std::string title;
    std::string text;
    std::vector<std::pair<std::string, std::string>> rows;  // label, value
    std::vector<std::string> causes;                        // "Possible causes" bullets
    std::optional<std::string> details;                     // "Details: …"
    bool hasAppealLine = false;
    bool barrierCloses = false;  // a click outside (or Escape) closes the dialog
    std::vector<AlertButton> buttons;
};

// installFolder is the built-in default install folder, named in the first cause.
AlertContent downloadFailedAlert(const std::string& installFolder, const std::optional<std::string>& details);

AlertContent accountSuspendedAlert(const std::optional<std::string>& reason, const std::optional<std::string>& until);

AlertContent gameBannedAlert(const std::string& gameTitle, const std::optional<std::string>& reason,
                             const std::optional<std::string>& until);

inline constexpr const char* kAppealText = "Appeals are handled on our site. Check your email for details.";

} // namespace cvn
