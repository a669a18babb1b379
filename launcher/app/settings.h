#pragma once
// The player's settings and their file, settings.json in the data folder: one
// compact JSON object with the members in a fixed order (the four first settings, then
// "downloadLimit" and "autoUpdate"). Reading ignores unknown members and keeps the
// default for any member that is missing, null or of another type; writing writes
// exactly these members. A download limit that is no speed (install/download_limit.h)
// means no limit, with a line on the debug output.

#include "core/json.h"

#include <filesystem>
#include <optional>
#include <string>

namespace cvn {

struct Settings {
    std::string installDir;        // root folder for new games
    std::string language = "English";
    bool startWithWindows = false; // start the launcher when the user logs on
    bool closeOnLaunch = true;     // minimise the launcher when a game starts
    // MB/s with one decimal (install/download_limit.h); none: no limit. Written as
    // null when off.
    std::optional<double> downloadLimit;
    bool autoUpdate = false;       // update installed games while the launcher is idle

    bool operator==(const Settings&) const = default;
};

// The defaults (installDir is the platform's default install folder).
Settings defaultSettings();

// The settings file and the content last read from or written to it.
struct SettingsStore {
    std::optional<std::filesystem::path> file; // none: no data folder, never written
    Json content = Json::object();
};

struct LoadedSettings {
    SettingsStore store;
    Settings settings;
};

// Reads settings.json from dataFolder (none: defaults, no file). An unreadable file,
// bad JSON or a non-object writes "settings: unreadable, using defaults (…)" to the
// debug output and yields the defaults.
LoadedSettings loadSettings(const std::optional<std::filesystem::path>& dataFolder);

// Applies the members of a decoded settings document over base.
Settings settingsFromJson(const Json& document, Settings base);

// The five members in file order.
Json settingsToJson(const Settings& settings);

// Writes the five members to the store's file (in place, creating the folder). A
// failure writes "settings: save failed (…)" to the debug output and answers false;
// without a file nothing is written.
bool saveSettings(SettingsStore& store, const Settings& settings);

// Settings by name, for the command line: "installDir", "language",
// "startWithWindows", "closeOnLaunch", "downloadLimit", "autoUpdate". Answers an error
// text for an unknown name or a value that does not fit ("true"/"false" for the
// switches); empty on success. A download limit that is no speed turns the limit off
// (the caller says why, from downloadLimitFromText).
std::string setSettingByName(Settings& settings, const std::string& name, const std::string& value);

} // namespace cvn
