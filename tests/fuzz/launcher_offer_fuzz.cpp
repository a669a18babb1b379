// Reading the launcher offer never crashes, and an installer is only ever kept with
// an https address, a digest and a size above 0. The seed corpus holds an offer
// signed by the key below, so the verifying path is reached too.
#include "selfupdate/update_offer.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {
constexpr std::string_view kSeedKey = "KEMlGgRgj34ax4A3UdfNI5YFMvg2SmqQul2dOcMGn/0=";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const cvn::OfferReading reading = cvn::readUpdateOffer(200, body, "1.0.15", kSeedKey);
    const cvn::UpdateOffer& offer = reading.offer;
    if (offer.status != cvn::UpdateStatus::updateAvailable && (offer.mandatory || offer.installer))
        std::abort();
    if (offer.installer
        && (offer.installer->url.rfind("https://", 0) != 0 || offer.installer->sha256.size() != 64
            || offer.installer->size <= 0))
        std::abort();
    return 0;
}
