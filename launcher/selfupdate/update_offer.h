#pragma once
// What the service's launcher offer ("GET /v1/launcher") says, read strictly.
// The installer of an offer is only ever kept when its description is complete, its
// address is https and the publisher's Ed25519 signature over the five lines of
// installerDescription() verifies with the build's key. Qt-free, so it can be fuzzed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cvn {

enum class UpdateStatus { offline, upToDate, updateAvailable };

// "UpdateStatus." followed by the value's name.
std::string updateStatusText(UpdateStatus status);

struct InstallerInfo {
    std::string url;    // https
    std::string sha256; // 64 lower-case hexadecimal digits
    std::int64_t size = 0; // bytes, above 0
    bool operator==(const InstallerInfo&) const = default;
};

struct UpdateOffer {
    UpdateStatus status = UpdateStatus::offline;
    std::optional<std::string> version;
    std::optional<std::string> url;   // where the installer can be fetched by hand
    bool mandatory = false;           // false unless updateAvailable and the service says so
    std::optional<std::string> notes;
    std::optional<InstallerInfo> installer; // present only when signed and complete
};

// The bytes the installer signature covers: "cvn-launcher-installer", the version,
// the installer address, its sha256 and its size exactly as sent, joined by line
// feeds without a final one.
std::string installerDescription(std::string_view version, std::string_view url, std::string_view sha256,
                                 std::string_view size);

struct OfferReading {
    UpdateOffer offer;
    // Why the answer was not usable (then offer is offline); none otherwise.
    std::optional<std::string> error;
};

// Reads one answer to the offer request. A status other than 200, a body that is not
// a JSON object, a null or absent "version" and any member of the wrong type give
// offline (with the reason). A version not newer than runningVersion gives
// upToDate; otherwise updateAvailable with url, mandatory, notes and the installer
// when it verifies with publicKeyBase64 (the build's 32-byte key in base64).
OfferReading readUpdateOffer(int status, std::string_view body, std::string_view runningVersion,
                             std::string_view publicKeyBase64);

} // namespace cvn
