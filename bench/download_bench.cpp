// The downloading side of bench/download.sh, bench/move.sh and bench/limit.sh: one
// download run of a published build into a folder, the way the launcher runs it (a
// session on the transfer thread, events back on the main thread).
//   download_bench <manifest.json> <files address> <CA file> <game folder>
//                  [--source FOLDER] [--limit MB_PER_SECOND] [--seconds S]
//                  [--change-limit-at S MB_PER_SECOND] [--windows] [--no-stall-probe]
// --source copies what that folder holds right (a moved game); --limit keeps to a
// download speed limit, changed to another one after S seconds with --change-limit-at;
// --seconds pauses the run after S seconds; --windows has progress reported every 10 ms
// instead of the launcher's 250 ms, so that the bytes of each second are known within
// 1 % (at a cost in CPU that the launcher does not pay). --no-stall-probe leaves out
// the interface thread's 5-ms probe (ui_gap_ms is then "-"): a run that measures the
// launcher's CPU over 30 s must not count the 200 wake-ups a second of its instrument.
// Prints "seconds S outcome O bytes B copied C progress_events N ui_gap_ms G cpu_s P
// windows W1,W2,...", where G is the longest time the main (interface) thread's event
// loop went without serving a 5-ms timer during the run, minus those 5 ms, P the CPU
// time of the whole process (every thread, from its start) in seconds with microseconds,
// and Wn the bytes that arrived in the n-th second of the run. P is read here rather
// than by time(1), whose hundredths of a second are 3 % of a 0.3-s run.
#include "core/files.h"
#include "install/download_limit.h"
#include "install/download_session.h"
#include "install/manifest_parser.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string source;
    std::optional<double> limit;
    std::optional<double> seconds;
    std::optional<double> changeAt;
    std::optional<double> changeTo;
    bool windows = false;
    bool stallProbe = true;
};

// The options after the four positional arguments; none when one is not understood.
std::optional<Options> readOptions(int argc, char** argv)
{
    Options options;
    const auto limitOf = [](const char* text) { return cvn::downloadLimitFromText(text).limit; };
    for (int i = 5; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--source" && i + 1 < argc) {
            options.source = argv[++i];
        } else if (name == "--limit" && i + 1 < argc) {
            options.limit = limitOf(argv[++i]);
        } else if (name == "--seconds" && i + 1 < argc) {
            options.seconds = std::stod(argv[++i]);
        } else if (name == "--windows") {
            options.windows = true;
        } else if (name == "--no-stall-probe") {
            options.stallProbe = false;
        } else if (name == "--change-limit-at" && i + 2 < argc) {
            options.changeAt = std::stod(argv[++i]);
            options.changeTo = limitOf(argv[++i]);
        } else {
            return std::nullopt;
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace cvn;
    QCoreApplication application(argc, argv);
    const std::optional<Options> options = argc >= 5 ? readOptions(argc, argv) : std::nullopt;
    if (!options) {
        std::cerr << "usage: download_bench <manifest.json> <files address> <CA file> <game folder> [--source FOLDER]"
                     " [--limit MB_PER_SECOND] [--seconds S] [--change-limit-at S MB_PER_SECOND] [--windows] [--no-stall-probe]\n";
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
    inputs.sourceFolder = options->source;
    const auto rate = std::make_shared<DownloadRateLimit>();
    rate->set(downloadLimitBytesPerSecond(options->limit));
    inputs.rateLimit = rate;
    HttpClientOptions trust;
    trust.caFile = argv[3];

    int progressEvents = 0;
    std::int64_t received = 0;
    DownloadCallbacks callbacks;
    callbacks.progress = [&](std::int64_t bytes, std::int64_t, std::int64_t) {
        ++progressEvents;
        received = bytes;
    };
    callbacks.warning = [](const std::string& message) { std::cerr << "warning: " << message << "\n"; };

    TransferThread transfers;
    DownloadSession session(transfers, inputs, callbacks, trust, {}, {},
                            std::chrono::milliseconds(options->windows ? 10 : 250));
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
    if (options->stallProbe)
        responsiveness.start(tick);

    // The bytes of each second of the run.
    std::vector<std::int64_t> windows;
    std::int64_t windowStart = 0;
    QTimer perSecond;
    perSecond.setTimerType(Qt::PreciseTimer);
    QObject::connect(&perSecond, &QTimer::timeout, [&] {
        windows.push_back(received - windowStart);
        windowStart = received;
    });
    perSecond.start(std::chrono::seconds(1));
    const auto inSeconds = [](double s) { return std::chrono::milliseconds(static_cast<long long>(s * 1000)); };
    if (options->seconds)
        QTimer::singleShot(inSeconds(*options->seconds), [&] { session.pause(); });
    if (options->changeAt)
        QTimer::singleShot(inSeconds(*options->changeAt),
                           [&] { rate->set(downloadLimitBytesPerSecond(options->changeTo)); });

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
    // The C library's processor time is the process's CPU clock, summed over its threads.
    const double cpuSeconds = static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
    if (!result)
        return 1;
    std::string perSecondBytes;
    for (const std::int64_t bytes : windows) {
        if (!perSecondBytes.empty())
            perSecondBytes += ',';
        perSecondBytes += std::to_string(bytes);
    }
    std::cout << "seconds " << seconds << " outcome " << downloadOutcomeName(result->outcome) << " bytes "
              << result->bytesThisRun << " copied " << result->bytesCopied << " progress_events " << progressEvents
              << " ui_gap_ms "
              << (options->stallProbe
                      ? std::to_string(
                            std::chrono::duration<double, std::milli>(std::max(longestGap - tick, Clock::duration{}))
                                .count())
                      : std::string("-"))
              << " cpu_s " << std::to_string(cpuSeconds) << " windows " << (perSecondBytes.empty() ? "-" : perSecondBytes) << "\n";
    const bool stoppedOnTime = options->seconds && result->outcome == DownloadOutcome::paused;
    return result->outcome == DownloadOutcome::completed || stoppedOnTime ? 0 : 1;
}
