/*
 * Runs HTTP transfers on one thread by joining libcurl's multi interface to Qt's event loop.
 * libcurl says through onSocket and onTimer what it wants watched; the notifiers and the timer
 * then lead to act, which lets libcurl move data and call back into the transfers. Afterwards
 * collectFinished takes completed handles out and passes each result to its transfer. A transfer
 * is enlisted before it is added and stays in m_transfers until forget, so that closeAll and the
 * destructor can reach it.
 */
#include "net/curl_multi_driver.h"

#include "core/debug_log.h"
#include "net/curl_transfer.h"

#include <algorithm>
#include <vector>

#include <QSocketNotifier>

namespace cvn {
namespace {

// The function-local static makes the first driver run the global set-up and later ones skip it,
// even when two threads arrive together.
void initialiseCurlOnce()
{
    static const bool initialised = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)initialised;
}

} // namespace

// A limit of 6 connections gives room for 12 spare buffers; a limit of 0 or 1 still gives 4.
CurlMultiDriver::CurlMultiDriver(const HttpClientOptions& options)
    : m_options(options), m_buffers(2 * static_cast<std::size_t>(std::max(options.maxConnectionsPerHost, 2L)))
{
    initialiseCurlOnce();
    if (!m_options.caFile.empty()) {
        std::string error;
        // A failed load is only logged: m_authorities stays null and transfers go on with the
        // system's authorities alone.
        m_authorities = ExtraAuthorities::load(m_options.caFile, &error);
        if (!m_authorities)
            debugOutput("http: extra certificate authorities not loaded: " + error);
    }
    m_multi = curl_multi_init();
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlMultiDriver::onSocket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlMultiDriver::onTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    // Without this call libcurl sets no limit per host. With it, surplus transfers queue inside
    // libcurl while their open limit is already running.
    if (m_options.maxConnectionsPerHost > 0)
        curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, m_options.maxConnectionsPerHost);
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    // CURL_SOCKET_TIMEOUT tells libcurl that its deadline passed, not that a socket is ready.
    connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlMultiDriver::~CurlMultiDriver()
{
    const std::vector<CurlTransfer*> transfers(m_transfers.begin(), m_transfers.end());
    // Detaching needs the multi handle still alive, because it takes running handles out of it. It
    // also clears the transfer's driver pointer, so one that outlives this object does not call
    // forget on it.
    for (CurlTransfer* transfer : transfers)
        transfer->detach();
    m_transfers.clear();
    // Closing cached connections may still call onSocket; the members are alive.
    curl_multi_cleanup(m_multi);
    m_timer.stop();
}

void CurlMultiDriver::enlist(CurlTransfer& transfer) { m_transfers.insert(&transfer); }

void CurlMultiDriver::forget(CurlTransfer& transfer)
{
    // The transfer may never have been added, or may be out already; libcurl accepts removing such
    // a handle, so no check is needed.
    remove(transfer);
    m_transfers.erase(&transfer);
}

bool CurlMultiDriver::add(CurlTransfer& transfer)
{
    return curl_multi_add_handle(m_multi, transfer.easy()) == CURLM_OK;
}

void CurlMultiDriver::remove(CurlTransfer& transfer) { curl_multi_remove_handle(m_multi, transfer.easy()); }

void CurlMultiDriver::resume(CurlTransfer& transfer)
{
    // Unpausing may deliver held data through the write callback before it returns, outside act,
    // so the completion queue is read here as well.
    curl_easy_pause(transfer.easy(), CURLPAUSE_CONT);
    collectFinished();
}

void CurlMultiDriver::closeAll()
{
    const std::vector<CurlTransfer*> transfers(m_transfers.begin(), m_transfers.end());
    for (CurlTransfer* transfer : transfers)
        transfer->close();
}

int CurlMultiDriver::onSocket(CURL*, curl_socket_t socket, int what, void* self, void*)
{
    auto* driver = static_cast<CurlMultiDriver*>(self);
    if (what == CURL_POLL_REMOVE)
        driver->unwatch(socket);
    else
        driver->watch(socket, what);
    return 0;
}

// libcurl has one deadline for the whole multi handle: a new value replaces the running one, and
// -1 means that none is pending.
int CurlMultiDriver::onTimer(CURLM*, long timeoutMs, void* self)
{
    auto* driver = static_cast<CurlMultiDriver*>(self);
    // libcurl must not be re-entered from here: even "now" goes through the loop.
    if (timeoutMs < 0)
        driver->m_timer.stop();
    else
        driver->m_timer.start(static_cast<int>(timeoutMs));
    return 0;
}

void CurlMultiDriver::watch(curl_socket_t socket, int what)
{
    auto [entry, created] = m_sockets.try_emplace(socket);
    SocketWatch& watch = entry->second;
    if (created) {
        const auto descriptor = static_cast<qintptr>(socket);
        watch.read = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
        watch.write = new QSocketNotifier(descriptor, QSocketNotifier::Write, this);
        connect(watch.read, &QSocketNotifier::activated, this, [this, socket] { act(socket, CURL_CSELECT_IN); });
        connect(watch.write, &QSocketNotifier::activated, this, [this, socket] { act(socket, CURL_CSELECT_OUT); });
    }
    // A new notifier starts enabled, so both are set each time: CURL_POLL_OUT leaves read off and
    // write on.
    watch.read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    watch.write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

void CurlMultiDriver::unwatch(curl_socket_t socket)
{
    // Only switched off, not deleted: libcurl stops watching a paused transfer's socket
    // and watches it again when it resumes, many times a second under a speed limit,
    // and a closed socket's number comes back with the next connection. Disabling is
    // also safe for the notifier whose signal is being handled right now.
    const auto entry = m_sockets.find(socket);
    if (entry == m_sockets.end())
        return;
    entry->second.read->setEnabled(false);
    entry->second.write->setEnabled(false);
}

void CurlMultiDriver::act(curl_socket_t socket, int events)
{
    int running = 0;
    curl_multi_socket_action(m_multi, socket, events, &running);
    collectFinished();
}

void CurlMultiDriver::collectFinished()
{
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL* easy = message->easy_handle;
        // Copied now, because the message is no longer valid once its handle is removed.
        const CURLcode result = message->data.result;
        CurlTransfer* transfer = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
        // Removed before finished is called, which relies on the handle being out of the multi
        // handle.
        curl_multi_remove_handle(m_multi, easy);
        if (transfer)
            transfer->finished(result);
    }
}

} // namespace cvn
