// The interface's readers of catalogue texts: a last-played text, a game's web
// address, a title's initials and an image path, all straight from the service.
#include "ui/rules/asset_path.h"
#include "ui/rules/game_initials.h"
#include "ui/rules/library_order.h"
#include "ui/rules/web_address.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::int64_t minutes = cvn::lastPlayedMinutes(text);
    if (minutes < 0 || minutes > 2147483646)
        std::abort();
    if (cvn::isOpenableWebAddress(text) && text.find_first_of(" \"\\\n") != std::string::npos)
        std::abort();
    if (cvn::gameInitials(text).size() > text.size())
        std::abort();
    const std::string resource = cvn::assetResourcePath(text);
    if (!resource.empty() && resource.find("/../") != std::string::npos)
        std::abort();
    return 0;
}
