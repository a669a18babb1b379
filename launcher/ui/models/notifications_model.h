#pragma once
// The notifications drawer's rows (`NotificationsModel`, one per opening of the
// drawer). The rows are taken once, when the drawer opens, in the controller's order;
// notifications that arrive while it is open show the next time it opens.

#include "ui/theme/palette.h"

#include <QAbstractListModel>
#include <QString>

#include <vector>

namespace cvn {

struct InterfaceContext;

class NotificationsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(bool empty READ empty CONSTANT)
public:
    enum Role { TitleRole = Qt::UserRole + 1, IconRole, IconColourRole, BoldRole, TimeRole };

    explicit NotificationsModel(QObject* parent = nullptr);
    NotificationsModel(InterfaceContext& context, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool empty() const { return m_rows.empty(); }

    // Marks every notification read here and at the service (not awaited: a failure
    // leaves them read here until the next fetch). Sent even with no notifications.
    Q_INVOKABLE void markAllRead();

private:
    struct Row {
        QString title;
        QString icon;
        palette::Argb iconColour = 0;
        bool bold = false;
        QString time;
    };

    InterfaceContext& m_context;
    std::vector<Row> m_rows;
};

} // namespace cvn
