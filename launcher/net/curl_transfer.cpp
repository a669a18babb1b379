/*
 * Carries one HTTPS request through libcurl and lets a coroutine wait for the head and then take
 * the body piece by piece. start prepares the handle and gives it to the driver; libcurl's
 * callbacks then move m_phase from Opening through AwaitingHead to Body, and finished or fail
 * closes it as Ended or Failed. One watchdog serves the open, head and body limits in turn. onBody
 * pauses libcurl when the reader falls behind, and takePiece or paceTo lets it continue. Progress
 * reaches the reader through wake, which posts to the event loop.
 */
#include "net/curl_transfer.h"

#include "net/curl_multi_driver.h"

#include <algorithm>

#include <QTimer>

namespace cvn {
namespace {

// 30000 gives "30 s", while 1500 is no whole number of seconds and gives "1500 ms".
std::string durationText(Millis limit)
{
    if (limit.count() % 1000 == 0)
        return std::to_string(limit.count() / 1000) + " s";
    return std::to_string(limit.count()) + " ms";
}

// A line break inside a name or value would end the header early and turn the rest into further
// header lines, so configure refuses such a request.
bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Codes not listed, such as a refused connection, count as Network. The watchdogs report TimedOut
// themselves and do not pass through here.
HttpErrorKind kindOf(CURLcode result)
{
    switch (result) {
    case CURLE_OPERATION_TIMEDOUT:
        return HttpErrorKind::TimedOut;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return HttpErrorKind::Certificate;
    default:
        return HttpErrorKind::Network;
    }
}

} // namespace

// The buffer limit is at least 1: with 0, onBody would pause on an empty buffer and no byte would
// ever reach the reader. A firstPiece of 4096 under a limit of 65536 holds the body at 4096 until
// paceTo sets another limit.
CurlTransfer::CurlTransfer(CurlMultiDriver& driver, HttpRequest request)
    : m_driver(&driver), m_request(std::move(request)), m_easy(curl_easy_init()),
      m_authorities(driver.authorities()), m_maxBuffered(std::max<std::size_t>(driver.options().maxBufferedBytes, 1)),
      m_holdLimit(m_request.firstPiece > 0 ? std::min(m_request.firstPiece, m_maxBuffered) : m_maxBuffered),
      m_buffer(driver.buffers().take()), m_handedOut(driver.buffers().take())
{
    m_driver->enlist(*this);
}

CurlTransfer::~CurlTransfer()
{
    if (m_abortSubscription)
        m_request.abortSignal.unsubscribe(*m_abortSubscription);
    if (m_driver) {
        // forget takes the handle out of the multi handle, which must happen before the handle is
        // freed. After detach there is no driver, and the buffers are simply freed with the
        // object.
        m_driver->forget(*this);
        m_driver->buffers().giveBack(std::move(m_buffer));
        m_driver->buffers().giveBack(std::move(m_handedOut));
    }
    curl_easy_cleanup(m_easy);
    // Freed after the handle, because libcurl uses the list without copying it.
    curl_slist_free_all(m_headerList);
}

// Answers false when the extra authorities cannot be applied or a header is unusable; start then
// fails the request before libcurl sees it. What was built so far is released by the destructor.
bool CurlTransfer::configure()
{
    const HttpClientOptions& options = m_driver->options();
    const HttpTimeouts& timeouts = m_request.timeouts;
    CURL* e = m_easy;
    curl_easy_setopt(e, CURLOPT_PRIVATE, this);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, m_curlError);
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_URL, m_request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    // The "*" matches every host, so requests go direct even when the environment names a proxy.
    curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the requested host, besides being issued by a
    // known authority.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
#ifdef _WIN32
    curl_easy_setopt(e, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
    if (!options.systemCaBundle.empty())
        curl_easy_setopt(e, CURLOPT_CAINFO, options.systemCaBundle.c_str());
    // The system's authorities come from the bundle file alone: with a certificate
    // folder as well, libcurl would parse the whole bundle again for every
    // connection (tens of milliseconds on this thread) instead of keeping it for the
    // client's later connections.
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    if (m_authorities && !m_authorities->applyTo(e))
        return false;
    if (options.receiveBufferBytes > 0)
        curl_easy_setopt(e, CURLOPT_BUFFERSIZE, options.receiveBufferBytes);
    // libcurl measures this limit itself in real time; the open limit that start sets runs beside
    // it on clock().
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
    if (options.reuseConnections) {
        curl_easy_setopt(e, CURLOPT_MAXAGE_CONN, static_cast<long>(options.idleConnectionLifetime.count()));
    } else {
        // Both are needed: the first keeps this request off a cached connection, the second closes
        // its connection afterwards instead of caching it.
        curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    }

    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    // Called once the connection is ready and just before the request goes out, which is where the
    // open limit gives way to the head limit.
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &CurlTransfer::onRequestReady);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, this);

    const std::string& method = m_request.method;
    if (method == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        if (method == "POST")
            curl_easy_setopt(e, CURLOPT_POST, 1L);
        else
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
        // libcurl reads the body from m_request while sending and makes no copy, so it must not
        // change until the transfer is over. The explicit size lets it contain zero bytes.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, m_request.body.c_str());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_request.body.size()));
    }

    for (const HttpHeader& header : m_request.headers.entries()) {
        if (hasLineBreak(header.name) || hasLineBreak(header.value) || header.name.empty())
            return false;
        // "Name;" is libcurl's way of sending a header with an empty value.
        const std::string line = header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
        m_headerList = curl_slist_append(m_headerList, line.c_str());
    }
    // No "Expect: 100-continue" round trip for larger bodies, and no form content
    // type made up for a POST that did not name one.
    m_headerList = curl_slist_append(m_headerList, "Expect:");
    if (method != "GET" && method != "HEAD" && !m_request.headers.contains("content-type"))
        m_headerList = curl_slist_append(m_headerList, "Content-Type:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, m_headerList);
    return true;
}

