/*
 * Keeps the one public key that builds are verified with as a line of base64 text in the data
 * folder. Adopting a publisher's key and preparing the demo publisher both end in storeKey, which
 * takes the raw bytes. storedManifestKey reads the file back through readPublisherPublicKey, so
 * storeKey has to keep writing the form which that reader accepts.
 */
#include "service/content/manifest_key.h"

#include "core/files.h"
#include "service/common/base64.h"
#include "service/common/key_files.h"
#include "service/content/publisher_keys.h"

namespace cvn::service {
namespace fs = std::filesystem;
namespace {

void storeKey(const fs::path& dataDir, const std::string& raw)
{
    if (const auto written = writeFileAtomically(manifestKeyFile(dataDir), encodeBase64(raw) + "\n"); !written)
        throw std::runtime_error("cannot write " + manifestKeyFile(dataDir).string() + ": " + written.error);
}

} // namespace

fs::path manifestKeyFile(const fs::path& dataDir) { return dataDir / "publisher.pub"; }

fs::path demoPublisherFolder(const fs::path& dataDir) { return dataDir / "demo-publisher"; }

std::optional<std::string> storedManifestKey(const fs::path& dataDir)
{
    if (!fs::exists(manifestKeyFile(dataDir)))
        return std::nullopt;
    return readPublisherPublicKey(manifestKeyFile(dataDir));
}

void adoptPublisherKey(const fs::path& dataDir, const fs::path& publicKeyFile)
{
    storeKey(dataDir, readPublisherPublicKey(publicKeyFile));
}

void prepareDemoPublisher(const fs::path& dataDir, EVP_PKEY* signingKey)
{
    const fs::path folder = demoPublisherFolder(dataDir);
    if (!fs::exists(folder / "publisher.key"))
        writePublisherKeys(createPrivateFolder(folder), signingKey);
    // Checked apart from the pair above: a key adopted earlier stays in force even when the demo
    // pair has just been made.
    if (!fs::exists(manifestKeyFile(dataDir)))
        storeKey(dataDir, rawPublicKey(signingKey));
}

} // namespace cvn::service
