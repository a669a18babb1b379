/*
 * Turns the controller's games into display-ready cards for a list view and handles clicks on
 * them. Each controller change runs a full rebuild, which takes the order from `libraryOrder` and
 * the badge from the current job and the download queue. The finished cards then replace the old
 * ones, either in place or through a model reset. `data` reads only these stored cards, while the
 * empty-panel texts look at the controller and the retry flag when they are asked for. A manual
 * retry runs as a coroutine that may finish after the model is gone.
 */
#include "ui/models/library_model.h"

#include "app/launcher_controller.h"
#include "ui/interface_context.h"
#include "ui/models/router.h"
#include "ui/models/shell_model.h"
#include "ui/rules/count_format.h"
#include "ui/rules/download_caption.h"
#include "ui/rules/library_order.h"
#include "ui/theme/theme_object.h"
#include "ui/web_opener.h"

#include <QPointer>

namespace cvn {

LibraryModel::LibraryModel(QObject* parent) : LibraryModel(interfaceContext(), parent) {}

LibraryModel::LibraryModel(InterfaceContext& context, QObject* parent)
    : QAbstractListModel(parent), m_context(context)
{
    connect(m_context.controller, &LauncherController::changed, this, &LibraryModel::rebuild);
    // The signal reports only later changes, so the first fill has to happen here.
    rebuild();
}

void LibraryModel::rebuild()
{
    const LauncherController& controller = *m_context.controller;
    const std::optional<DownloadJobView> job = activeJobView(controller.currentJob);
    std::vector<Card> cards;
    for (std::size_t index : libraryOrder(controller.games)) {
        const GameRecord& game = controller.games[index];
        Card card;
        card.id = game.id;
        card.title = QString::fromStdString(game.title).toUpper();
        card.genre = QString::fromStdString(game.genre).toUpper();
        const auto& picture = game.thumb ? game.thumb : game.art;
        // With neither a thumb nor art, the picture stays an empty URL.
        if (picture)
            card.picture = builtInImage(QStringLiteral("assets/") + QString::fromStdString(*picture));
        card.accent = toQColor(game.accent);
        card.badge = cardBadge(game, job, queuedPlace(controller.downloadQueue.queue(), game.id));
        // Goes through QString so that letters outside ASCII are capitalised too.
        card.badge.label = QString::fromStdString(card.badge.label).toUpper().toStdString();
        // A game marked as coming soon hides its count even when it has one. A true flag also
        // guarantees the value dereferenced below.
        card.playersShown = game.players.has_value() && game.status != GameStatus::comingSoon;
        if (card.playersShown)
            card.playersText = QString::fromStdString(compactCount(*game.players));
        card.redirect = game.redirectUrl.value_or(std::string());
        cards.push_back(std::move(card));
    }

    // The size test must come first, because this form of `std::equal` reads as many old cards as
    // there are new ones. Order counts as well: ids A, B becoming B, A is not the same rows.
    const bool sameRows = cards.size() == m_cards.size()
        && std::equal(cards.begin(), cards.end(), m_cards.begin(), [](const Card& a, const Card& b) { return a.id == b.id; });
    // Updating in place lets a view keep its items and scroll position when only contents such as
    // a badge changed.
    if (sameRows) {
        m_cards = std::move(cards);
        // Two empty lists also count as the same rows, and there is no last row to name then.
        if (!m_cards.empty())
            emit dataChanged(index(0), index(int(m_cards.size()) - 1));
    } else {
        beginResetModel();
        m_cards = std::move(cards);
        endResetModel();
    }
    // Sent even when the rows stay the same, since `unreachable` can change without them.
    emit stateChanged();
}

int LibraryModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children, so a valid parent yields zero.
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant LibraryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_cards.size()))
        return {};
    const Card& card = m_cards[std::size_t(index.row())];
    switch (role) {
    case GameIdRole: return QString::fromStdString(card.id);
    case TitleRole: return card.title;
    case GenreRole: return card.genre;
    case PictureRole: return card.picture;
    case AccentRole: return card.accent;
    case BadgeShapeRole: return int(card.badge.shape);
    case BadgeIconRole: return QString::fromStdString(card.badge.icon);
    case BadgeLabelRole: return QString::fromStdString(card.badge.label);
    case BadgeTextRole: return toQColor(card.badge.text);
    case BadgeFaceRole: return toQColor(card.badge.face);
    case BadgeBorderRole: return toQColor(card.badge.border);
    case PlayersShownRole: return card.playersShown;
    case PlayersTextRole: return card.playersText;
    // Views learn only whether a redirect exists; `open` uses the address itself.
    case RedirectRole: return !card.redirect.empty();
    default: return {};
    }
}

QHash<int, QByteArray> LibraryModel::roleNames() const
{
    return {{GameIdRole, "gameId"}, {TitleRole, "title"}, {GenreRole, "genre"}, {PictureRole, "picture"},
            {AccentRole, "accent"}, {BadgeShapeRole, "badgeShape"}, {BadgeIconRole, "badgeIcon"},
            {BadgeLabelRole, "badgeLabel"}, {BadgeTextRole, "badgeText"}, {BadgeFaceRole, "badgeFace"},
            {BadgeBorderRole, "badgeBorder"}, {PlayersShownRole, "playersShown"},
            {PlayersTextRole, "playersText"}, {RedirectRole, "hasRedirect"}};
}

bool LibraryModel::unreachable() const
{
    return m_context.controller->catalogueUnavailable;
}

QString LibraryModel::emptyIcon() const
{
    return unreachable() ? QStringLiteral("offline") : QStringLiteral("games");
}

QString LibraryModel::emptyTitle() const
{
    return unreachable() ? QStringLiteral("Can't reach the game server") : QStringLiteral("Loading games…");
}

QString LibraryModel::emptyText() const
{
    return unreachable() ? QStringLiteral("Check your internet connection. The launcher keeps trying on its own.")
                         : QStringLiteral("Getting the latest game list.");
}

QString LibraryModel::retryLabel() const
{
    return m_retrying ? QStringLiteral("Trying…") : QStringLiteral("Retry now");
}

void LibraryModel::open(int row)
{
    if (row < 0 || row >= int(m_cards.size()))
        return;
    const Card& card = m_cards[std::size_t(row)];
    if (!card.redirect.empty())
        openInBrowser(card.redirect);
    else
        m_context.router->navigate(QStringLiteral("/game/") + QString::fromStdString(card.id));
}

void LibraryModel::retryNow()
{
    if (m_retrying)
        return;
    (void)runRetry(); // the model outlives nothing it waits for: runRetry checks it still exists
}

QCoro::Task<void> LibraryModel::runRetry()
{
    // Set before the first suspension, so a second press finds it in `retryNow`.
    m_retrying = true;
    emit stateChanged();
    QPointer<LibraryModel> self(this);
    // Taken before the wait, so the code after it reaches the controller without going through the
    // model.
    LauncherController& controller = *m_context.controller;
    auto reload = controller.reloadCatalogue();
    const bool loaded = co_await reload;
    if (!self)
        co_return; // the player left the screen: the automatic retries keep their pace
    m_retrying = false;
    emit stateChanged();
    if (!loaded)
        controller.scheduleCatalogueRetry(0);
}

} // namespace cvn
