/*
 * Keeps the window's location and its matched route in step: a requested location, and the current
 * one after each controller change, passes through settle, which resolves it against the signed-in
 * state before storing it.
 */
#include "ui/models/router.h"

#include "app/launcher_controller.h"

namespace cvn {

Router::Router(LauncherController& controller, QObject* parent)
    : QObject(parent), m_controller(controller)
{
    settle(kSignInLocation);
    connect(&m_controller, &LauncherController::changed, this, [this] { settle(m_location.toStdString()); });
}

QString Router::notFoundText() const
{
    if (m_match.screen != RouteScreen::notFound)
        return {};
    return QStringLiteral("no route for ") + m_location;
}

void Router::navigate(const QString& location)
{
    settle(location.toStdString());
}

void Router::settle(std::string location)
{
    const QString resolved = QString::fromStdString(resolveLocation(std::move(location), m_controller.user.signedIn));
    // An unchanged result emits nothing, so controller notifications that do not move the window
    // cause no route change.
    if (resolved == m_location)
        return;
    m_location = resolved;
    m_match = matchRoute(resolved.toStdString());
    emit locationChanged();
}

} // namespace cvn
