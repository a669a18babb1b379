/*
 * Chooses a notification's icon, colour and title weight from its kind and read flag, and words
 * its age.
 */
#include "ui/rules/notification_look.h"

#include "catalogue/relative_time.h"
#include "core/time_text.h"

namespace cvn {

NotificationLook notificationLook(const Notification& notification)
{
    NotificationLook look;
    if (notification.kind == "download")
        look.icon = "download";
    else if (notification.kind == "coming-soon")
        look.icon = "clock";
    else if (notification.kind == "reward")
        look.icon = "gift";
    else
        look.icon = "bell";
    look.iconColour = notification.read ? palette::kTextSecondary : palette::kAccent;
    look.boldTitle = !notification.read;
    return look;
}

std::string notificationTimeText(std::chrono::system_clock::time_point createdAt,
                                 std::chrono::system_clock::time_point now)
{
    using namespace std::chrono;
    // The cast drops part hours: 167 h 59 min counts as 167 and stays relative, 168 h shows the
    // date.
    if (duration_cast<hours>(now - createdAt) < hours(24 * 7))
        return relativeTimeText(createdAt, now);
    // tm_mon counts from 0 and tm_year from 1900, hence the additions below.
    const std::tm local = localCalendar(createdAt);
    return std::to_string(local.tm_mday) + "/" + std::to_string(local.tm_mon + 1) + "/"
        + std::to_string(local.tm_year + 1900);
}

} // namespace cvn
