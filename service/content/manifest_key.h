#pragma once
// The key builds must be signed with, as the service keeps it: DATA/publisher.pub, the
// publisher's public key in the form `cvn-publish keygen` writes it. The service holds
// no private key for builds. "--publisher-key FILE" names the key at each start; a
// demo service without one becomes its own publisher: DATA/demo-publisher/ holds a
// publisher pair made from the service's signing key, so that one launcher key
// verifies both the demo's builds and its launcher offers, and `cvn-publish build
// --key DATA/demo-publisher` signs builds the demo accepts.

#include <filesystem>
#include <optional>
#include <string>

#include "service/common/crypto.h"

namespace cvn::service {

std::filesystem::path manifestKeyFile(const std::filesystem::path& dataDir);
std::filesystem::path demoPublisherFolder(const std::filesystem::path& dataDir);

// The raw 32-byte key, none when the service has none yet. Throws when the file is
// there but damaged.
std::optional<std::string> storedManifestKey(const std::filesystem::path& dataDir);

// Makes publicKeyFile's key the one builds must verify with.
void adoptPublisherKey(const std::filesystem::path& dataDir, const std::filesystem::path& publicKeyFile);

// The demo's publisher pair (made once) and, when the service has no key yet, its key.
void prepareDemoPublisher(const std::filesystem::path& dataDir, EVP_PKEY* signingKey);

} // namespace cvn::service
