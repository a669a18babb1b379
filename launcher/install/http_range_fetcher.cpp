/*
 * Runs one HTTP request and hands its status and then its body, piece by piece, to the caller's
 * callbacks. A timer polls the stop request next to the transfer, so a stop takes effect even
 * while a co_await is pending.
 */
#include "install/http_range_fetcher.h"

namespace cvn {

using namespace std::chrono_literals;

HttpRangeFetcher::HttpRangeFetcher(HttpClientOptions options, const StopRequest& stop)
    : m_client(std::move(options)), m_stop(stop)
{
}

QCoro::Task<int> HttpRangeFetcher::fetch(std::string url, std::optional<std::string> range, OnResponse onResponse,
                                         OnData onData)
{
    HttpRequest request;
    request.url = std::move(url);
    if (range)
        request.headers.add("range", *range);
    request.timeouts.connect = 15s;
    request.timeouts.open = 10min; // includes waiting for a free connection to the host
    request.timeouts.head = 30s;
    HttpTransfer transfer = m_client.start(std::move(request));
    // Pause and cancel also end a request that still waits for its answer.
    TimerHandle stopWatch = clock().periodic(100ms, [this, &transfer] {
        if (m_stop.any())
            transfer.abort();
    });
    HttpHead head;
    try {
        head = co_await transfer.head();
    } catch (const HttpError& error) {
        // An abort while a stop is requested is the expected end, not an error. Answering 0 tells
        // the caller that no status arrived.
        if (error.kind() == HttpErrorKind::Aborted && m_stop.any())
            co_return 0;
        throw;
    }
    // The caller can refuse the body by its status; the status is still returned.
    if (!onResponse(head.status)) {
        transfer.abort();
        co_return head.status;
    }
    for (;;) {
        std::optional<std::string> piece;
        try {
            piece = co_await transfer.read();
        } catch (const HttpError& error) {
            // A stop during the body ends the loop quietly, and the result is the status already
            // received, not 0.
            if (error.kind() == HttpErrorKind::Aborted && m_stop.any())
                break;
            throw;
        }
        if (!piece)
            break;
        // The stop may come while a piece was being read; that piece is dropped, so onData is not
        // called after a stop seen here.
        if (m_stop.any()) {
            transfer.abort();
            break;
        }
        onData(*piece);
    }
    co_return head.status;
}

void HttpRangeFetcher::closeConnections() { m_client.closeAll(); }

} // namespace cvn
