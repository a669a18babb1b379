// The downloading side of bench/download.sh: one download run of a published build
// into a folder, the way the launcher runs it (a session on the transfer thread,
// events back on the main thread).
//   download_bench <manifest.json> <files address> <CA file> <game folder>
// Prints "seconds S outcome O bytes B progress_events N ui_gap_ms G", where G is the
// longest time the main (interface) thread's event loop went without serving a
// 5-ms timer during the run, minus those 5 ms.
#include "core/files.h"
#include "install/download_session.h"
#include "install/manifest_parser.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <iostream>

int main(int argc, char** argv)
{
    using namespace cvn;
    QCoreApplication application(argc, argv);
    if (argc != 5) {
        std::cerr << "usage: download_bench <manifest.json> <files address> <CA file> <game folder>\n";
        return 2;
    }
    const std::optional<std::string> bytes = readWholeFile(argv[1]);
    if (!bytes) {
        std::cerr << "download_bench: cannot read " << argv[1] << "\n";
        return 1;
    }
    DownloadInputs inputs;
    inputs.manifest = parseManifest(*bytes);
    inputs.gameFolder = argv[4];
    inputs.fileUrl = [base = std::string(argv[2])](const ManifestFile& file) { return base + "/" + file.path; };
    HttpClientOptions trust;
    trust.caFile = argv[3];

    int progressEvents = 0;
    DownloadCallbacks callbacks;
    callbacks.progress = [&](std::int64_t, std::int64_t, std::int64_t) { ++progressEvents; };
    callbacks.warning = [](const std::string& message) { std::cerr << "warning: " << message << "\n"; };

    TransferThread transfers;
    DownloadSession session(transfers, inputs, callbacks, trust);
    // The interface thread's responsiveness: a short timer that should fire every
    // turn of its event loop; the longest gap between two of its calls.
    using Clock = std::chrono::steady_clock;
    constexpr auto tick = std::chrono::milliseconds(5);
    Clock::duration longestGap{};
    Clock::time_point lastTick = Clock::now();
    QTimer responsiveness;
    responsiveness.setTimerType(Qt::PreciseTimer);
    QObject::connect(&responsiveness, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    responsiveness.start(tick);

    const auto start = std::chrono::steady_clock::now();
    std::optional<DownloadResult> result;
    QTimer::singleShot(0, [&] {
        [](DownloadSession& s, std::optional<DownloadResult>& out) -> QCoro::Task<> {
            auto running = s.run();
            out = co_await running;
            QCoreApplication::quit();
        }(session, result);
    });
    application.exec();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result)
        return 1;
    std::cout << "seconds " << seconds << " outcome " << downloadOutcomeName(result->outcome) << " bytes "
              << result->bytesThisRun << " progress_events " << progressEvents << " ui_gap_ms "
              << std::chrono::duration<double, std::milli>(std::max(longestGap - tick, Clock::duration{})).count()
              << "\n";
    return result->outcome == DownloadOutcome::completed ? 0 : 1;
}
