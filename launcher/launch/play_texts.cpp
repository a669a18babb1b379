/*
 * Picks the title and message of a toast from a refusal code, a file count or a version
 * comparison. The functions keep no state and display nothing themselves.
 */
#include "launch/play_texts.h"

namespace cvn {

ToastText playErrorText(const std::optional<std::string>& errorCode, const std::string& gameTitle)
{
    const std::string code = errorCode.value_or("");
    if (code == "not_invited")
        return {"Closed alpha", "Your account isn't on the " + gameTitle + " tester list yet."};
    if (code == "banned")
        return {"Access suspended", "This account or device is not allowed to play " + gameTitle + "."};
    if (code == "launcher_update")
        return {"Update required", "Restart the launcher to install the latest version, then press Play."};
    if (code == "clock")
        return {"Check your PC clock", "Your PC clock is wrong, so the server rejects requests. Turn on \"Set time "
                                       "automatically\" in Windows settings, then try again."};
    // Codes without a case above end here too, "update_required" among them.
    return {"Cannot launch", "Couldn't start a game session."};
}

ToastText repairText(const std::string& gameTitle, std::size_t count, const std::string& version)
{
    // Only a count of exactly 1 is singular: 1 gives "1 game file doesn't match" and "the right
    // one", 3 gives "3 game files don't match" and "the right ones". The launch check calls this
    // with at least one file.
    const bool one = count == 1;
    return {"Repairing " + gameTitle,
            std::to_string(count) + " game file" + (one ? "" : "s") + " " + (one ? "doesn't" : "don't") +
                " match version " + version + ". Downloading the right " + (one ? "one" : "ones") +
                ", then the game starts."};
}

ToastText updateText(const std::string& gameTitle, bool sameVersion, const std::string& version)
{
    // An unchanged version number is left out, as the player already has that version and would
    // see no difference.
    return {"Updating " + gameTitle,
            sameVersion ? "A new build is out. The game starts when the update is done."
                        : "Version " + version + " is out. The game starts when the update is done."};
}

} // namespace cvn
