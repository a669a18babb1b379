#pragma once
// One request on a libcurl easy handle: its options, the callbacks that collect the
// head and the body, the watchdogs of its phases and the coroutines waiting on it.
// libcurl calls back only from inside the driver; waiting coroutines are always
// resumed later from the event loop, never from inside libcurl, so that they may
// start, abort or read other requests freely.

#include "net/curl_tls.h"
#include "net/http_client.h"

#include <coroutine>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <curl/curl.h>

namespace cvn {

class CurlTransfer : public std::enable_shared_from_this<CurlTransfer> {
public:
    enum class Wait { Head, Data };

    CurlTransfer(CurlMultiDriver& driver, HttpRequest request);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Hands the handle to the driver and starts the open watchdog.
    void start();

    CURL* easy() const { return m_easy; }

    // `co_await transfer->until(Wait::Head)` suspends until the head arrived or the
    // request failed; Wait::Data until body bytes wait, the body ended or it failed.
    class Awaiter {
    public:
        Awaiter(std::shared_ptr<CurlTransfer> transfer, Wait what) : m_transfer(std::move(transfer)), m_what(what) {}
        bool await_ready() const { return m_transfer->ready(m_what); }
        void await_suspend(std::coroutine_handle<> waiting) { m_transfer->setWaiter(waiting, m_what); }
        void await_resume() const noexcept {}

    private:
        std::shared_ptr<CurlTransfer> m_transfer;
        Wait m_what;
    };
    Awaiter until(Wait what) { return Awaiter(shared_from_this(), what); }

    // After ready(Head): the head, or raises the failure.
    HttpHead head() const;
    // After ready(Data): the buffered piece, moved to a second buffer of the
    // transfer that keeps it until the next call; none at the end; raises the failure.
    std::optional<std::string_view> takePiece();

    // How the reader reads from now on. 0: whatever waits, while the connection reads
    // ahead up to the client's maxBufferedBytes. Otherwise pieces of at least bytes
    // (never more than that buffer asks), ready once that many wait, with no reading
    // ahead: the connection reads until the piece is there (the last network read may
    // go past it) and stays paused until this is called again. What was read ahead
    // before pacing is handed on in pieces of bytes.
    void paceTo(std::size_t bytes);

    void abort();
    bool requestSent() const { return m_requestSent; }
    // The body ended well and the reader has taken all of it.
    bool bodyEnded() const { return m_phase == Phase::Ended && m_buffer.empty(); }
    // Called by the driver: libcurl finished the handle (already removed).
    void finished(CURLcode result);
    // Called by the driver when its client closes everything, or goes away.
    void close();
    void detach();

private:
    enum class Phase { Opening, AwaitingHead, Body, Ended, Failed };

    bool ready(Wait what) const;
    void setWaiter(std::coroutine_handle<> waiting, Wait what);
    bool configure();
    void resumeIfPaused();
    void fail(HttpErrorKind kind, const std::string& message);
    void startWatchdog(Millis limit, std::string message);
    void wake();

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
    static int onRequestReady(void* self, char*, char*, int, int);

    CurlMultiDriver* m_driver;
    HttpRequest m_request;
    CURL* m_easy = nullptr;
    curl_slist* m_headerList = nullptr;
    std::shared_ptr<const ExtraAuthorities> m_authorities;
    std::size_t m_maxBuffered;
    std::size_t m_holdLimit;      // m_maxBuffered, or the paced size
    std::size_t m_pacedSize = 0;  // 0: not paced (paceTo)
    char m_curlError[CURL_ERROR_SIZE] = {};

    Phase m_phase = Phase::Opening;
    bool m_inMulti = false;
    bool m_requestSent = false;
    bool m_headArrived = false;
    HttpHead m_head;
    std::string m_buffer;    // filled by libcurl
    std::string m_handedOut; // the piece the reader has (takePiece)
    bool m_pausedForReader = false;
    std::optional<HttpError> m_error;
    TimerHandle m_watchdog;
    std::optional<std::uint64_t> m_abortSubscription;

    std::coroutine_handle<> m_waiter;
    Wait m_waitingFor = Wait::Head;
    bool m_wakePosted = false;
};

} // namespace cvn
