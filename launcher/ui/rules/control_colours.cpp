/*
 * Chooses the colours of pills, rail buttons, switches and toasts from their state alone. Nothing
 * is stored, so a caller asks again whenever the state changes.
 */
#include "ui/rules/control_colours.h"

namespace cvn {

using namespace palette;

PillColours pillColours(PillVariant variant, bool hovered, bool enabled)
{
    // Tested first, so a disabled pill looks the same in each variant and ignores hover.
    if (!enabled)
        return {kCard, kHairline, kTextMuted};
    switch (variant) {
    case PillVariant::primary:
        return hovered ? PillColours{kAccent, kTransparent, kOnAccent} : PillColours{kLightFace, kTransparent, kOnLight};
    case PillVariant::ghost:
        return hovered ? PillColours{kRaised, kAccent, kTextPrimary}
                       : PillColours{withAlpha(kPillFace, 153), kHairline, kTextPrimary};
    case PillVariant::quiet:
        // With no face or border, the label colour is the only sign of hover.
        return {kTransparent, kTransparent, hovered ? kTextPrimary : kTextSecondary};
    case PillVariant::danger:
        return hovered ? PillColours{withAlpha(kDanger, 31), kDanger, kDanger}
                       : PillColours{kTransparent, withAlpha(kDanger, 128), kDanger};
    }
    // Reached only by a number outside the enum, which QML could pass; the result is all zeros.
    return {};
}

NavColours navButtonColours(bool selected, bool hovered, bool framed)
{
    if (selected)
        return {kRaised, kAccent};
    // Selection has already won here, and hover wins over framed, so a framed button changes its
    // fill under the pointer.
    if (hovered)
        return {withAlpha(kWhite, 18), kTextPrimary};
    return {framed ? withAlpha(kWhite, 13) : kTransparent, kTextMuted};
}

SwitchColours switchColours(bool on)
{
    return on ? SwitchColours{kAccent, kAccent, kOnAccent} : SwitchColours{kFieldFace, kHairline, kTextMuted};
}

ToastColours toastColours(const std::string& kind)
{
    if (kind == "error")
        return {kDanger, withAlpha(kDanger, 36), "warning", false, false};
    // Shares the colours of "error" and differs by its icon and the pulse.
    if (kind == "offline")
        return {kDanger, withAlpha(kDanger, 36), "wifi-slash", false, true};
    if (kind == "success")
        return {kSuccess, withAlpha(kSuccess, 41), "check", true, false};
    return {kLightFace, withAlpha(kWhite, 20), "bell", false, false};
}

} // namespace cvn
