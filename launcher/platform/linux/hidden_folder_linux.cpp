#include "platform/hidden_folder.h"

namespace cvn::platform {

bool hideFolder(const std::filesystem::path&)
{
    return true; // dot folders are hidden by convention
}

} // namespace cvn::platform
