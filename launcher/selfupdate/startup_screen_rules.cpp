/*
 * Turns the start-up screen's state into the texts, sizes and click permission it uses. The
 * functions work from their arguments alone and keep nothing between calls, so they can be called
 * in any order. Where several conditions hold at once, the order of the tests decides which one
 * wins.
 */
#include "selfupdate/startup_screen_rules.h"

#include <cmath>

namespace cvn {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

} // namespace

StatusLine startupStatusLine(const StartupStatusInput& input)
{
    // Sign-in and updating are tested before the check's result, because a status may still be set
    // while either runs.
    if (input.signingIn)
        return {"Logging in…", StatusTone::accent};
    if (input.updating)
        return {"Updating the launcher…", StatusTone::accent};
    if (!input.status)
        return {"Checking for updates…", StatusTone::muted};
    switch (*input.status) {
    case UpdateStatus::upToDate:
        return {"Up to date", StatusTone::accent};
    case UpdateStatus::updateAvailable:
        return {input.mandatory ? "A new launcher is required" : "A new launcher is available", StatusTone::accent};
    case UpdateStatus::offline:
        // Offline leaves the switch for the shared failure line below, which also catches a value
        // outside the enum.
        break;
    }
    return {"Connection Failed", StatusTone::danger};
}

std::string retryButtonLabel(bool retrying) { return retrying ? "Retrying…" : "Retry connection"; }

std::string updateButtonLabel(bool errorShown) { return errorShown ? "Try again" : "Update now"; }

std::string updateProgressCaption(std::string_view version, std::optional<double> progress)
{
    if (!progress)
        return "Installing… the launcher re-opens by itself.";
    // Rounds to the nearest whole percent: 0.426 shows 43%, and 0.996 already shows 100%. The
    // fraction is not clamped here.
    const long percent = std::lround(*progress * 100.0);
    return "Downloading v" + std::string(version) + " · " + std::to_string(percent) + "%";
}

std::string lastUpdateUnfinishedText(std::string_view installerPage)
{
    return "The last update didn't finish. Try again, or get the installer at " + withoutScheme(installerPage) + ".";
}

std::string withoutScheme(std::string_view address)
{
    const std::size_t separator = address.find("://");
    // The first "://" counts, and its three characters go with the scheme. Text without one comes
    // back whole.
    return std::string(separator == std::string_view::npos ? address : address.substr(separator + 3));
}

std::optional<std::string> downloadPageOf(const UpdateOffer& offer)
{
    if (!offer.url)
        return std::nullopt;
    // Trimming only narrows this view; the offer stays as it is and the result is a copy.
    std::string_view text = *offer.url;
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

double progressFraction(std::int64_t done, std::int64_t total)
{
    // Floating-point 0 / 0 would give NaN, hence the separate case. 50 of 200 gives 0.25.
    return total == 0 ? 0.0 : static_cast<double>(done) / static_cast<double>(total);
}

bool clickFinishes(bool connectionFailed, bool retrying, bool updatePanelShown, bool signingIn,
                   const std::optional<UpdateOffer>& answer)
{
    // While no answer has arrived this is false, so a check that is still running does not block
    // the click.
    const bool answerNeedsThePlayer = answer && (answer->status == UpdateStatus::offline || answer->mandatory);
    return !connectionFailed && !retrying && !updatePanelShown && !signingIn && !answerNeedsThePlayer;
}

double cardWidth(const CardShape& card)
{
    if (card.expanded)
        return 420.0;
    // Gives 386.34 with the whole logo and 176.72 with the icon only.
    return (card.logoRevealed ? 314.34 : 104.72) + 72.0;
}

double cardHeight(const CardShape& card)
{
    if (card.expanded)
        return 458.0;
    // The extras add up independently: the status line and the update panel together give 156 + 58
    // + 96 = 310.
    return 156.0 + (card.statusVisible ? 58.0 : 0.0) + (card.connectionProblem ? 62.0 : 0.0)
        + (card.updatePanelShown ? 96.0 : 0.0);
}

} // namespace cvn
