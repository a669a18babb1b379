// A download process for the kill test: downloads the kill test's build into a game
// folder, one block request at a time, until it completes or is killed.
//   download_child <base address> <CA file> <game folder>
#include "install/block_downloader.h"
#include "net/crypto.h"
#include "pattern_bytes.h"

#include <QCoreApplication>

#include <qcoro/qcorotask.h>

int main(int argc, char** argv)
{
    using namespace cvn;
    namespace kt = test::kill_test;
    QCoreApplication application(argc, argv);
    if (argc != 4)
        return 2;
    const std::string content = test::patternBytes(kt::kSize, kt::kSeed);
    ManifestFile file;
    file.path = kt::kPath;
    file.size = kt::kSize;
    file.sha256 = sha256Hex(content);
    file.blocks = ManifestBlocks{kt::kBlockSize, std::string(static_cast<std::size_t>(kt::kSize / kt::kBlockSize) * 24, '0')};

    DownloadInputs inputs;
    inputs.manifest.files.push_back(file);
    inputs.gameFolder = argv[3];
    inputs.fileUrl = [base = std::string(argv[1])](const ManifestFile& f) { return base + "/files/" + f.path; };

    DownloadTunables tunables;
    tunables.blockWorkers = 1;
    tunables.spanBytes = kt::kBlockSize;
    StopRequest stop;
    HttpClientOptions trust;
    trust.caFile = argv[2];
    BlockDownloader downloader(inputs, {}, trust, stop, tunables);
    const DownloadOutcome outcome = QCoro::waitFor(downloader.run());
    return outcome == DownloadOutcome::completed ? 0 : 1;
}
