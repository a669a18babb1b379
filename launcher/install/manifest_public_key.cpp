/*
 * Takes the manifest verification key from the build settings, unchanged.
 */
#include "core/build_settings.h"
#include "install/manifest_verification.h"

namespace cvn {

std::string manifestPublicKey()
{
    return buildSettings().publicKey;
}

} // namespace cvn
