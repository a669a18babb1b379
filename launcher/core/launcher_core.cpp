/*
 * Builds the controller over the data folder with an empty game list and the loaded install store,
 * and passes its settings changes on to autostart.
 */
#include "core/launcher_core.h"

#include "platform/data_folder.h"

namespace cvn {

LauncherCore::LauncherCore() : m_dataFolder(platform::dataFolder())
{
    InstallStore installStore = InstallStore::load(m_dataFolder);
    m_controller = std::make_unique<LauncherController>(std::vector<GameRecord>{}, std::move(installStore), m_dataFolder);
    // The hook holds a bare this, so it must not run after this object is gone.
    m_controller->hooks.onSettingsChanged = [this](const Settings& settings) {
        m_autostart.request(settings.startWithWindows);
    };
}

LauncherCore::~LauncherCore() = default;

} // namespace cvn
