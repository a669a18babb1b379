/*
 * Supplies fixed choices, labels and looks for the settings screen; only the version text reads
 * the build settings.
 */
#include "ui/rules/settings_rows.h"

#include "core/build_settings.h"

namespace cvn {

std::string autostartLabel(bool windowsBuild)
{
    // Taking the platform as an argument lets either build produce both labels.
    return windowsBuild ? "Start with Windows" : "Start with the system";
}

std::vector<std::string> languageChoices()
{
    return {"English"};
}

std::string launcherVersionText()
{
    return "v" + launcherVersion();
}

MenuEntryLook menuEntryLook(bool current)
{
    return current ? MenuEntryLook{palette::kAccent, true} : MenuEntryLook{palette::kTextPrimary, false};
}

} // namespace cvn
