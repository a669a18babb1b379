/*
 * Builds the content of the alert dialogs as plain data: icon, wording, rows and buttons. Each
 * function fills a fresh AlertContent and leaves unused parts at their defaults. A button carries
 * an action name rather than code, so whoever shows the dialog must act on that name.
 */
#include "ui/rules/alert_texts.h"

#include "net/sign_in_texts.h"

namespace cvn {
namespace {

// Stands in only when no reason is passed; an empty reason is shown as it is.
constexpr const char* kDefaultBanReason = "Cheating / third-party tools";

} // namespace

AlertContent downloadFailedAlert(const std::string& installFolder, const std::optional<std::string>& details)
{
    AlertContent alert;
    alert.icon = "warning";
    alert.title = "Failed to download or write";
    alert.text = "Some game files couldn\u2019t be downloaded or saved to disk. Check the possible causes below, then Retry.";
    alert.causes = {
        "Antivirus blocked or quarantined a file \u2014 add your install folder (" + installFolder
            + ") to its exceptions, then Retry",
        "Not enough free disk space",
        "The install folder is read-only, or a file there is open in another app",
        "The network dropped mid-download",
        "A file failed its integrity check (corrupted transfer)",
    };
    alert.details = details;
    // Only this alert can be closed by a click outside; the two ban alerts keep the default false,
    // so they are left through their buttons.
    alert.barrierCloses = true;
    // The fields are label, action, primary and icon, in that order. The action strings must match
    // what the dialog's handler expects.
    alert.buttons = {{"Close", "close", false, {}}, {"Retry", "retry", true, "refresh"}};
    return alert;
}

AlertContent accountSuspendedAlert(const std::optional<std::string>& reason, const std::optional<std::string>& until)
{
    AlertContent alert;
    alert.icon = "prohibit";
    alert.title = "Account suspended";
    alert.text = "This account has been suspended for violating the Halvora Games code of conduct.";
    // The end time goes to formatBanUntil() still optional, so the wording for a ban without one
    // is decided there.
    alert.rows = {{"Reason", reason.value_or(kDefaultBanReason)}, {"Duration", formatBanUntil(until)}};
    alert.hasAppealLine = true;
    alert.buttons = {{"Submit an appeal", "appeal", false, {}}, {"Sign out", "signOut", true, {}}};
    return alert;
}

AlertContent gameBannedAlert(const std::string& gameTitle, const std::optional<std::string>& reason,
                             const std::optional<std::string>& until)
{
    AlertContent alert;
    alert.icon = "prohibit";
    alert.title = "Banned from this game";
    alert.text = "This account has been banned from " + gameTitle + " for violating its code of conduct.";
    alert.rows = {{"Game", gameTitle},
                  {"Reason", reason.value_or(kDefaultBanReason)},
                  {"Duration", formatBanUntil(until)}};
    alert.buttons = {{"Back to library", "backToLibrary", true, {}}};
    return alert;
}

} // namespace cvn