void CurlTransfer::start()
{
    if (!m_easy || !configure()) {
        fail(HttpErrorKind::Network, "the request could not be prepared");
        return;
    }
    if (m_request.abortSignal.aborted()) {
        fail(HttpErrorKind::Aborted, "the request was aborted");
        return;
    }
    // The weak pointer keeps the subscription from prolonging the transfer's life. It requires
    // that a shared_ptr already owns the transfer when start is called.
    m_abortSubscription = m_request.abortSignal.subscribe([weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->abort();
    });
    // Set before the handle is added, so that time spent queuing for a free connection counts too.
    startWatchdog(m_request.timeouts.open,
                  "the request could not be opened within " + durationText(m_request.timeouts.open));
    if (!m_driver->add(*this)) {
        fail(HttpErrorKind::Network, "the request could not be started");
        return;
    }
    m_inMulti = true;
}

// While pacing at 4000, a buffer of 1000 bytes is not ready yet. The end or a failure makes it
// ready whatever it holds, since no more will come.
bool CurlTransfer::ready(Wait what) const
{
    if (what == Wait::Head)
        return m_headArrived || m_phase == Phase::Failed;
    const std::size_t enough = m_pacedSize > 0 ? m_pacedSize : 1;
    return m_buffer.size() >= enough || m_phase == Phase::Ended || m_phase == Phase::Failed;
}

void CurlTransfer::setWaiter(std::coroutine_handle<> waiting, Wait what)
{
    m_waiter = waiting;
    m_waitingFor = what;
    // What is awaited may have happened already, with no later event to report it, so it is
    // checked at once.
    wake();
}

// To be called once Wait::Head is ready. A failure after the head arrived is not thrown here but
// by takePiece.
HttpHead CurlTransfer::head() const
{
    if (!m_headArrived)
        throw *m_error;
    return m_head;
}

// The view points into m_handedOut and holds until the next call. An abort is thrown at once;
// other failures wait until the buffered bytes are taken. None means the end, so call this only
// when the body is ready: an empty buffer in mid-body would look the same.
std::optional<std::string_view> CurlTransfer::takePiece()
{
    if (m_error && m_error->kind() == HttpErrorKind::Aborted)
        throw *m_error;
    // Normal paced reading stays below this mark. At a pace of 4000, onBody accepts a last chunk
    // of up to 16384 bytes on top of at most 3999, giving 20383, one short of 20384. A buffer of
    // 30000 gives 4000 and keeps 26000.
    if (m_pacedSize > 0 && m_buffer.size() >= m_pacedSize + CURL_MAX_WRITE_SIZE) {
        // More than one network read past the piece: read ahead before pacing began (a
        // limit switched on mid-body), handed on a piece at a time like the rest, not
        // as one lump past the limit.
        m_handedOut.assign(m_buffer, 0, m_pacedSize);
        m_buffer.erase(0, m_pacedSize);
        return std::string_view(m_handedOut);
    }
    if (!m_buffer.empty()) {
        // The swap reuses both allocations. It comes before the resume because onBody may run
        // inside that call and must not append to the piece being handed out.
        m_handedOut.swap(m_buffer);
        m_buffer.clear();
        // While pacing, the next paceTo call decides when the network is read again.
        if (m_pacedSize == 0)
            resumeIfPaused();
        return std::string_view(m_handedOut);
    }
    if (m_error)
        throw *m_error;
    return std::nullopt;
}

void CurlTransfer::resumeIfPaused()
{
    if (m_pausedForReader && m_phase == Phase::Body && m_driver) {
        // Cleared before resuming: onBody may run inside the call and pause again, and clearing
        // the flag afterwards would lose that pause and leave the transfer stuck.
        m_pausedForReader = false;
        m_driver->resume(*this);
    }
}

// Zero ends pacing and restores the full buffer limit. The cap keeps a large pace from raising
// that limit. With the buffer still at the hold limit a resume would only pause again, so it is
// left out.
void CurlTransfer::paceTo(std::size_t bytes)
{
    m_pacedSize = std::min(bytes, m_maxBuffered);
    m_holdLimit = m_pacedSize > 0 ? m_pacedSize : m_maxBuffered;
    if (m_buffer.size() < m_holdLimit)
        resumeIfPaused();
}

void CurlTransfer::abort() { fail(HttpErrorKind::Aborted, "the request was aborted"); }

