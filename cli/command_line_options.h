#pragma once
// How every command opens the launcher's core.

#include "app/catalogue_wiring.h"

namespace cvn::cli {

// No notices taken (a command shows no toasts of the service's own), and no download
// resumed behind the command's back.
inline CatalogueWiringOptions commandLineOptions()
{
    return CatalogueWiringOptions{.takeNotices = false, .resumeDownloads = false};
}

} // namespace cvn::cli
