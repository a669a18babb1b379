#pragma once
// Drives one libcurl multi handle from the event loop of the thread that created
// it: a socket notifier pair per socket number libcurl asks to watch (kept, switched
// off, while libcurl does not watch it) and one timer for
// libcurl's own deadlines. The timer is a plain Qt timer on purpose: it follows
// libcurl's real clock, not the launcher's (a test's manual clock must not stall
// libcurl). Every handle it finishes is removed and handed back to its transfer.

#include "net/buffer_pool.h"
#include "net/curl_tls.h"
#include "net/http_client.h"

#include <map>
#include <memory>
#include <unordered_set>

#include <QObject>
#include <QTimer>

#include <curl/curl.h>

class QSocketNotifier;

namespace cvn {

class CurlMultiDriver : public QObject {
public:
    explicit CurlMultiDriver(const HttpClientOptions& options);
    ~CurlMultiDriver() override;

    const HttpClientOptions& options() const { return m_options; }
    // The extra authorities every handle trusts; null when none are configured.
    const std::shared_ptr<const ExtraAuthorities>& authorities() const { return m_authorities; }

    // Body buffers shared by the client's transfers, one after the other.
    BufferPool& buffers() { return m_buffers; }

    // A transfer belongs to the driver from construction to destruction.
    void enlist(CurlTransfer& transfer);
    void forget(CurlTransfer& transfer);

    // Hands the transfer's handle to libcurl; answers false when libcurl refuses it.
    bool add(CurlTransfer& transfer);
    // Takes the handle back (never from inside a libcurl callback).
    void remove(CurlTransfer& transfer);
    // Continues a transfer that was paused because its reader fell behind.
    void resume(CurlTransfer& transfer);
    // Fails every unfinished transfer.
    void closeAll();

private:
    struct SocketWatch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* self, void* socketData);
    static int onTimer(CURLM* multi, long timeoutMs, void* self);
    void watch(curl_socket_t socket, int what);
    void unwatch(curl_socket_t socket);
    void act(curl_socket_t socket, int events);
    void collectFinished();

    HttpClientOptions m_options;
    std::shared_ptr<const ExtraAuthorities> m_authorities;
    CURLM* m_multi = nullptr;
    QTimer m_timer;
    std::map<curl_socket_t, SocketWatch> m_sockets;
    std::unordered_set<CurlTransfer*> m_transfers;
    // Two per connection the client may hold, so that the pool never keeps more
    // than its requests had at once.
    BufferPool m_buffers;
};

} // namespace cvn
