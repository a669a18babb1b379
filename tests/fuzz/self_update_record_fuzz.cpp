// The self-update record left by a previous run, and the installer log's digest,
// never crash; a digest is always UTF-8 that fits in a diagnostics report.
#include "core/json.h"
#include "core/utf8.h"
#include "selfupdate/self_update_record.h"
#include "selfupdate/setup_log_digest.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto record = cvn::readSelfUpdateRecord(text))
        (void)cvn::dumpCompact(cvn::lastUpdateReport(*record, "1.0.15", std::nullopt, record->at));
    const std::string digest = cvn::digestSetupLog(text, {"C:\\Users\\Ann"});
    if (!cvn::isValidUtf8(digest))
        std::abort();
    (void)cvn::dumpCompact(cvn::Json(digest));
    return 0;
}
