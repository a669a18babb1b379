/*
 * Turns a refused sign-in into one sentence for the player. signInRefusalText() takes the first
 * case that applies, and gets the ban's end from formatBanUntil() and the wait from
 * retryWaitText().
 */
#include "net/sign_in_texts.h"

#include "core/iso_date_time.h"
#include "core/time_text.h"
#include "net/api_errors.h"

namespace cvn {

std::string formatBanUntil(const std::optional<std::string>& until)
{
    if (!until)
        return "Permanent";
    const auto moment = parseIsoDateTime(*until);
    if (!moment)
        return "Permanent";
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::tm local = localCalendar(*moment);
    // tm_mon counts from 0, as the table does, and tm_year from 1900, so 126 gives 2026.
    return "Until " + std::string(kMonths[local.tm_mon]) + " " + std::to_string(local.tm_mday) + ", "
           + std::to_string(local.tm_year + 1900);
}

std::string retryWaitText(std::int64_t retryAfterSeconds)
{
    // Adding 59 rounds up: 60 s gives 119 / 60 = 1, and 61 s gives 120 / 60 = 2.
    const std::int64_t minutes = retryAfterSeconds <= 0 ? 0 : (retryAfterSeconds + 59) / 60;
    return minutes <= 1 ? "a minute" : std::to_string(minutes) + " minutes";
}

std::string signInRefusalText(const AuthError& error)
{
    // A ban is tested first, so it hides a retry time carried by the same error.
    if (error.banned) {
        std::string text = "This account has been suspended — ";
        if (error.reason)
            text += *error.reason + " · ";
        return text + formatBanUntil(error.until);
    }
    if (error.retryAfterSeconds)
        return "Too many attempts. Try again in " + retryWaitText(*error.retryAfterSeconds) + ".";
    if (error.emailUnverified)
        return kConfirmEmailText;
    return kInvalidCredentialsText;
}

} // namespace cvn
