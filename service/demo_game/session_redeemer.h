#pragma once
// The demo game's side of a play session, as a game server does it: redeems the token
// with the service ("POST /v1/sessions/redeem" with the game's server secret), holds
// the answer for the window, and ends the session when the game closes ("POST
// /v1/sessions/end"), which frees the player's place on the game's servers.
//
// Over HTTPS through Qt Network: the service's CA is added to the trusted ones, no
// proxy is used, and each request gives up after 10 s.

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include "demo_game/demo_game_settings.h"

class QNetworkReply;

namespace cvn::demo_game {

class SessionRedeemer : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString state READ state NOTIFY changed)         // "redeeming", "accepted" or "refused"
    Q_PROPERTY(QString gameTitle READ gameTitle NOTIFY changed) // the game id until the service names it
    Q_PROPERTY(QString player READ player NOTIFY changed)
    Q_PROPERTY(QString profile READ profile CONSTANT)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)       // why a token was refused

public:
    explicit SessionRedeemer(DemoGameSettings settings, QObject* parent = nullptr);

    QString state() const { return m_state; }
    QString gameTitle() const { return m_gameTitle; }
    QString player() const { return m_player; }
    QString profile() const { return m_profile; }
    QString detail() const { return m_detail; }

    void redeem();
    // Ends a redeemed session, then emits finished(); at once when there is none.
    Q_INVOKABLE void finish();

signals:
    void changed();
    // The redeem answer arrived (or failed): the outcome line is ready.
    void settled();
    void finished();

private:
    QNetworkReply* post(const char* path, const QByteArray& body);
    void onRedeemed(QNetworkReply* reply);

    DemoGameSettings m_settings;
    QNetworkAccessManager m_network;
    QString m_state = QStringLiteral("redeeming");
    QString m_gameTitle;
    QString m_player;
    QString m_profile;
    QString m_detail;
    qint64 m_session = 0;
    bool m_finishing = false;
};

} // namespace cvn::demo_game
