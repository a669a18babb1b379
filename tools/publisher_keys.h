#pragma once
// The publisher's signing key pair, in a folder of its own choosing:
//   publisher.key  the Ed25519 private key, PEM (PKCS#8), mode 0600
//   publisher.pub  the public key as the launcher takes it: base64 of the 32 raw bytes,
//                  one line (the value of the build's public-key setting)

#include <filesystem>
#include <string>

namespace cvn::publish {

struct PublisherKeyFiles {
    std::filesystem::path privateKey;
    std::filesystem::path publicKey;
    std::string publicKeyBase64;
};

// Makes a new key pair in dir (created when missing). Throws std::runtime_error when
// either file already exists: a key is never overwritten.
PublisherKeyFiles generatePublisherKeys(const std::filesystem::path& dir);

} // namespace cvn::publish
