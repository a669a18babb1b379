/*
 * Turns a play token into a game title, a player name and a session number by asking the service,
 * and later gives that session back. Calls are asynchronous: redeem() posts and returns,
 * onRedeemed() stores the answer and emits changed() and settled(), and finish() ends the stored
 * session and emits finished(). Both requests go through post(), which adds the server secret and
 * the TLS settings.
 */
#include "demo_game/session_redeemer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

namespace cvn::demo_game {
namespace {

constexpr int kTimeoutMs = 10'000;

} // namespace

// m_gameTitle and m_profile read m_settings rather than the moved-from parameter; this works
// because m_settings is declared before them.
SessionRedeemer::SessionRedeemer(DemoGameSettings settings, QObject* parent)
    : QObject(parent),
      m_settings(std::move(settings)),
      m_gameTitle(QString::fromStdString(m_settings.gameId)),
      m_profile(QString::fromStdString(m_settings.profile.value_or("")))
{
    m_network.setProxy(QNetworkProxy::NoProxy);
}

QNetworkReply* SessionRedeemer::post(const char* path, const QByteArray& body)
{
    QNetworkRequest request(QUrl(QString::fromStdString(m_settings.servers.serviceBase) + QLatin1String(path)));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QString::fromStdString(m_settings.servers.caFile));
    request.setSslConfiguration(tls);
    // Counts time without any transfer, not the total. A request aborted by it still emits
    // finished, so the handlers run.
    request.setTransferTimeout(kTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + QByteArray::fromStdString(m_settings.servers.secret));
    return m_network.post(request, body);
}

void SessionRedeemer::redeem()
{
    const QJsonObject body{{"game", QString::fromStdString(m_settings.gameId)},
                           {"token", QString::fromStdString(m_settings.token)}};
    QNetworkReply* reply = post("/v1/sessions/redeem", QJsonDocument(body).toJson(QJsonDocument::Compact));
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onRedeemed(reply); });
}

void SessionRedeemer::onRedeemed(QNetworkReply* reply)
{
    reply->deleteLater();
    // With no HTTP response the attribute is absent and toInt() gives 0, which marks a connection
    // failure below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A body that is not a JSON object becomes an empty one, so the fallbacks apply: a 503 without
    // an "error" text gives "status 503".
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    if (status == 200) {
        m_state = QStringLiteral("accepted");
        m_gameTitle = answer.value("game").toObject().value("title").toString(m_gameTitle);
        m_player = answer.value("account").toObject().value("displayName").toString();
        m_session = answer.value("session").toInteger();
    } else {
        m_state = QStringLiteral("refused");
        // The service's own words; a failure of the connection names only its kind.
        m_detail = status != 0 ? answer.value("error").toString(QStringLiteral("status %1").arg(status))
                               : QStringLiteral("the service could not be reached");
    }
    // Listeners see the new values before settled(), whose handler may already call finish().
    emit changed();
    emit settled();
}

// Emits finished() once however often it is called, and whatever the service answers. With no
// session held it does so before returning.
void SessionRedeemer::finish()
{
    if (m_finishing)
        return;
    m_finishing = true;
    if (m_session <= 0) {
        emit finished();
        return;
    }
    const QJsonObject body{{"game", QString::fromStdString(m_settings.gameId)}, {"session", m_session}};
    QNetworkReply* reply = post("/v1/sessions/end", QJsonDocument(body).toJson(QJsonDocument::Compact));
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        emit finished();
    });
}

} // namespace cvn::demo_game
