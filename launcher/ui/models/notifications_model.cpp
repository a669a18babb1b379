/*
 * Takes a snapshot of the controller's notifications on construction and serves it as a read-only
 * list. Look and time text are worked out once per row, and later reads only convert types. Since
 * the rows never change afterwards, no row signals are needed and `empty` can be a constant
 * property.
 */
#include "ui/models/notifications_model.h"

#include "app/launcher_controller.h"
#include "core/clock.h"
#include "ui/interface_context.h"
#include "ui/rules/notification_look.h"
#include "ui/theme/theme_object.h"

namespace cvn {

NotificationsModel::NotificationsModel(QObject* parent) : NotificationsModel(interfaceContext(), parent) {}

NotificationsModel::NotificationsModel(InterfaceContext& context, QObject* parent)
    : QAbstractListModel(parent), m_context(context)
{
    // One reading of the clock serves all rows, so their time texts are relative to the same
    // moment and don't advance while the list is open.
    const WallTime now = clock().now();
    for (const Notification& notification : m_context.controller->notifications) {
        const NotificationLook look = notificationLook(notification);
        // The values are matched to the fields of `Row` by position, so both orders must change
        // together.
        m_rows.push_back({QString::fromStdString(notification.title), QString::fromStdString(look.icon),
                          look.iconColour, look.boldTitle,
                          QString::fromStdString(notificationTimeText(notification.createdAt, now))});
    }
}

int NotificationsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant NotificationsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size()))
        return {};
    const Row& row = m_rows[std::size_t(index.row())];
    switch (role) {
    case TitleRole: return row.title;
    case IconRole: return row.icon;
    case IconColourRole: return toQColor(row.iconColour);
    case BoldRole: return row.bold;
    case TimeRole: return row.time;
    default: return {};
    }
}

QHash<int, QByteArray> NotificationsModel::roleNames() const
{
    return {{TitleRole, "title"}, {IconRole, "icon"}, {IconColourRole, "iconColour"},
            {BoldRole, "bold"}, {TimeRole, "time"}};
}

// The rows here aren't rebuilt, so titles already shown in bold stay bold.
void NotificationsModel::markAllRead()
{
    LauncherController& controller = *m_context.controller;
    if (controller.services.markAllNotificationsRead)
        controller.services.markAllNotificationsRead();
}

} // namespace cvn
