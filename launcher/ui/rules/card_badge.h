#pragma once
// The status badge on a library card: a capsule with an icon and a label, a check
// mark for an installed game, or nothing.

#include "catalogue/game_record.h"
#include "ui/rules/download_caption.h"
#include "ui/theme/palette.h"

#include <optional>
#include <string>

namespace cvn {

enum class BadgeShape { none, capsule, checkMark };

struct CardBadge {
    BadgeShape shape = BadgeShape::none;
    std::string icon;      // icon role: "download", "lock", "prohibit", "clock", "wrench"
    std::string label;     // shown in capitals
    palette::Argb text = 0;
    palette::Argb face = 0;
    palette::Argb border = 0;  // transparent: no border
};

// The first matching rule wins: the active job for this game, its place in the
// download queue, a closed alpha not yet installed, banned, coming soon, maintenance,
// update required, installed.
CardBadge cardBadge(const GameRecord& game, const std::optional<DownloadJobView>& job,
                    std::optional<int> queuedPlace = std::nullopt);

} // namespace cvn
