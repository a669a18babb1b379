// The downloading side of bench/download.sh: one download run of a published build
// into a folder, the way the launcher runs it (a session on the transfer thread,
// events back on the main thread).
//   download_bench <manifest.json> <files address> <CA file> <game folder>
// Prints "seconds S outcome O bytes B progress_events N".
#include "core/files.h"
#include "install/download_session.h"
#include "install/manifest_parser.h"

#include <QCoreApplication>
#include <QTimer>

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
              << result->bytesThisRun << " progress_events " << progressEvents << "\n";
    return result->outcome == DownloadOutcome::completed ? 0 : 1;
}
