#include "install/download_connections.h"

#include "install/download_error.h"
#include "install/slow_connection.h"
#include "net/http_error.h"

#include <algorithm>
#include <exception>

namespace cvn {
namespace {

std::string seconds(Millis duration) { return std::to_string(duration.count() / 1000) + " s"; }

bool isTimeOut(const std::exception_ptr& error)
{
    // An exception_ptr shows its type only when rethrown. Errors other than HttpError are not
    // time-outs.
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& e) {
        return e.kind() == HttpErrorKind::TimedOut;
    } catch (...) {
        return false;
    }
}

} // namespace

// One running request with its watchdogs. The first ending wins: an error (a
// watchdog, the balancer) or a quiet end (the run was stopped); either aborts the
// transfer, which wakes the coroutine waiting on it.
class DownloadConnections::Request {
public:
    Request(DownloadConnections& layer, HttpTransfer transfer) : m_layer(layer), m_transfer(std::move(transfer))
    {
        m_stopSubscription = m_layer.m_stop.subscribe([this] { end(nullptr); });
    }

    ~Request()
    {
        // The stop switch and the balancer hold callbacks that capture this, so both must let go
        // before the object is gone. Copying is deleted for the same reason.
        m_layer.m_stop.unsubscribe(m_stopSubscription);
        if (m_meter)
            m_layer.m_balancer.remove(*m_meter);
    }

    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    HttpTransfer& transfer() { return m_transfer; }
    // An ending without an error comes only from the stop switch, as the watchdogs and the
    // balancer pass one.
    bool quiet() const { return m_ended && !m_error; }
    const std::exception_ptr& error() const { return m_error; }

    // The body starts: the balancer meters it, the window check and the idle
    // timer run until it ends.
    void startBody()
    {
        m_meter = m_layer.m_balancer.add([this] {
            m_meter.reset(); // the balancer has dropped the entry already
            end(std::make_exception_ptr(SlowConnectionSignal()));
        });
        const ConnectionTunables& t = m_layer.m_tunables;
        m_window = clock().periodic(t.slowWindow, [this, &t] {
            if (m_windowBytes < t.slowWindowBytes && !m_heldInWindow)
                end(timeOut("too slow: under " + std::to_string(t.slowWindowBytes / 1024) + " KB in " + seconds(t.slowWindow)));
            m_windowBytes = 0;
            m_heldInWindow = false;
        });
        restartIdle();
    }

    // The caller is busy with a piece, or the piece waits for the speed limit: that
    // is not the server's silence.
    void holdIdle() { m_idle.cancel(); }
    // Waiting for the server again.
    void watchIdle() { restartIdle(); }

    // The speed limit made the request wait: not too slow, not behind its peers.
    void heldByLimit()
    {
        m_heldInWindow = true;
        if (m_meter)
            m_layer.m_balancer.hold(*m_meter);
    }

    void received(std::size_t bytes)
    {
        m_windowBytes += bytes;
        if (m_meter)
            m_layer.m_balancer.addBytes(*m_meter, bytes);
        restartIdle();
    }

private:
    static std::exception_ptr timeOut(const std::string& message)
    {
        return std::make_exception_ptr(HttpError(HttpErrorKind::TimedOut, message));
    }

    void restartIdle()
    {
        const Millis limit = m_layer.m_tunables.idleLimit;
        m_idle = clock().singleShot(limit, [this, limit] { end(timeOut("no data for " + seconds(limit))); });
    }

    // error null: a quiet end.
    void end(std::exception_ptr error)
    {
        if (m_ended)
            return;
        // The ending is noted before the abort, because the abort wakes fetch, which looks at
        // these two fields.
        m_ended = true;
        m_error = std::move(error);
        m_idle.cancel();
        m_window.cancel();
        m_transfer.abort();
    }

    DownloadConnections& m_layer;
    HttpTransfer m_transfer;
    std::uint64_t m_stopSubscription = 0;
    std::optional<ThroughputBalancer::EntryId> m_meter;
    TimerHandle m_idle;
    TimerHandle m_window;
    std::uint64_t m_windowBytes = 0;
    bool m_heldInWindow = false;
    bool m_ended = false;
    std::exception_ptr m_error;
};

