/*
 * Keeps game entries in JSON files that are loaded whole for each operation. write and remove load
 * the user store, change one id and save the file again; read goes through the user store and then
 * the system stores until one has a usable entry. loadStore and saveStore handle the files, and
 * entryIn decides what counts as an entry.
 */
#include "platform/linux/json_game_registry.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace cvn::platform {
namespace fs = std::filesystem;
namespace {

using Json = nlohmann::json;

// The store's object; none with the reason when it exists but cannot be used, an
// empty object when it does not exist.
std::optional<Json> loadStore(const fs::path& file, std::string* error)
{
    std::error_code ec;
    if (!fs::exists(file, ec))
        return Json::object();
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    if (in.is_open())
        text << in.rdbuf();
    if (!in.is_open() || in.bad()) {
        *error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    // With exceptions off, malformed text gives a discarded value, which the object check below
    // rejects along with an empty file.
    Json store = Json::parse(text.str(), nullptr, false);
    if (!store.is_object()) {
        *error = file.string() + ": not a JSON object";
        return std::nullopt;
    }
    return store;
}

std::string saveStore(const fs::path& file, const Json& store)
{
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec)
        return ec.message();
    // The temporary file lies beside the store, so the rename stays in one folder and readers see
    // either the old file or the new one whole.
    fs::path temporary = file;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // Invalid UTF-8 in a string is written as a replacement character instead of making dump
        // throw.
        out << store.dump(2, ' ', false, Json::error_handler_t::replace);
        // Flushing before the check brings buffered write errors to light while the old store is
        // still in place.
        out.flush();
        if (!out)
            return temporary.string() + ": cannot be written";
    }
    fs::rename(temporary, file, ec);
    return ec ? ec.message() : std::string();
}

std::optional<GameRegistryEntry> entryIn(const Json& store, const std::string& gameId)
{
    const auto entry = store.find(gameId);
    if (entry == store.end() || !entry->is_object())
        return std::nullopt;
    const auto path = entry->find("InstallPath");
    // The path is required and the version optional: {"InstallPath": "/g", "Version": 3} gives
    // folder /g without a version.
    if (path == entry->end() || !path->is_string() || path->get<std::string>().empty())
        return std::nullopt;
    const auto version = entry->find("Version");
    return GameRegistryEntry{path->get<std::string>(), version != entry->end() && version->is_string()
                                                           ? std::optional(version->get<std::string>())
                                                           : std::nullopt};
}

} // namespace

// Returns an empty string on success, otherwise the reason.
std::string JsonGameRegistry::write(const std::string& gameId, const std::string& folder,
                                    const std::string& version) const
{
    if (!m_userStore)
        return "no data folder";
    std::string ignored;
    Json store = loadStore(*m_userStore, &ignored).value_or(Json::object());
    store[gameId] = {{"InstallPath", folder}, {"Version", version}};
    return saveStore(*m_userStore, store);
}

GameRegistryRead JsonGameRegistry::read(const std::string& gameId) const
{
    GameRegistryRead read;
    std::vector<fs::path> stores;
    if (m_userStore)
        stores.push_back(*m_userStore);
    stores.insert(stores.end(), m_systemStores.begin(), m_systemStores.end());
    for (const fs::path& file : stores) {
        std::string error;
        const auto store = loadStore(file, &error);
        if (!store) {
            // An unusable store does not end the search; its reason stays in the result even when
            // a later store has the game.
            read.failures.push_back(error);
            continue;
        }
        if ((read.entry = entryIn(*store, gameId)))
            return read;
    }
    return read;
}

void JsonGameRegistry::remove(const std::string& gameId) const
{
    if (!m_userStore)
        return;
    std::string ignored;
    auto store = loadStore(*m_userStore, &ignored);
    // Unlike write, this leaves an unusable store as it is, and it saves only when the id was
    // present. System stores keep their entries, so read may still find the game.
    if (store && store->erase(gameId) > 0)
        (void)saveStore(*m_userStore, *store);
}

} // namespace cvn::platform
