/*
 * Decides at start-up whether this copy of the launcher is the first, using a loopback port as the
 * lock. claim() comes first: it keeps the listener when binding succeeds, and otherwise tries to
 * wake whatever holds the port. listenForWake() then attaches the handler to that listener, and
 * acceptPending() runs it for the connections that come in. m_server is null after a failed bind,
 * which tells listenForWake() there is nothing to do.
 */
#include "app/single_instance.h"

#include "core/build_settings.h"
#include "core/debug_log.h"

#include <QTcpSocket>

namespace cvn {

namespace {
constexpr int kWakeTimeoutMs = 2000;
}

SingleInstance::SingleInstance(quint16 port, QObject* parent) : QObject(parent), m_port(port) {}

quint16 SingleInstance::instancePort()
{
    const std::string overridden = developmentOverride("CVN_INSTANCE_PORT");
    if (!overridden.empty()) {
        bool ok = false;
        const uint value = QString::fromStdString(overridden).toUInt(&ok);
        // Port 0 is refused because binding to it would pick a free port, and two copies would not
        // meet; "0", "70000" and "abc" fall back to the constant.
        if (ok && value > 0 && value < 65536)
            return static_cast<quint16>(value);
    }
    return kSingleInstancePort;
}

SingleInstance::Claim SingleInstance::claim()
{
    m_server = std::make_unique<QTcpServer>();
    // Another program bound to the port (even with SO_REUSEADDR) makes listen() fail;
    // QTcpServer does not set SO_REUSEPORT, so two copies can never both bind it.
    if (m_server->listen(QHostAddress::LocalHost, m_port))
        return Claim::First;
    m_server.reset();

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_port);
    if (socket.waitForConnected(kWakeTimeoutMs)) {
        // sizeof counts the terminating null, so 10 - 1 = 9 bytes go out.
        socket.write(kWakeWord, sizeof kWakeWord - 1);
        // waitForBytesWritten() also answers false when nothing is left to write, so an empty
        // buffer counts as delivered.
        const bool delivered = socket.waitForBytesWritten(kWakeTimeoutMs) || socket.bytesToWrite() == 0;
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(kWakeTimeoutMs);
        if (delivered)
            return Claim::AnotherIsRunning;
    }
    return Claim::FirstUnguarded;
}

void SingleInstance::listenForWake(std::function<void()> onWake)
{
    if (!m_server)
        return;
    m_onWake = std::move(onWake);
    connect(m_server.get(), &QTcpServer::newConnection, this, &SingleInstance::acceptPending);
    connect(m_server.get(), &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        debugOutput("single-instance listen error: " + m_server->errorString().toStdString());
    });
    // Connections accepted before the signal was connected raise no new signal, so they are
    // collected here.
    acceptPending();
}

void SingleInstance::acceptPending()
{
    while (QTcpSocket* connection = m_server->nextPendingConnection()) {
        if (m_onWake)
            m_onWake();
        // Whatever the peer sends is read and dropped until it closes.
        connect(connection, &QTcpSocket::readyRead, connection, [connection] { connection->readAll(); });
        connect(connection, &QTcpSocket::disconnected, connection, &QObject::deleteLater);
        connect(connection, &QTcpSocket::errorOccurred, connection, &QObject::deleteLater);
        // A peer that has already gone would not emit disconnected again, so its socket is
        // released here.
        if (connection->state() != QAbstractSocket::ConnectedState)
            connection->deleteLater();
    }
}

} // namespace cvn
