#pragma once
// The publisher's signing key pair, in a folder of its own choosing:
//   publisher.key  the Ed25519 private key, PEM (PKCS#8), mode 0600
//   publisher.pub  the public key as the launcher takes it: base64 of the 32 raw bytes,
//                  one line (the value of the build's public-key setting)
// Builds are signed with publisher.key; the service only ever holds publisher.pub.

#include <filesystem>
#include <string>

#include "service/common/crypto.h"

namespace cvn::service {

struct PublisherKeyFiles {
    std::filesystem::path privateKey;
    std::filesystem::path publicKey;
    std::string publicKeyBase64;
};

// Makes a new key pair in dir (created when missing). Throws std::runtime_error when
// either file already exists: a key is never overwritten.
PublisherKeyFiles generatePublisherKeys(const std::filesystem::path& dir);
// The same with a key that already exists (the demo's own publisher).
PublisherKeyFiles writePublisherKeys(const std::filesystem::path& dir, EVP_PKEY* key);

// publisher.key of a folder, or the file itself when given one.
PKey readPublisherPrivateKey(const std::filesystem::path& folderOrFile);
// The raw 32-byte key of a publisher.pub (or of the folder holding one); throws
// std::runtime_error naming the file when it is missing or not such a key.
std::string readPublisherPublicKey(const std::filesystem::path& folderOrFile);

} // namespace cvn::service
