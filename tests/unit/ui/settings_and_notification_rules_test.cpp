/*
 * Checks the small display rules for notifications and settings: the age text, the icon and
 * emphasis, the autostart label and the look of menu entries. Ages are worked out from two times
 * passed in, so the results do not depend on when the tests run.
 */
#include "core/manual_clock.h"
#include "ui/rules/notification_look.h"
#include "ui/rules/settings_rows.h"

#include <gtest/gtest.h>

#include <ctime>

namespace cvn {
namespace {

using namespace std::chrono_literals;

TEST(NotificationTime, RelativeUnderAWeekThenTheLocalDate)
{
    ManualClock clock;
    struct Case { std::chrono::seconds ago; const char* text; };
    // Each limit is tested on both sides. Units are cut, not rounded: 119 s is still 1 minute.
    // "Yesterday" means 24 to 48 hours have passed, whatever the calendar day.
    const Case cases[] = {
        {-30s, "Just now"},               // a creation time slightly ahead of this machine's clock
        {0s, "Just now"},
        {59s, "Just now"},
        {60s, "1 minute ago"},
        {119s, "1 minute ago"},
        {120s, "2 minutes ago"},
        {59min, "59 minutes ago"},
        {59min + 59s, "59 minutes ago"},
        {60min, "1 hour ago"},
        {2h, "2 hours ago"},
        {23h + 59min, "23 hours ago"},
        {24h, "Yesterday"},
        {47h, "Yesterday"},
        {47h + 59min, "Yesterday"},
        {48h, "2 days ago"},
        {6 * 24h + 23h + 59min, "6 days ago"},
    };
    for (const Case& c : cases) {
        // One reading serves both arguments, so the age is exactly c.ago. A negative value puts
        // the creation time after now.
        const WallTime now = clock.now();
        EXPECT_EQ(notificationTimeText(now - c.ago, now), c.text) << c.ago.count() << " s";
    }
}

// Noon on a local calendar day.
WallTime localNoon(int day, int month, int year)
{
    std::tm calendar{};
    calendar.tm_mday = day;
    // std::tm counts months from 0 and years from 1900, so March 2026 is stored as 2 and 126.
    calendar.tm_mon = month - 1;
    calendar.tm_year = year - 1900;
    calendar.tm_hour = 12;
    // A negative value lets mktime work out whether summer time applies, so the result is noon by
    // the local clock all year round.
    calendar.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&calendar));
}

TEST(NotificationTime, FromSevenDaysOnTheDateHasNoLeadingZeros)
{
    struct Case { int day, month, year; std::chrono::hours age; const char* text; };
    // The date is that of creation, as day/month/year, however old the notification is. Exactly 7
    // × 24 hours is the first age that shows it.
    const Case cases[] = {
        {5, 3, 2026, 7 * 24h, "5/3/2026"},
        {10, 12, 2025, 7 * 24h + 1h, "10/12/2025"},
        {28, 2, 2024, 400 * 24h, "28/2/2024"},
    };
    for (const Case& c : cases) {
        const WallTime created = localNoon(c.day, c.month, c.year);
        EXPECT_EQ(notificationTimeText(created, created + c.age), c.text);
    }
}

TEST(NotificationLook, IconByKindAndEmphasisWhileUnread)
{
    // Kinds are matched exactly, so "Download" with a capital gets the same bell as an unknown or
    // empty kind.
    const std::pair<const char*, const char*> icons[] = {
        {"download", "download"}, {"coming-soon", "clock"}, {"reward", "gift"},
        {"info", "bell"}, {"maintenance", "bell"}, {"", "bell"}, {"Download", "bell"}};
    for (const auto& [kind, icon] : icons) {
        Notification notification;
        notification.kind = kind;
        EXPECT_EQ(notificationLook(notification).icon, icon) << kind;
    }
    // Left at its defaults, a notification counts as unread.
    Notification unread;
    EXPECT_EQ(notificationLook(unread).iconColour, palette::kAccent);
    EXPECT_TRUE(notificationLook(unread).boldTitle);
    Notification read;
    read.read = true;
    EXPECT_EQ(notificationLook(read).iconColour, palette::kTextSecondary);
    EXPECT_FALSE(notificationLook(read).boldTitle);
}

TEST(SettingsRows, AutostartLabelNamesWindowsOnlyOnWindows)
{
    // Passing the flag lets both texts be checked on any system; the calls without an argument
    // below follow the platform of the build.
    EXPECT_EQ(autostartLabel(true), "Start with Windows");
    EXPECT_EQ(autostartLabel(false), "Start with the system");
#ifdef _WIN32
    EXPECT_EQ(autostartLabel(), "Start with Windows");
#else
    EXPECT_EQ(autostartLabel(), "Start with the system");
#endif
}

TEST(SettingsRows, TheCurrentMenuEntryIsBoldAccent)
{
    EXPECT_EQ(languageChoices(), std::vector<std::string>{"English"});
    EXPECT_EQ(menuEntryLook(true).colour, palette::kAccent);
    EXPECT_TRUE(menuEntryLook(true).bold);
    EXPECT_EQ(menuEntryLook(false).colour, palette::kTextPrimary);
    EXPECT_FALSE(menuEntryLook(false).bold);
}

} // namespace
} // namespace cvn
