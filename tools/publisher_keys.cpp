/*
 * Creates a publisher key pair as two files in one folder and returns their paths along with the
 * encoded public key.
 */
#include "tools/publisher_keys.h"

#include <fstream>
#include <stdexcept>

#include "service/base64.h"
#include "service/crypto.h"
#include "service/key_files.h"

namespace cvn::publish {
namespace fs = std::filesystem;

PublisherKeyFiles generatePublisherKeys(const fs::path& dir)
{
    PublisherKeyFiles files{dir / "publisher.key", dir / "publisher.pub", {}};
    // Both paths are checked before anything is created, so a refusal leaves the folder untouched.
    for (const fs::path& path : {files.privateKey, files.publicKey})
        if (fs::exists(path))
            throw std::runtime_error(path.string() + " already exists; not overwriting a key");
    fs::create_directories(dir);
    const service::PKey key = service::generateKey(EVP_PKEY_ED25519);
    files.publicKeyBase64 = service::encodeBase64(service::rawPublicKey(key.get()));
    service::writePrivateKeyFile(files.privateKey, key.get());
    std::ofstream out(files.publicKey, std::ios::binary | std::ios::trunc);
    out << files.publicKeyBase64 << "\n";
    // Flushing brings buffered write errors to light before success is reported; a failed open is
    // caught here too.
    if (!out.flush())
        throw std::runtime_error("cannot write " + files.publicKey.string());
    return files;
}

} // namespace cvn::publish
