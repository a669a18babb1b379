/*
 * Picks the badge for a library card from the game's record, the active job and the queue place.
 * Download state is tested before the status, so a game that needs an update shows "42%" instead
 * of "Update required" while its job runs.
 */
#include "ui/rules/card_badge.h"

#include "ui/rules/queued_download_view.h"

namespace cvn {
namespace {

using namespace palette;

constexpr Argb kBadgeFace = withAlpha(kShade, 184);
constexpr Argb kQuietBorder = withAlpha(kWhite, 31);

CardBadge capsule(std::string icon, std::string label, Argb text, Argb face, Argb border)
{
    return {BadgeShape::capsule, std::move(icon), std::move(label), text, face, border};
}

} // namespace

CardBadge cardBadge(const GameRecord& game, const std::optional<DownloadJobView>& job, std::optional<int> queuedPlace)
{
    // The job may belong to another game, in which case the later rules decide.
    if (job && job->gameId == game.id)
        return capsule("download", progressPercentText(job->progress), kAccent, kBadgeFace, kAccent);
    if (queuedPlace)
        return capsule("clock", queuedBadgeLabel(*queuedPlace), kAccent, kBadgeFace, kQuietBorder);
    // Once its status is anything but notInstalled, an invite game is badged by the switch like
    // the others.
    if (game.access == kAccessInvite && game.status == GameStatus::notInstalled)
        return capsule("lock", "Closed alpha", kTextSecondary, kBadgeFace, kQuietBorder);
    switch (game.status) {
    case GameStatus::banned:
        return capsule("prohibit", "Banned", kDanger, kBadgeFace, withAlpha(kDanger, 128));
    case GameStatus::comingSoon:
        return capsule("clock", "Coming soon", kTextSecondary, kBadgeFace, kQuietBorder);
    case GameStatus::maintenance:
        return capsule("wrench", "Maintenance", kTextSecondary, kBadgeFace, kQuietBorder);
    case GameStatus::update:
        return capsule("download", "Update required", kOnAccent, kAccent, kTransparent);
    case GameStatus::installed:
        return {BadgeShape::checkMark, "check", {}, kSuccess, kTransparent, kTransparent};
    // Named rather than left to a default, so the compiler can warn when a new status is not
    // handled.
    case GameStatus::installing:
    case GameStatus::notInstalled:
        break;
    }
    return {};
}

} // namespace cvn
