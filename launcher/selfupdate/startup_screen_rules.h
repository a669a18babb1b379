#pragma once
// The start-up screen's rules: which status line it shows and in which tone, the
// labels of its buttons and lines, the size of its card, and when a click may skip
// it. Pure functions, so the screen's view model only holds state.

#include "selfupdate/update_offer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cvn {

enum class StatusTone { accent, muted, danger };

struct StatusLine {
    std::string text;
    StatusTone tone = StatusTone::muted;
    bool operator==(const StatusLine&) const = default;
};

struct StartupStatusInput {
    bool signingIn = false;
    bool updating = false;
    std::optional<UpdateStatus> status; // none while the check runs
    bool mandatory = false;
};

// First match: "Logging in…", "Updating the launcher…", "Checking for updates…"
// (muted), "Up to date", "A new launcher is available" / "… is required",
// "Connection Failed" (danger); the rest in the accent tone.
StatusLine startupStatusLine(const StartupStatusInput& input);

// "Retry connection", or "Retrying…" while a retry runs.
std::string retryButtonLabel(bool retrying);

// "Update now", or "Try again" once an error is shown.
std::string updateButtonLabel(bool errorShown);

// While updating: "Downloading v" + version + " · " + percent + "%", or, with no
// progress (the installer is starting), "Installing… the launcher re-opens by itself.".
std::string updateProgressCaption(std::string_view version, std::optional<double> progress);

// Without an in-app installer and without a download page.
inline constexpr const char* kNoInstallerLine = "Get the new installer from the Halvora Games team.";

// A mandatory update that failed for this version less than an hour ago.
std::string lastUpdateUnfinishedText(std::string_view installerPage);

// An address without "scheme://".
std::string withoutScheme(std::string_view address);

// The offer's manual download address with surrounding blanks removed; none when empty.
std::optional<std::string> downloadPageOf(const UpdateOffer& offer);

// done ÷ total, 0 when total is 0.
double progressFraction(std::int64_t done, std::int64_t total);

// A click skips the screen only while it waits for nothing the player must see: not
// while the connection problem, the update panel or the sign-in shows, and not once the
// check has answered with something the player must act on (no connection, a required
// update), even in the moment before its panel opens.
bool clickFinishes(bool connectionFailed, bool retrying, bool updatePanelShown, bool signingIn,
                   const std::optional<UpdateOffer>& answer);

struct CardShape {
    bool expanded = false;
    bool logoRevealed = false;
    bool statusVisible = false;
    bool connectionProblem = false; // connection failed, or retrying
    bool updatePanelShown = false;
};

// Width 420 when expanded, else 104.72 + 72 (icon only) or 314.34 + 72 (whole logo).
double cardWidth(const CardShape& card);
// Height 458 when expanded, else 156, + 58 with the status line, + 62 with the
// connection problem, + 96 with the update panel.
double cardHeight(const CardShape& card);

} // namespace cvn
