/*
 * Writes and reads a publisher's Ed25519 pair as two files. generatePublisherKeys makes a fresh
 * key and leaves the writing to writePublisherKeys, which also serves callers that already own a
 * key. The readers take either the folder or the file itself and settle which through inFolder.
 */
#include "service/content/publisher_keys.h"

#include <fstream>
#include <stdexcept>

#include "core/files.h"
#include "service/common/base64.h"
#include "service/common/key_files.h"

namespace cvn::service {
namespace fs = std::filesystem;
namespace {

fs::path inFolder(const fs::path& folderOrFile, const char* name)
{
    // A path that does not exist is not a directory either, so it is taken as the file itself.
    return fs::is_directory(folderOrFile) ? folderOrFile / name : folderOrFile;
}

} // namespace

PublisherKeyFiles writePublisherKeys(const fs::path& dir, EVP_PKEY* key)
{
    PublisherKeyFiles files{dir / "publisher.key", dir / "publisher.pub", {}};
    // Both paths are checked before either is written, so a lone publisher.pub also stops the call
    // and no new private key is left beside an old public one.
    for (const fs::path& path : {files.privateKey, files.publicKey})
        if (fs::exists(path))
            throw std::runtime_error(path.string() + " already exists; not overwriting a key");
    fs::create_directories(dir);
    files.publicKeyBase64 = encodeBase64(rawPublicKey(key));
    writePrivateKeyFile(files.privateKey, key);
    std::ofstream out(files.publicKey, std::ios::binary | std::ios::trunc);
    out << files.publicKeyBase64 << "\n";
    // Flushing here brings a buffered write error to light; the stream's destructor would drop it
    // silently.
    if (!out.flush())
        throw std::runtime_error("cannot write " + files.publicKey.string());
    return files;
}

PublisherKeyFiles generatePublisherKeys(const fs::path& dir)
{
    const PKey key = generateKey(EVP_PKEY_ED25519);
    return writePublisherKeys(dir, key.get());
}

PKey readPublisherPrivateKey(const fs::path& folderOrFile)
{
    return readPrivateKeyFile(inFolder(folderOrFile, "publisher.key"), EVP_PKEY_ED25519);
}

std::string readPublisherPublicKey(const fs::path& folderOrFile)
{
    const fs::path file = inFolder(folderOrFile, "publisher.pub");
    const auto text = readWholeFile(file);
    if (!text)
        throw std::runtime_error("cannot read the public key " + file.string());
    const auto first = text->find_first_not_of(" \t\r\n");
    const auto last = text->find_last_not_of(" \t\r\n");
    // The trailing newline has to go before decoding. A file of nothing but white space has no
    // first character to find, and becomes "no key" here instead of reaching substr with npos.
    const auto raw = first == std::string::npos ? std::nullopt : decodeBase64(text->substr(first, last - first + 1));
    if (!raw || raw->size() != kKeySize)
        throw std::runtime_error(file.string() + " does not hold a base64 Ed25519 public key");
    return *raw;
}

} // namespace cvn::service
