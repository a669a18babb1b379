/*
 * Turns the player's settings into JSON and back, and loads, saves and edits them. Loading starts
 * from the defaults and lays the file's usable members over them, so a missing or damaged file
 * still gives a complete set. The store that loadSettings returns carries the file path that
 * saveSettings later writes to. setSettingByName changes only the Settings it is given; saving is
 * a separate call.
 */
#include "app/settings.h"

#include "core/debug_log.h"
#include "core/files.h"
#include "install/download_limit.h"
#include "platform/data_folder.h"

namespace cvn {

Settings defaultSettings()
{
    Settings settings;
    settings.installDir = platform::defaultInstallDir();
    return settings;
}

// Each member is judged on its own, so one of the wrong type does not spoil the rest. With
// {"language": "German", "autoUpdate": 1}, language changes and autoUpdate keeps the value from
// base.
Settings settingsFromJson(const Json& document, Settings base)
{
    if (auto v = textField(document, "installDir"); v.present())
        base.installDir = v.value;
    if (auto v = textField(document, "language"); v.present())
        base.language = v.value;
    if (auto v = boolField(document, "startWithWindows"); v.present())
        base.startWithWindows = v.value;
    if (auto v = boolField(document, "closeOnLaunch"); v.present())
        base.closeOnLaunch = v.value;
    if (auto v = numberField(document, "downloadLimit"); v.present()) {
        const DownloadLimitReading reading = downloadLimitFromNumber(v.value);
        if (!reading.error.empty())
            debugOutput("settings: " + reading.error);
        // Assigned even after an error, so the limit in base does not survive a number that was
        // refused.
        base.downloadLimit = reading.limit;
    } else if (v.wrongType()) {
        debugOutput("settings: download limit is not a number; no limit");
    }
    if (auto v = boolField(document, "autoUpdate"); v.present())
        base.autoUpdate = v.value;
    return base;
}

Json settingsToJson(const Settings& settings)
{
    Json out = Json::object();
    out["installDir"] = settings.installDir;
    out["language"] = settings.language;
    out["startWithWindows"] = settings.startWithWindows;
    out["closeOnLaunch"] = settings.closeOnLaunch;
    // The member is written in both cases: a limit of 2.5 as 2.5, no limit as null.
    out["downloadLimit"] = settings.downloadLimit ? Json(*settings.downloadLimit) : Json(nullptr);
    out["autoUpdate"] = settings.autoUpdate;
    return out;
}

LoadedSettings loadSettings(const std::optional<std::filesystem::path>& dataFolder)
{
    LoadedSettings loaded;
    loaded.settings = defaultSettings();
    if (!dataFolder)
        return loaded;
    // Set before the file is known to exist, so that the first save can create it.
    loaded.store.file = *dataFolder / "settings.json";

    // Passing an error code keeps a failed lookup from throwing during loading.
    std::error_code ec;
    if (!std::filesystem::exists(*loaded.store.file, ec))
        return loaded;
    std::string error;
    std::optional<Json> document;
    if (auto text = readWholeFile(*loaded.store.file, &error)) {
        document = parseJson(*text, &error);
        if (document && !document->is_object()) {
            // Valid JSON such as [] or 5 has no members to read, so it takes the same path as a
            // file that cannot be parsed.
            document.reset();
            error = "not an object";
        }
    }
    if (!document) {
        debugOutput("settings: unreadable, using defaults (" + error + ")");
        // The store keeps its file here, so the next save replaces the unreadable content.
        return loaded;
    }
    loaded.store.content = *document;
    loaded.settings = settingsFromJson(*document, loaded.settings);
    return loaded;
}

bool saveSettings(SettingsStore& store, const Settings& settings)
{
    if (!store.file)
        return false;
    store.content = settingsToJson(settings);
    const FileResult written = writeFileInPlace(*store.file, dumpCompact(store.content));
    if (!written) {
        debugOutput("settings: save failed (" + written.error + ")");
        return false;
    }
    return true;
}

std::string setSettingByName(Settings& settings, const std::string& name, const std::string& value)
{
    // The match is exact: "True" or "1" gets the error text and leaves the member as it was.
    auto asSwitch = [&](bool& member) -> std::string {
        if (value == "true" || value == "false") {
            member = value == "true";
            return {};
        }
        return name + " takes true or false";
    };
    if (name == "installDir") {
        // Checked before the assignment, so a refused value leaves the current folder in place.
        if (value.empty())
            return "installDir cannot be empty";
        settings.installDir = value;
        return {};
    }
    if (name == "language") {
        settings.language = value;
        return {};
    }
    if (name == "startWithWindows")
        return asSwitch(settings.startWithWindows);
    if (name == "closeOnLaunch")
        return asSwitch(settings.closeOnLaunch);
    if (name == "downloadLimit") {
        settings.downloadLimit = downloadLimitFromText(value).limit;
        return {};
    }
    if (name == "autoUpdate")
        return asSwitch(settings.autoUpdate);
    // Names are case-sensitive too; the text lists the accepted ones and must grow with each new
    // setting.
    return "unknown setting \"" + name + "\" (installDir, language, startWithWindows, closeOnLaunch, downloadLimit, autoUpdate)";
}

} // namespace cvn
