// A download process for the kill tests: downloads the build its manifest file lists
// into a game folder, one block request at a time per file, until it completes or is
// killed. With a source folder, files right there are copied instead (a moved game).
//   download_child <base address> <CA file> <game folder> <manifest file> [<source folder>]
#include "core/files.h"
#include "install/block_downloader.h"
#include "install/manifest_parser.h"

#include <QCoreApplication>

#include <qcoro/qcorotask.h>

int main(int argc, char** argv)
{
    using namespace cvn;
    QCoreApplication application(argc, argv);
    if (argc != 5 && argc != 6)
        return 2;
    const auto manifestText = readWholeFile(argv[4]);
    if (!manifestText)
        return 2;

    DownloadInputs inputs;
    inputs.manifest = parseManifest(*manifestText);
    inputs.gameFolder = argv[3];
    if (argc == 6)
        inputs.sourceFolder = argv[5];
    inputs.fileUrl = [base = std::string(argv[1])](const ManifestFile& f) { return base + "/files/" + f.path; };

    DownloadTunables tunables;
    tunables.blockWorkers = 1;
    tunables.spanBytes = 1; // one block per request
    StopRequest stop;
    HttpClientOptions trust;
    trust.caFile = argv[2];
    BlockDownloader downloader(inputs, {}, trust, stop, tunables);
    const DownloadOutcome outcome = QCoro::waitFor(downloader.run());
    return outcome == DownloadOutcome::completed ? 0 : 1;
}