DownloadConnections::DownloadConnections(HttpClientOptions trust, AbortSignal stop, ConnectionTunables tunables,
                                         std::shared_ptr<const DownloadRateLimit> limit)
    : m_clientOptions(std::move(trust)), m_stop(std::move(stop)), m_tunables(tunables), m_slots(tunables.requestSlots),
      m_budget(std::move(limit)), m_balancer(tunables),
      m_health(tunables.failuresBeforeRecycling, tunables.recyclingSpacing)
{
    m_clientOptions.reuseConnections = true;
    m_clientOptions.maxConnectionsPerHost = m_tunables.connectionsPerHost;
    m_clientOptions.idleConnectionLifetime = m_tunables.idleConnectionLifetime;
    m_clientOptions.maxBufferedBytes = m_tunables.bufferedBytesPerRequest;
    m_clientOptions.receiveBufferBytes = m_tunables.receiveBufferBytes;
    m_client = newClient();
}

DownloadConnections::~DownloadConnections() = default;

std::unique_ptr<HttpClient> DownloadConnections::newClient() const { return std::make_unique<HttpClient>(m_clientOptions); }

void DownloadConnections::closeClient() { m_client->closeAll(); }

void DownloadConnections::countFailure()
{
    if (!m_health.countFailure())
        return;
    // Later requests use a fresh client; destroying the old one fails what still
    // runs on it.
    std::unique_ptr<HttpClient> old = std::exchange(m_client, newClient());
    ++m_clientsReplaced;
    // m_client already holds the new client, so a fetch that starts while the old one is being
    // destroyed does not land on it.
    old.reset();
}

QCoro::Task<int> DownloadConnections::fetch(std::string url, std::optional<std::string> range,
                                            ResponseHandler onResponse, DataHandler onData)
{
    auto acquiring = m_slots.acquire();
    const RequestSlots::Slot slot = co_await acquiring;
    if (m_stop.aborted())
        co_return 0;

    HttpRequest request;
    request.url = std::move(url);
    if (range)
        request.headers.add("range", *range);
    request.timeouts.connect = m_tunables.connectLimit;
    request.timeouts.open = m_tunables.connectLimit;
    request.timeouts.head = m_tunables.responseLimit;
    request.timeouts.body = std::nullopt;
    // Under a limit the body is paced from its first byte (below): nothing more than
    // one piece is read with the head.
    if (m_budget.limited())
        request.firstPiece = pieceBytes();
    Request current(*this, m_client->start(std::move(request)));

    int status = 0;
    std::exception_ptr error;
    bool writerFailed = false;
    try {
        const HttpHead head = co_await current.transfer().head();
        status = head.status;
        if (!onResponse(head)) {
            current.transfer().abort();
            co_return status;
        }
        current.startBody();
        for (;;) {
            // Under a limit each piece first waits for its turn in the budget and is
            // only then read from the socket: the bytes go from decryption to the
            // writer at once, a request holds nothing in memory while it waits, and
            // the rest of its body waits unread in the socket, where the receive
            // window holds the server back.
            RateBudget::Turn turn;
            // A body that has ended needs no turn: its empty read answers at once.
            if (m_budget.limited() && !current.transfer().bodyEnded()) {
                current.holdIdle();
                auto waiting = m_budget.take(pieceBytes(), m_stop);
                turn = co_await waiting;
                if (turn.waited)
                    current.heldByLimit();
                if (current.quiet())
                    break;
                current.watchIdle();
            }
            auto reading = turn.bytes > 0 ? current.transfer().readPaced(turn.bytes) : current.transfer().readView();
            const std::optional<std::string_view> piece = co_await reading;
            m_budget.settle(turn, piece ? piece->size() : 0);
            if (!piece || current.quiet())
                break;
            current.holdIdle();
            auto writing = onData(*piece);
            try {
                co_await writing;
            } catch (...) {
                writerFailed = true;
                throw;
            }
            if (current.quiet())
                break;
            current.received(piece->size());
        }
    } catch (...) {
        error = std::current_exception();
    }
    // A stopped run ends quietly, unless the writer failed: what it could not
    // write must not pass for a pause.
    if (current.quiet() && !writerFailed) {
        current.transfer().abort();
        co_return status;
    }
    if (!error && !current.error()) {
        m_health.succeeded();
        co_return status;
    }
    if (current.error() && !writerFailed)
        error = current.error();
    current.transfer().abort();
    if (isSlowConnectionSignal(error))
        std::rethrow_exception(error);
    if (status == 0 && !current.transfer().requestSent() && isTimeOut(error)) {
        // The connection did not open in time.
        m_health.raiseTo(m_tunables.failuresBeforeRecycling);
        countFailure();
    }
    countFailure();
    std::rethrow_exception(error);
}

} // namespace cvn
