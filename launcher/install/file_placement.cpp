/*
 * Repeats a single placement try while the target is in use and turns the way it ends into a
 * FileOutcome. Any other error is recorded and fails at once.
 */
#include "install/file_placement.h"

#include "install/back_off.h"
#include "install/download_error.h"
#include "install/download_messages.h"

namespace cvn {

QCoro::Task<FileOutcome> moveIntoPlace(Placement placement, std::string path, DownloadProblems& problems,
                                       const StopRequest& stop, DownloadTunables tunables, PlaceStep place)
{
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr error;
        try {
            // Passes a copy, so the next try still has its paths.
            auto placing = place(placement);
            co_await placing;
            co_return FileOutcome::done;
        } catch (...) {
            error = std::current_exception();
        }
        if (classifyError(error) != DownloadFailure::inUse) {
            problems.record(classifyError(error), download_messages::fileError(path, errorText(error)));
            co_return FileOutcome::failed;
        }
        // Checked before the wait: the default 6 tries have 5 waits of 2000 ms between them, about
        // 10 seconds in all.
        if (attempt >= tunables.inUseTries) {
            problems.recordForced(DownloadFailure::inUse, download_messages::openInAnotherProgram(path));
            co_return FileOutcome::failed;
        }
        auto waiting = waitUnlessStopped(tunables.inUseDelay, tunables.waitStep, stop);
        if (!co_await waiting)
            co_return stop.cancel ? FileOutcome::cancelled : FileOutcome::paused;
    }
}

} // namespace cvn
