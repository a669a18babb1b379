#pragma once
// Private keys kept in files readable only by their owner (mode 0600), as PEM
// (PKCS#8). The service keeps its sealing, signing and TLS keys in its data folder;
// the publisher's tool keeps its signing key wherever it is told.

#include <filesystem>
#include <string_view>

#include "service/common/crypto.h"

namespace cvn::service {

// Creates dir (with parents) if missing and narrows it to its owner (mode 0700);
// answers its absolute path.
std::filesystem::path createPrivateFolder(const std::filesystem::path& dir);

// Writes bytes to path through a temporary file created with mode 0600 and renamed
// into place, so the secret is never readable by others, not even for a moment.
// Throws std::runtime_error when the file cannot be written.
void writeOwnerOnlyFile(const std::filesystem::path& path, std::string_view bytes);

// Refuses to overwrite: throws when path already exists.
void writePrivateKeyFile(const std::filesystem::path& path, EVP_PKEY* key);

// Reads a PEM private key; throws when it is missing, unreadable, or not of type
// (EVP_PKEY_X25519, EVP_PKEY_ED25519, EVP_PKEY_EC, ...). A key file that others may
// read is narrowed to 0600 first.
PKey readPrivateKeyFile(const std::filesystem::path& path, int type);

// The key at path, or a new key of the given type written there.
PKey loadOrCreatePrivateKey(const std::filesystem::path& path, int type);

} // namespace cvn::service
