#pragma once
// The launcher's HTTP(S) client: libcurl's multi interface driven by the event loop
// of the thread that creates the client (socket notifiers and a timer on that
// thread), with coroutines on top. The API families create one with connection
// reuse off, so no connection outlives its request; the downloader creates one per
// run, on its transfer thread, with reuse and a per-host limit.
//
// Every request:
// - goes to an https address, direct: proxies are off whatever the environment says;
// - verifies the server's certificate and host name against the system's trusted
//   authorities plus, when given, the authorities of an extra PEM file;
// - speaks HTTP/1.1 (one request per connection at a time, so per-host limits and
//   per-request watchdogs mean what they say) and adds no user-agent;
// - has four limits (HttpTimeouts); passing one fails it with HttpErrorKind::TimedOut;
// - can be ended at any point (HttpTransfer::abort, an AbortSignal, or destroying
//   the client), which fails it with HttpErrorKind::Aborted or ::Network.
// Headers and bodies never reach the debug output or an error text.

#include "core/clock.h"
#include "net/abort_signal.h"
#include "net/http_error.h"
#include "net/http_message.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

namespace cvn {

class CurlMultiDriver;
class CurlTransfer;

struct HttpTimeouts {
    // Name resolution, TCP and TLS handshake (libcurl's own limit).
    Millis connect{3000};
    // From the start until the connection is ready and the request starts going out.
    Millis open{3000};
    // From then until the status line and headers of the answer have arrived.
    Millis head{5000};
    // From the head until the end of the body; none: no limit.
    std::optional<Millis> body;
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers; // sent in this order, after libcurl's Host and Accept
    std::string body;    // sent when not empty; a POST without "content-type" sends none
    HttpTimeouts timeouts;
    AbortSignal abortSignal;
    // For a reader that will pace the body (readPaced): the body bytes read before its
    // first read, from the head on (0: maxBufferedBytes).
    std::size_t firstPiece = 0;
};

struct HttpClientOptions {
    // Extra trusted authorities (PEM), in addition to the system's; empty: none.
    std::string caFile;
    // The system's trust store as a PEM bundle; empty: libcurl's default (on
    // Windows: the system certificate store).
    std::string systemCaBundle;
    // Keep connections open for later requests to the same host.
    bool reuseConnections = false;
    // At most this many connections per host; 0: no limit.
    long maxConnectionsPerHost = 0;
    // A reusable connection idle for longer than this is closed rather than reused.
    std::chrono::seconds idleConnectionLifetime{30};
    // Body bytes held for a reader before the connection is paused (back-pressure).
    std::size_t maxBufferedBytes = 1 << 20;
    // The size of libcurl's receive buffer (what one network read may bring); 0:
    // libcurl's default (16 KiB).
    long receiveBufferBytes = 0;
};

// One running request. Status and headers arrive before the body; the body is read
// in pieces, and while the reader does not read, at most maxBufferedBytes wait in
// memory: then the connection is paused until the reader catches up.
// One coroutine at a time may wait on head() or read(). Destroying an unfinished
// transfer aborts it.
class HttpTransfer {
public:
    HttpTransfer();
    explicit HttpTransfer(std::shared_ptr<CurlTransfer> transfer);
    HttpTransfer(HttpTransfer&&) noexcept;
    HttpTransfer& operator=(HttpTransfer&&) noexcept;
    ~HttpTransfer();

    // The status line and headers. Raises HttpError when the request failed first.
    QCoro::Task<HttpHead> head();
    // The next piece of the body, none at its end. Raises HttpError when the
    // request failed (pieces that arrived before a failure are delivered first,
    // except after an abort).
    QCoro::Task<std::optional<std::string>> read();
    // The same for a reader that streams a large body: all bytes waiting (up to
    // maxBufferedBytes and one network read more), seen in the transfer's own
    // buffer, valid until the next read of any kind or the end of the transfer. No
    // allocation per piece. The connection reads on meanwhile, up to that buffer.
    QCoro::Task<std::optional<std::string_view>> readView();
    // The next piece for a reader that paces the body itself (a speed limit): bytes
    // (never more than maxBufferedBytes) and what the last network read brought on top,
    // answered once that many arrived or fewer when the body ended, in the same buffer
    // as readView; what was read ahead before pacing began comes in pieces of bytes. Pieces keep the sizes
    // the network gives them: a piece boundary on every round size would make the page
    // cache allocate large pages for each write, far dearer on some systems. Nothing is
    // read ahead of this call:
    // until the next one the connection stays paused, so the rest of the body waits in
    // the socket, neither read nor decrypted, and its receive window holds the server
    // back. A piece is decrypted right before the reader takes it, not long before.
    QCoro::Task<std::optional<std::string_view>> readPaced(std::size_t bytes);
    // Ends the request now; a waiting or later head() or read() raises
    // HttpError(Aborted). Does nothing once the body has ended.
    void abort();
    // Whether the connection was ready and the request started going out: tells a
    // time-out of the connection apart from one of the server's answer.
    bool requestSent() const;
    // Whether the body has ended and every byte of it was read: a reader that paces
    // the body need not wait for a turn to learn that the next read answers none.
    bool bodyEnded() const;

private:
    std::shared_ptr<CurlTransfer> m_transfer;
};

class HttpClient {
public:
    explicit HttpClient(HttpClientOptions options = {});
    // Ends every unfinished request with HttpError(Network, "the client was closed").
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts the request at once.
    HttpTransfer start(HttpRequest request);

    // The whole exchange: starts the request, waits for the head and reads the body.
    // Only the start touches the client, so the client may go away while this waits
    // (the request then fails).
    QCoro::Task<HttpResponse> send(HttpRequest request);

    // Ends every unfinished request with HttpError(Network, "the client was closed");
    // the client stays usable.
    void closeAll();

    const HttpClientOptions& options() const { return m_options; }

private:
    HttpClientOptions m_options;
    std::unique_ptr<CurlMultiDriver> m_driver;
};

} // namespace cvn
