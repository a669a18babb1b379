// Strict JSON parsing and the type-exact field readers never crash on any input.
#include "core/json.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto doc = cvn::parseJson(text)) {
        if (doc->is_object()) {
            for (const auto& [key, value] : doc->items()) {
                (void)cvn::textField(*doc, key);
                (void)cvn::integerField(*doc, key);
                (void)cvn::numberField(*doc, key);
                (void)cvn::boolField(*doc, key);
            }
        }
        (void)cvn::dumpCompact(*doc);
    }
    return 0;
}
