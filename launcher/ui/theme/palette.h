#pragma once
// The launcher's one dark theme as 0xAARRGGBB values. The view models pick from these
// and QML reads them through the Theme object.

#include <cstdint>

namespace cvn::palette {

using Argb = std::uint32_t;

constexpr Argb withAlpha(Argb colour, int alpha)
{
    return (colour & 0x00FFFFFFu) | (static_cast<Argb>(alpha & 0xFF) << 24);
}

inline constexpr Argb kAccent = 0xFFE9B23C;
inline constexpr Argb kOnAccent = 0xFF2A1F05;
inline constexpr Argb kAccentHover = 0xFFF5D283;   // links while hovered
inline constexpr Argb kDanger = 0xFFFF6A62;
inline constexpr Argb kPage = 0xFF161618;
inline constexpr Argb kRail = 0xFF131315;
inline constexpr Argb kCard = 0xFF1C1D20;
inline constexpr Argb kRaised = 0xFF242528;
inline constexpr Argb kPopover = 0xFF1B1C1E;
inline constexpr Argb kHairline = 0xFF2A2B2F;
inline constexpr Argb kHairlineStrong = 0xFF3B3D42;
inline constexpr Argb kTextPrimary = 0xFFFFFFFF;
inline constexpr Argb kTextSecondary = 0xFF9A9DA3;
inline constexpr Argb kTextMuted = 0xFF64666B;
inline constexpr Argb kSuccess = 0xFF23A55A;
inline constexpr Argb kLightFace = 0xFFEDEFF2;
inline constexpr Argb kOnLight = 0xFF17181A;
inline constexpr Argb kBarrier = withAlpha(0xFF09090E, 189);
inline constexpr Argb kAlertBarrier = withAlpha(0xFF060608, 219);
inline constexpr Argb kPillFace = 0xFF1E1E28;      // stat pills, ghost buttons, account chip
inline constexpr Argb kFieldFace = 0xFF191A1D;
inline constexpr Argb kToastFace = withAlpha(0xFF18181B, 247);
inline constexpr Argb kShade = 0xFF0A0A0C;         // veils and card shades
inline constexpr Argb kTransparent = 0x00000000;
inline constexpr Argb kWhite = 0xFFFFFFFF;

} // namespace cvn::palette
