// The catalogue parse rejects bad input cleanly and says why; what it accepts has
// the status its availability gives. Notification objects never crash the reader.
#include "catalogue/catalogue_parser.h"
#include "catalogue/game_availability.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (const auto games = cvn::parseCatalogue(text, &error)) {
        for (const cvn::GameRecord& game : *games)
            if (game.status != cvn::initialStatus(game.availability))
                std::abort();
    } else if (error.empty()) {
        std::abort(); // a rejection always says why
    }
    if (const auto document = cvn::parseJson(text); document && document->is_object())
        (void)cvn::parseNotificationObject(*document, std::chrono::system_clock::time_point());
    return 0;
}
