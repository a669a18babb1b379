/*
 * Stores private keys as unencrypted PEM files that the owner alone may access, and loads them
 * again. Writing goes through a temporary file that is renamed into place once its contents are on
 * disk, so a reader finds the old file or the complete new one. loadOrCreatePrivateKey ties the
 * halves together: an existing file is read and checked for its type, otherwise a new key is
 * generated and saved before it is returned.
 */
#include "service/common/key_files.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/pem.h>

namespace cvn::service {
namespace fs = std::filesystem;
namespace {

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

} // namespace

fs::path createPrivateFolder(const fs::path& dir)
{
    fs::create_directories(dir);
    // create_directories leaves an existing folder's mode alone and applies the umask to a new
    // one, so the mode is set explicitly.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
    return fs::absolute(dir);
}

void writeOwnerOnlyFile(const fs::path& path, std::string_view bytes)
{
    // The temporary file sits beside the target because rename is atomic only within one file
    // system.
    const fs::path temporary = path.string() + ".tmp";
    ::unlink(temporary.c_str());
    // O_EXCL makes the open fail if the name exists again after the unlink, and it does not follow
    // a symbolic link there.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create " + temporary.string());
    bool ok = ::fchmod(fd, 0600) == 0;
    // write may accept fewer bytes than offered, so the loop continues from where it stopped.
    for (std::size_t written = 0; ok && written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        ok = n > 0;
        written += ok ? std::size_t(n) : 0;
    }
    // Synced before the rename, so a crash cannot leave the final name on contents that were not
    // written.
    ok = ok && ::fsync(fd) == 0;
    // close comes first in the expression so that it runs even after an earlier failure.
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw std::runtime_error("cannot write " + path.string());
    }
}

void writePrivateKeyFile(const fs::path& path, EVP_PKEY* key)
{
    if (fs::exists(path))
        throw std::runtime_error(path.string() + " already exists; not overwriting a key");
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw CryptoError("cannot encode a private key");
    // data points into the memory BIO, so bio must live until the file is written.
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    writeOwnerOnlyFile(path, std::string_view(data, std::size_t(size)));
}

PKey readPrivateKeyFile(const fs::path& path, int type)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        throw std::runtime_error("cannot read " + path.string());
    // 077 selects the group and other bits: mode 0644 leaves 044 and is narrowed, 0600 leaves 0
    // and is kept.
    if ((info.st_mode & 077) != 0 && ::chmod(path.c_str(), 0600) != 0)
        throw std::runtime_error(path.string() + " is readable by others and cannot be narrowed to 0600");
    Bio bio(BIO_new_file(path.c_str(), "r"));
    // A pass-phrase callback that refuses, so an encrypted key fails instead of prompting.
    pem_password_cb* noPassphrase = [](char*, int, int, void*) { return 0; };
    PKey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr) : nullptr);
    if (!key || EVP_PKEY_get_base_id(key.get()) != type)
        throw std::runtime_error(path.string() + " does not hold the expected private key");
    return key;
}

PKey loadOrCreatePrivateKey(const fs::path& path, int type)
{
    if (fs::exists(path))
        return readPrivateKeyFile(path, type);
    // An EC key needs a curve as well as a type, so it has its own generator; other types go to
    // generateKey.
    PKey key = type == EVP_PKEY_EC ? PKey(EVP_EC_gen("P-256")) : generateKey(type);
    if (!key)
        throw CryptoError("key generation failed");
    writePrivateKeyFile(path, key.get());
    return key;
}

} // namespace cvn::service
