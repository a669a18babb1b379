/*
 * Fills in one toast that stays up with no close control and, as no action is set, no retry link.
 */
#include "app/toast.h"

namespace cvn {

Toast offlineBanner()
{
    Toast banner;
    banner.kind = "offline";
    banner.title = "Connection lost";
    banner.message = "You're offline. Reconnecting automatically when the network returns…";
    banner.sticky = true;
    banner.dismissible = false;
    banner.key = "offline";
    return banner;
}

} // namespace cvn
