/*
 * Streams an installer to disk while hashing it, and hands it back only after status, size and
 * digest have all matched. The outer coroutine checks the response head, lets receive write the
 * body, then compares the digest. An idle timer runs beside the body and aborts the transfer when
 * data stops coming. Failures meet at the end of the outer coroutine, where the transfer is
 * aborted, the file removed and one UpdateError raised.
 */
#include "selfupdate/installer_download.h"

#include "net/sha256_stream.h"
#include "selfupdate/update_error.h"

#include <fstream>
#include <memory>

namespace cvn {
namespace {

// Aborts the transfer when no piece arrives within the limit; re-armed per piece.
class IdleWatch {
public:
    // Arming here makes the limit cover the wait for the first piece too. The timer's callback
    // holds this, so the watch must stay where it was built while a timer is pending.
    IdleWatch(HttpTransfer& transfer, Millis limit) : m_transfer(transfer), m_limit(limit) { arm(); }
    void arm()
    {
        m_timer = clock().singleShot(m_limit, [this] {
            m_fired = true;
            m_transfer.abort();
        });
    }
    bool fired() const { return m_fired; }

private:
    HttpTransfer& m_transfer;
    Millis m_limit;
    TimerHandle m_timer;
    bool m_fired = false;
};

// Takes its arguments by reference, so the caller must keep them alive until the task has
// finished. Returns the hex digest of what was written; stalled is set only when an HttpError ends
// the loop.
QCoro::Task<std::string> receive(HttpTransfer& transfer, const InstallerInfo& info, const std::filesystem::path& file,
                                 const std::function<void(std::int64_t, std::int64_t)>& progress, Millis bodyIdle,
                                 bool& stalled)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("the installer file cannot be written");
    Sha256Stream hash;
    std::int64_t received = 0;
    IdleWatch idle(transfer, bodyIdle);
    try {
        for (;;) {
            auto next = transfer.read();
            std::optional<std::string> piece = co_await next;
            if (!piece)
                break;
            idle.arm();
            const auto length = static_cast<std::int64_t>(piece->size());
            // Checked before writing, so the file never grows past the published size. With 100
            // bytes published and 90 received, a piece of 20 exceeds the 10 left and is refused
            // whole.
            if (length > info.size - received)
                throw UpdateError("the download is larger than published");
            out.write(piece->data(), static_cast<std::streamsize>(piece->size()));
            if (!out)
                throw std::runtime_error("the installer file cannot be written");
            hash.add(*piece);
            received += length;
            if (progress)
                progress(received, info.size);
        }
    } catch (const HttpError&) {
        // Kept for the caller, which reports any HttpError after the watch has fired as a stall.
        stalled = idle.fired();
        throw;
    }
    // Closing flushes what the stream still buffers, so a full disk may show only now; hence the
    // second test of the stream.
    out.close();
    if (!out)
        throw std::runtime_error("the installer file cannot be written");
    if (received != info.size)
        throw UpdateError("the download stopped at " + std::to_string(received) + " of " + std::to_string(info.size)
                          + " bytes");
    co_return hash.finishHex();
}

} // namespace

QCoro::Task<VerifiedInstaller> downloadInstallerFile(HttpClient& http, InstallerInfo info, std::filesystem::path file,
                                                     std::function<void(std::int64_t, std::int64_t)> progress,
                                                     InstallerDownloadLimits limits)
{
    HttpRequest request;
    request.url = info.url;
    request.timeouts = limits.http;
    HttpTransfer transfer = http.start(std::move(request));
    bool stalled = false;
    std::string failure;
    bool updateError = false;
    try {
        auto awaitHead = transfer.head();
        const HttpHead head = co_await awaitHead;
        if (head.status != 200) {
            // The body is not wanted; ending the transfer discards it.
            transfer.abort();
            throw UpdateError("server returned " + std::to_string(head.status));
        }
        auto work = receive(transfer, info, file, progress, limits.bodyIdle, stalled);
        const std::string digest = co_await work;
        if (digest != info.sha256)
            throw UpdateError("the download doesn't match the published file");
        // Both values are moved only after every check has passed, because the failure path below
        // still needs the file path.
        co_return VerifiedInstaller(std::move(file), std::move(info));
    } catch (const UpdateError& error) {
        updateError = true;
        failure = error.what();
    } catch (const HttpError& error) {
        // From here on updateError means that the message is complete as it stands; otherwise it
        // is wrapped in "download failed (...)" below.
        updateError = error.kind() == HttpErrorKind::TimedOut || stalled;
        failure = updateError ? "the connection stalled" : error.what();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // The stream inside receive is already destroyed at this point, so the file is closed, which
    // Windows needs before it can delete it. A failed removal must not hide the real error.
    transfer.abort();
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    throw UpdateError(updateError ? failure : "download failed (" + failure + ")");
}

} // namespace cvn
