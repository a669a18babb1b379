/*
 * Holds what the workers of one run share and gives them the steps they have in common: a streamed
 * fetch, the range check and the wait between attempts. A fetch hands its failure back as a value,
 * because C++ forbids co_await inside a catch block and a caller may need to wait before it tries
 * again.
 */
#include "install/download_run.h"

#include "install/back_off.h"
#include "net/content_range.h"

#include <stdexcept>

namespace cvn {

// problems and progress are built from the member callbacks, since the parameter of the same name
// has been moved from by then.
DownloadRun::DownloadRun(DownloadInputs inputs, DownloadCallbacks callbacks, DownloadConnections& connections,
                         StopRequest& stop, DownloadTunables tunables)
    : inputs(std::move(inputs)), callbacks(std::move(callbacks)), connections(connections), tunables(tunables), stop(stop),
      problems(this->callbacks.warning), progress(this->callbacks.progress, tunables)
{
}

void DownloadRun::currentFile(const std::string& path) const
{
    if (callbacks.currentFile)
        callbacks.currentFile(path);
}

void DownloadRun::verifying(const std::string& path) const
{
    if (callbacks.verifying)
        callbacks.verifying(path);
}

void DownloadRun::finish(const ManifestFile& file)
{
    doneHashes[file.path] = file.sha256;
    if (callbacks.fileDone)
        callbacks.fileDone(file.path, file.sha256);
}

QCoro::Task<DownloadRun::FetchEnd> DownloadRun::fetchInto(const ManifestFile& file, std::optional<std::string> range,
                                                          OnResponse onResponse, OnData onData,
                                                          std::optional<platform::WritableFile>& out)
{
    std::exception_ptr error;
    try {
        auto fetching = connections.fetch(
            inputs.fileUrl(file), std::move(range),
            [&onResponse](const HttpHead& head) { return onResponse(head); },
            [&onData](std::string_view piece) -> QCoro::Task<> {
                onData(piece);
                co_return;
            });
        co_await fetching;
        // Closed inside the try, so an error raised on closing counts as a failed fetch. out is
        // empty when onResponse opened nothing.
        if (out)
            out->close();
    } catch (...) {
        error = std::current_exception();
    }
    // Runs after success and failure alike, so the caller gets the partial file back with no
    // handle on it.
    out.reset();
    co_return FetchEnd{error};
}

void requireRequestedRange(const HttpHead& head, std::int64_t first, std::optional<std::int64_t> last)
{
    if (!answersRange(head, first, last))
        throw std::runtime_error("the server answered with other bytes than the requested range");
}

QCoro::Task<bool> DownloadRun::backOff(int attempt)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // With the default limits attempt 3 starts from 8000 ms, and the random factor makes it 6000
    // up to 10000 ms.
    const Millis delay = backOffDelay(attempt, unit(random), tunables);
    auto waiting = waitUnlessStopped(delay, tunables.waitStep, stop);
    co_return co_await waiting;
}

} // namespace cvn
