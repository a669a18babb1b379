// download_queue.json: any document gives a queue or none; a queue holds no empty or
// repeated game and survives a round trip.
#include "install/download_queue.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto document = cvn::parseJson(text);
    if (!document)
        return 0;
    if (const auto queue = cvn::downloadQueueFromJson(*document)) {
        std::set<std::string> ids;
        for (const cvn::QueuedDownload& entry : *queue)
            if (entry.gameId.empty() || !ids.insert(entry.gameId).second)
                std::abort();
        if (cvn::downloadQueueFromJson(*cvn::parseJson(cvn::downloadQueueText(*queue))) != queue)
            std::abort();
    }
    return 0;
}