void CurlTransfer::close() { fail(HttpErrorKind::Network, "the client was closed"); }

void CurlTransfer::detach()
{
    // Closed while m_driver is still set, so that fail can take the handle out of the multi
    // handle.
    close();
    m_driver = nullptr;
}

void CurlTransfer::finished(CURLcode result)
{
    // The driver has already removed the handle; clearing this first keeps fail from removing it
    // again.
    m_inMulti = false;
    if (result != CURLE_OK) {
        fail(kindOf(result), m_curlError[0] ? std::string(m_curlError) : std::string(curl_easy_strerror(result)));
        return;
    }
    if (!m_headArrived) {
        fail(HttpErrorKind::Network, "the answer ended before its head");
        return;
    }
    if (m_phase != Phase::Body)
        return;
    m_phase = Phase::Ended;
    m_watchdog.cancel();
    wake();
}

void CurlTransfer::fail(HttpErrorKind kind, const std::string& message)
{
    // The first outcome stands: a late abort, timeout or close changes nothing.
    if (m_phase == Phase::Ended || m_phase == Phase::Failed)
        return;
    m_phase = Phase::Failed;
    // The text is copied before the watchdog is cancelled, because a timeout's message is held by
    // the watchdog's own callback.
    m_error = HttpError(kind, message);
    m_watchdog.cancel();
    if (m_abortSubscription) {
        m_request.abortSignal.unsubscribe(*m_abortSubscription);
        m_abortSubscription.reset();
    }
    if (m_inMulti && m_driver) {
        m_inMulti = false;
        m_driver->remove(*this);
    }
    // An abort drops what was buffered; after other failures the reader still gets those bytes
    // before the error.
    if (kind == HttpErrorKind::Aborted)
        m_buffer.clear();
    wake();
}

void CurlTransfer::startWatchdog(Millis limit, std::string message)
{
    m_watchdog = clock().singleShot(limit, [this, message = std::move(message)] { fail(HttpErrorKind::TimedOut, message); });
}

// Several events before the loop runs lead to one posted wake-up. The condition is tested again
// when it runs, as the buffer may have been emptied meanwhile.
void CurlTransfer::wake()
{
    if (!m_waiter || m_wakePosted || !ready(m_waitingFor))
        return;
    m_wakePosted = true;
    // Posted to this thread's event loop: the waiter never runs inside libcurl.
    QTimer::singleShot(0, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_wakePosted = false;
        if (self->m_waiter && self->ready(self->m_waitingFor))
            std::exchange(self->m_waiter, {}).resume();
    });
}

// libcurl passes one whole header line per call, without a terminating zero. Returning anything
// but its length stops the transfer.
std::size_t CurlTransfer::onHeader(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* transfer = static_cast<CurlTransfer*>(self);
    const std::size_t length = size * count;
    if (transfer->m_phase == Phase::Failed)
        return 0;
    if (transfer->m_headArrived)
        return length; // trailers
    const std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
        // A new status line: an informational answer before it is forgotten.
        transfer->m_head = HttpHead{};
    } else if (line == "\r\n" || line == "\n") {
        // The blank line closes a header block. A status such as 103 leaves the head limit running
        // and waits for the next block.
        long status = 0;
        curl_easy_getinfo(transfer->m_easy, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200) {
            transfer->m_head.status = static_cast<int>(status);
            transfer->m_headArrived = true;
            transfer->m_phase = Phase::Body;
            // The body limit counts from the head to the last byte, pauses for a slow reader
            // included, and is not extended as data arrives.
            if (transfer->m_request.timeouts.body) {
                const Millis limit = *transfer->m_request.timeouts.body;
                transfer->startWatchdog(limit, "the answer did not arrive within " + durationText(limit));
            } else {
                transfer->m_watchdog.cancel();
            }
            transfer->wake();
        }
    } else if (auto header = parseHeaderLine(line)) {
        transfer->m_head.headers.add(std::move(header->name), std::move(header->value));
    }
    return length;
}

std::size_t CurlTransfer::onBody(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* transfer = static_cast<CurlTransfer*>(self);
    const std::size_t length = size * count;
    if (transfer->m_phase != Phase::Body)
        return 0;
    // libcurl keeps a refused chunk and offers it again after the resume, so none of it may be
    // stored here. Testing before the append lets the buffer pass the limit by less than one
    // chunk.
    if (transfer->m_buffer.size() >= transfer->m_holdLimit) {
        transfer->m_pausedForReader = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    transfer->m_buffer.append(data, length);
    transfer->wake();
    return length;
}

int CurlTransfer::onRequestReady(void* self, char*, char*, int, int)
{
    auto* transfer = static_cast<CurlTransfer*>(self);
    // If libcurl calls this again for the same request, the head limit is not restarted.
    if (transfer->m_phase == Phase::Opening) {
        transfer->m_phase = Phase::AwaitingHead;
        transfer->m_requestSent = true;
        const Millis limit = transfer->m_request.timeouts.head;
        transfer->startWatchdog(limit, "no answer within " + durationText(limit));
    }
    return CURL_PREREQFUNC_OK;
}

} // namespace cvn
