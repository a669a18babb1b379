/*
 * Words a game's install folder and size for display, using the controller's install records and
 * settings and falling back to the catalogue's size.
 */
#include "ui/models/game_folder_text.h"

#include "app/launcher_controller.h"
#include "install/game_folder.h"
#include "ui/rules/count_format.h"
#include "ui/rules/download_panel.h"

namespace cvn {

std::string installFolderOf(const LauncherController& controller, const GameRecord& game)
{
    return gameFolder(game, controller.installStore, controller.settings.installDir);
}

std::string catalogueSizeText(const GameRecord& game, bool approximate)
{
    return (approximate ? "~" : "") + fixedOneDecimal(game.sizeGb) + " GB";
}

std::string installSizeText(const LauncherController& controller, const GameRecord& game)
{
    const std::int64_t bytes = controller.installStore.sizeOf(game.id);
    // A recorded size of zero or less counts as unknown.
    return bytes > 0 ? sizeText(bytes) : catalogueSizeText(game, false);
}

} // namespace cvn
