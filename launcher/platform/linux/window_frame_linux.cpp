#include "platform/window_frame.h"

namespace cvn::platform {

// The Linux window is frameless and the toolkit draws its corners and border, so
// there is no window-manager frame to style.
void applyWindowFrameStyle() {}

} // namespace cvn::platform
