#pragma once
// How one row of the notifications drawer looks: the icon by kind, its colour and the
// title's weight by the read flag, and the time beside it.

#include "catalogue/notification.h"
#include "ui/theme/palette.h"

#include <chrono>
#include <string>

namespace cvn {

struct NotificationLook {
    std::string icon;             // icon role
    palette::Argb iconColour = 0; // accent while unread, secondary once read
    bool boldTitle = false;       // bold while unread
};

// "download" → download, "coming-soon" → clock, "reward" → gift; any other kind
// (including "info") → bell.
NotificationLook notificationLook(const Notification& notification);

// The time under a notification's title: the relative text ("Just now", "5 minutes
// ago", "Yesterday", "3 days ago") for anything under seven whole days old, and the
// local creation date as day/month/year without leading zeros ("5/3/2026") from seven
// days on.
std::string notificationTimeText(std::chrono::system_clock::time_point createdAt,
                                 std::chrono::system_clock::time_point now);

} // namespace cvn
