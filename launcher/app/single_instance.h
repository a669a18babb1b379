#pragma once
// Only one copy of the launcher runs. The first copy holds a listening socket on
// 127.0.0.1:52787; a later copy that cannot bind the port connects, sends the wake
// word "CVN_SHOW\n" and exits, and the first copy brings its window forward.

#include <QObject>
#include <QTcpServer>

#include <functional>
#include <memory>

namespace cvn {

inline constexpr quint16 kSingleInstancePort = 52787;
inline constexpr char kWakeWord[] = "CVN_SHOW\n";

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        First,          // this copy holds the listener
        FirstUnguarded, // port taken by something that does not answer: run without a listener
        AnotherIsRunning // the wake word was delivered: this copy should exit with code 0
    };

    // port: the single-instance port (development builds may move it with
    // CVN_INSTANCE_PORT so tests can run side by side).
    explicit SingleInstance(quint16 port = instancePort(), QObject* parent = nullptr);

    // Binds the port, or wakes the copy that holds it. Blocks for at most a few
    // seconds while connecting to a program that holds the port.
    Claim claim();

    // Accepts connections on the held listener: onWake runs at once for every
    // connection (its bytes are not examined), which is then read until the peer
    // closes and destroyed. Does nothing without a listener.
    void listenForWake(std::function<void()> onWake);

    static quint16 instancePort();

private:
    void acceptPending();

    quint16 m_port;
    std::unique_ptr<QTcpServer> m_server;
    std::function<void()> m_onWake;
};

} // namespace cvn
