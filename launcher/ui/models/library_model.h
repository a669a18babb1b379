#pragma once
// The library screen's cards in display order (`LibraryModel`, one per screen), the
// empty-catalogue panel's state and its "Retry now".

#include "ui/rules/card_badge.h"

#include <QAbstractListModel>
#include <QColor>
#include <QString>
#include <QUrl>

#include <vector>

#include <qcoro/qcorotask.h>

namespace cvn {

struct InterfaceContext;

class LibraryModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(bool unreachable READ unreachable NOTIFY stateChanged)
    Q_PROPERTY(bool retrying READ retrying NOTIFY stateChanged)
    Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY stateChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY stateChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY stateChanged)
    Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY stateChanged)
public:
    enum Role {
        GameIdRole = Qt::UserRole + 1, TitleRole, GenreRole, PictureRole, AccentRole,
        BadgeShapeRole, BadgeIconRole, BadgeLabelRole, BadgeTextRole, BadgeFaceRole, BadgeBorderRole,
        PlayersShownRole, PlayersTextRole, RedirectRole
    };
    // Values of the badge shape role.
    enum Shape { NoBadge = int(BadgeShape::none), Capsule = int(BadgeShape::capsule), CheckMark = int(BadgeShape::checkMark) };
    Q_ENUM(Shape)

    explicit LibraryModel(QObject* parent = nullptr);
    LibraryModel(InterfaceContext& context, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool empty() const { return m_cards.empty(); }
    bool unreachable() const;
    bool retrying() const { return m_retrying; }
    QString emptyIcon() const;
    QString emptyTitle() const;
    QString emptyText() const;
    QString retryLabel() const;

    // A click on a card: the game's web page for a game that lives elsewhere, else
    // its game page.
    Q_INVOKABLE void open(int row);
    // Reloads the catalogue now; a press while a reload runs does nothing.
    Q_INVOKABLE void retryNow();

signals:
    void stateChanged();

private:
    struct Card {
        std::string id;
        QString title;
        QString genre;
        QUrl picture;
        QColor accent;
        CardBadge badge;
        bool playersShown = false;
        QString playersText;
        std::string redirect;
    };

    void rebuild();
    QCoro::Task<void> runRetry();

    InterfaceContext& m_context;
    std::vector<Card> m_cards;
    bool m_retrying = false;
};

} // namespace cvn
