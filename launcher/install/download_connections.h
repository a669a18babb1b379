#pragma once
// The request layer under the block downloader: every byte of game content comes
// through fetch(), one GET per whole file or per run of blocks. One instance per
// download run, created and used on the transfer thread (its HTTP client is driven
// by that thread's event loop) and thrown away with the run.
//
// It keeps at most requestSlots requests in flight across the whole run (the others
// wait their turn, first come first served), streams each body into the caller with
// back-pressure (the next piece is read only when the caller's onData has finished
// with the previous one; meanwhile at most bufferedBytesPerRequest wait in memory
// and the connection is paused), and watches every request:
// - connect limit: the connection must be open in time; a connection that does not
//   open counts as a bad sign for the client (the failure count jumps to the
//   recycling threshold) as well as a failure;
// - response limit: the answer's head must arrive in time;
// - idle limit: "no data for 20 s" while the body streams (the time the caller
//   spends writing a piece does not count as the server's silence);
// - slow window: "too slow: under 64 KB in 30 s";
// - the balancer (start/stopBalancer): SlowConnectionSignal for a request far
//   slower than the others. It is not a failure; everything else is.
// With a download speed limit, every piece of every body first waits for its turn in
// the run's one RateBudget (rate_budget.h), in slices of 1/10 s at the limit, and is
// read from the socket only then: a waiting request holds nothing in memory and the
// rest of its body waits in the socket, unread. A request the limit holds back is not the server's fault: the wait does
// not count as silence, a window in which it waited is not too slow, and the balancer
// does not judge it at its next pass.
// All of these run on clock(). After more than failuresBeforeRecycling failed
// requests in a row the client is replaced (at most once per recyclingSpacing) and
// the old one is closed, so its remaining requests fail and are retried by the
// downloader.
//
// Pause and cancel reach it through the run's stop switch: thrown, every request
// ends quietly at once (no error, no failure counted) and answers the status it had
// (0 before the head); the caller then sees its own pause or cancel flag. An error
// of the writer still passes on: bytes it could not write never pass for a pause.
//
// Downloader use (file and block workers are coroutines on the transfer thread):
//   DownloadConnections connections(trust, stopSwitch);
//   connections.startBalancer();
//   ... in each worker:
//   const int status = co_await connections.fetch(url, "bytes=0-16777215",
//       [&](const HttpHead& head) { return head.status == 206; },   // refuse: not read
//       [&](std::string_view piece) -> QCoro::Task<> { write piece; co_return; });
//   ... at the end of the run, whatever its outcome:
//   connections.stopBalancer(); connections.closeClient();
// Every task fetch() returns must have ended before the instance goes away.

#include "install/connection_health.h"
#include "install/connection_tunables.h"
#include "install/rate_budget.h"
#include "install/request_slots.h"
#include "install/throughput_balancer.h"
#include "net/abort_signal.h"
#include "net/http_client.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

namespace cvn {

class DownloadConnections {
public:
    // True to read the body, false to refuse it (fetch then answers the status).
    using ResponseHandler = std::function<bool(const HttpHead& head)>;
    // Takes one piece of the body (all bytes that arrived since the previous piece,
    // valid until the task has finished); the stream waits until the task has
    // finished. An error it raises ends the request with that error.
    using DataHandler = std::function<QCoro::Task<>(std::string_view piece)>;

    // trust: the authorities of the download client (caFile, systemCaBundle); the
    // layer sets connection reuse, the per-host limit and the idle lifetime.
    // limit: the download speed limit to keep to (none: no limit).
    DownloadConnections(HttpClientOptions trust, AbortSignal stop, ConnectionTunables tunables = {},
                        std::shared_ptr<const DownloadRateLimit> limit = {});
    ~DownloadConnections();
    DownloadConnections(const DownloadConnections&) = delete;
    DownloadConnections& operator=(const DownloadConnections&) = delete;

    // One GET of url, with a "range" header when range is given. Answers the status
    // once the whole body was read, or when onResponse refused it, or when the run
    // was stopped. Raises HttpError (time-outs, network errors, a closed client),
    // SlowConnectionSignal, or what onData raised.
    QCoro::Task<int> fetch(std::string url, std::optional<std::string> range, ResponseHandler onResponse,
                           DataHandler onData);

    void startBalancer() { m_balancer.start(); }
    void stopBalancer() { m_balancer.stop(); }
    // Ends every request of the current client at once.
    void closeClient();

    // For diagnostics and tests.
    const RequestSlots& requestSlots() const { return m_slots; }
    int consecutiveFailures() const { return m_health.failures(); }
    int clientsReplaced() const { return m_clientsReplaced; }
    const ConnectionTunables& tunables() const { return m_tunables; }

private:
    class Request;

    std::unique_ptr<HttpClient> newClient() const;
    // The bytes one piece of a body reserves under the limit.
    std::size_t pieceBytes() const { return std::min(m_budget.sliceBytes(), m_tunables.bufferedBytesPerRequest); }
    void countFailure();

    HttpClientOptions m_clientOptions;
    AbortSignal m_stop;
    ConnectionTunables m_tunables;
    RequestSlots m_slots;
    RateBudget m_budget;
    ThroughputBalancer m_balancer;
    ConnectionHealth m_health;
    std::unique_ptr<HttpClient> m_client;
    int m_clientsReplaced = 0;
};

} // namespace cvn
