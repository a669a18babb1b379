#pragma once
// The window's location and its route (the singleton `Router`). Every navigation
// replaces the location (no back stack); the sign-in redirect runs on every
// navigation and again whenever the controller notifies, so a sign-out anywhere lands
// on "/sign-in" by itself.

#include "ui/rules/route_rules.h"

#include <QObject>
#include <QString>

namespace cvn {

class LauncherController;

class Router : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(int screen READ screen NOTIFY locationChanged)
    Q_PROPERTY(bool insideShell READ insideShell NOTIFY locationChanged)
    Q_PROPERTY(QString gameId READ gameId NOTIFY locationChanged)
    Q_PROPERTY(QString notFoundText READ notFoundText NOTIFY locationChanged)
public:
    // Values of `screen`.
    enum Screen { SignIn = int(RouteScreen::signIn), Library = int(RouteScreen::library),
                  Game = int(RouteScreen::game), Settings = int(RouteScreen::settings),
                  NotFound = int(RouteScreen::notFound) };
    Q_ENUM(Screen)

    explicit Router(LauncherController& controller, QObject* parent = nullptr);

    QString location() const { return m_location; }
    int screen() const { return int(m_match.screen); }
    bool insideShell() const { return m_match.insideShell; }
    QString gameId() const { return QString::fromStdString(m_match.gameId); }
    QString notFoundText() const;

    Q_INVOKABLE void navigate(const QString& location);

signals:
    void locationChanged();

private:
    void settle(std::string location);

    LauncherController& m_controller;
    QString m_location;
    RouteMatch m_match;
};

} // namespace cvn
