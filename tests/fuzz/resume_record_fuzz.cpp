// download_resume.json: any document gives a usable record or none; a record
// survives a round trip.
#include "install/resume_record.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto document = cvn::parseJson(text);
    if (!document)
        return 0;
    if (const auto record = cvn::resumeRecordFromJson(*document)) {
        if (record->id.empty())
            std::abort();
        if (cvn::resumeRecordFromJson(*cvn::parseJson(cvn::resumeRecordText(*record))) != record)
            std::abort();
    }
    return 0;
}
