// The demo game's readers of the files it finds (the manifest the launcher keeps in
// the game folder, the game-servers file) never crash and never answer an empty value.
#include <cstdint>
#include <string_view>

#include "demo_game/demo_game_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace cvn::demo_game;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto slug = manifestSlug(text); slug && slug->empty())
        __builtin_trap();
    if (const auto servers = gameServersFor(text, "emberfall");
        servers && (servers->serviceBase.empty() || servers->caFile.empty() || servers->secret.empty()))
        __builtin_trap();
    return 0;
}
