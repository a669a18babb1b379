// A game folder's client record: bad input is no record; an accepted record
// survives a round trip and its entries can be looked up.
#include "install/client_record.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto record = cvn::parseClientRecord(text)) {
        if (cvn::parseClientRecord(cvn::clientRecordText(*record)) != record)
            std::abort();
        for (const auto& [path, entry] : record->files)
            if (!cvn::findEntry(*record, path))
                std::abort();
    }
    return 0;
}
