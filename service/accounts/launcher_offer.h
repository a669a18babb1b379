#pragma once
// The launcher-update offer ("/v1/launcher"). Without an offer the answer names the
// launcher version this service was built with, so launchers of that version or newer
// are up to date:
//   {"version": "<current>"}
// With an offer:
//   {"version", "url", "mandatory", "notes", "installer": {"url", "sha256", "size",
//    "sig"}}
// where "url" and "notes" may be null, "installer" is present only when the offer
// names an installer, "size" is decimal text, and "sig" is the base64 Ed25519
// signature of the five lines
//   "cvn-launcher-installer" \n version \n installer url \n sha256 \n size
// made with the service's signing key when the offer is set.

#include <cstdint>
#include <optional>
#include <string>

#include "core/json.h"
#include "service/common/crypto.h"
#include "service/storage/database.h"

namespace cvn::service {

struct InstallerOffer {
    std::string url; // https only
    std::string sha256; // 64 hexadecimal digits, kept lower-cased
    std::int64_t size = 0;
};

struct LauncherOffer {
    std::string version;
    std::optional<std::string> url;
    bool mandatory = false;
    std::optional<std::string> notes;
    std::optional<InstallerOffer> installer;
};

// The signed installer description.
std::string installerDescription(const std::string& version, const InstallerOffer& installer);

// Throws std::invalid_argument when the version is not dotted whole numbers, or the
// installer's url is not https, its sha256 not 64 hexadecimal digits or its size not
// above 0.
void checkOffer(const LauncherOffer& offer);

class LauncherOffers {
public:
    explicit LauncherOffers(Database& db) : m_db(db) {}

    // Replaces the offer; signs its installer description with signingKey. now is noted
    // as the moment a mandatory offer began.
    void offer(const LauncherOffer& offer, EVP_PKEY* signingKey, std::int64_t now);
    // Back to no offer.
    void withdraw();
    Json answer();
    // When the current offer, if mandatory, was made (seconds since 1970 UTC); none
    // without a mandatory offer. Launchers started before it have not seen it.
    std::optional<std::int64_t> mandatorySince();

private:
    Database& m_db;
};

} // namespace cvn::service
