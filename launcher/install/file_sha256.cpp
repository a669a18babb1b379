/*
 * Feeds a file through OpenSSL's digest one buffer at a time, so memory use stays the same for a
 * file of any size. Each failure leaves as a FileHashError.
 */
#include "install/file_sha256.h"

#include "core/paths.h"
#include "net/crypto.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

namespace cvn {
namespace {

constexpr std::size_t kReadSize = 1 << 20;

// Frees the context on every way out, throws included; EVP_MD_CTX_free accepts null.
struct DigestContext {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~DigestContext() { EVP_MD_CTX_free(context); }
};

} // namespace

std::string sha256OfFile(const std::string& fullPath)
{
    std::ifstream file;
    file.rdbuf()->pubsetbuf(nullptr, 0); // reads go straight into our buffer
    file.open(pathFromUtf8(fullPath), std::ios::binary);
    if (!file)
        throw FileHashError("cannot open " + fullPath + ": " + std::strerror(errno));
    DigestContext digest;
    if (!digest.context || EVP_DigestInit_ex(digest.context, EVP_sha256(), nullptr) != 1)
        throw FileHashError("SHA-256 is not available");
    const auto buffer = std::make_unique<char[]>(kReadSize);
    // The last short read sets the end flags but still delivers its bytes: 1.5 MiB arrives as
    // 1048576 and then 524288. An empty file adds nothing and gets the digest of no data.
    while (file) {
        file.read(buffer.get(), kReadSize);
        const auto count = static_cast<std::size_t>(file.gcount());
        if (count > 0 && EVP_DigestUpdate(digest.context, buffer.get(), count) != 1)
            throw FileHashError("SHA-256 failed");
    }
    // Reaching the end sets eof and fail, not bad, so only a real read error throws here.
    if (file.bad())
        throw FileHashError("cannot read " + fullPath);
    unsigned char raw[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(digest.context, raw, &length) != 1)
        throw FileHashError("SHA-256 failed");
    return lowerHex(std::string_view(reinterpret_cast<const char*>(raw), length));
}

} // namespace cvn
