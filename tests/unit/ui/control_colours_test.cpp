/*
 * Checks the colours chosen for pill buttons, navigation buttons, toasts and switches. Each rule
 * is a function from a few flags or a kind to a set of colours, so the tests call it directly and
 * compare with palette constants, with no widget or shared state. A changed palette value passes
 * as long as the rule still picks the same constant.
 */
#include "ui/rules/control_colours.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

using namespace palette;

TEST(PillColours, HoverChangesEnabledButtonsOnly)
{
    struct Case { PillVariant variant; bool hovered; Argb face, border, label; };
    const Case cases[] = {
        {PillVariant::primary, false, kLightFace, kTransparent, kOnLight},
        {PillVariant::primary, true, kAccent, kTransparent, kOnAccent},
        {PillVariant::ghost, false, withAlpha(kPillFace, 153), kHairline, kTextPrimary},
        {PillVariant::ghost, true, kRaised, kAccent, kTextPrimary},
        {PillVariant::quiet, false, kTransparent, kTransparent, kTextSecondary},
        {PillVariant::quiet, true, kTransparent, kTransparent, kTextPrimary},
        {PillVariant::danger, false, kTransparent, withAlpha(kDanger, 128), kDanger},
        {PillVariant::danger, true, withAlpha(kDanger, 31), kDanger, kDanger},
    };
    for (const Case& c : cases) {
        const PillColours colours = pillColours(c.variant, c.hovered, true);
        EXPECT_EQ(colours.face, c.face) << int(c.variant) << c.hovered;
        EXPECT_EQ(colours.border, c.border) << int(c.variant) << c.hovered;
        EXPECT_EQ(colours.label, c.label) << int(c.variant) << c.hovered;
        // Disabled is tried for each variant and hover pair of the table and gives the same
        // colours each time, so it has to override both other inputs.
        const PillColours disabled = pillColours(c.variant, c.hovered, false);
        EXPECT_EQ(disabled.face, kCard);
        EXPECT_EQ(disabled.border, kHairline);
        EXPECT_EQ(disabled.label, kTextMuted);
    }
}

TEST(NavColours, SelectedBeatsHoverAndFramedRestsLightlyFilled)
{
    // The arguments are selected, hovered and framed, in that order. With all three set the icon
    // is still the accent, so selection is decided first.
    EXPECT_EQ(navButtonColours(true, true, true).icon, kAccent);
    EXPECT_EQ(navButtonColours(true, false, false).face, kRaised);
    EXPECT_EQ(navButtonColours(false, true, false).icon, kTextPrimary);
    EXPECT_EQ(navButtonColours(false, true, false).face, withAlpha(kWhite, 18));
    // A framed button at rest has a fainter fill, alpha 13, than a hovered one, alpha 18; unframed
    // it has none.
    EXPECT_EQ(navButtonColours(false, false, true).face, withAlpha(kWhite, 13));
    EXPECT_EQ(navButtonColours(false, false, false).face, kTransparent);
    EXPECT_EQ(navButtonColours(false, false, false).icon, kTextMuted);
}

TEST(ToastColours, UnknownKindsLookLikeInfo)
{
    EXPECT_EQ(toastColours("error").icon, "warning");
    EXPECT_EQ(toastColours("offline").accent, kDanger);
    EXPECT_TRUE(toastColours("offline").pulses);
    EXPECT_EQ(toastColours("success").accent, kSuccess);
    EXPECT_TRUE(toastColours("success").boldIcon);
    // The empty and the unknown kind must come out like "info", so an unexpected kind still gets
    // an icon and an accent.
    for (const char* kind : {"info", "", "weird"}) {
        EXPECT_EQ(toastColours(kind).accent, kLightFace) << kind;
        EXPECT_EQ(toastColours(kind).icon, "bell") << kind;
    }
}

TEST(SwitchColours, OnIsAccentWithADarkKnobOffIsTheFieldFace)
{
    const SwitchColours on = switchColours(true);
    EXPECT_EQ(on.track, kAccent);
    EXPECT_EQ(on.border, kAccent);
    EXPECT_EQ(on.knob, kOnAccent);
    const SwitchColours off = switchColours(false);
    EXPECT_EQ(off.track, kFieldFace);
    EXPECT_EQ(off.border, kHairline);
    EXPECT_EQ(off.knob, kTextMuted);
}

} // namespace
} // namespace cvn
