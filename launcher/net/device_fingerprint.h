#pragma once
// The device fingerprint: a stable identifier of this PC, sent as "X-Device-Fp" with
// every sign-in and signed account request. Up to three hardware and system
// identifiers are normalised, joined into a versioned text and hashed, so the raw
// identifiers never leave the PC.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace cvn {

// The process's fingerprint: 64 lower-case hexadecimal digits, or the empty text when
// no identifier could be read. Read from the system on the first call (blocking
// device and registry reads) and kept unchanged for the rest of the process, even if
// the hardware changes. Thread-safe; never fails.
const std::string& deviceFingerprint();

namespace fingerprint {

// Where the identifiers come from; each answers none when it cannot be read.
struct Sources {
    std::function<std::optional<std::string>()> firmwareUuid;
    std::function<std::optional<std::string>()> diskSerial;
    std::function<std::optional<std::string>()> machineGuid; // read only when the firmware UUID is unusable
};

// Lower-cases and keeps only a-z and 0-9. None for none, an empty result, a known
// placeholder ("tobefilledbyoem", "none", "0", ...) and, from 8 characters on, a
// value of only "0" or only "f" characters (blank firmware fields).
std::optional<std::string> normalise(std::optional<std::string_view> value);

// The fingerprint of two normalised identifiers: the SHA-256 (lower-case hex) of
// "cvn-hwid-v1:" + (first or "-") + "|" + (second or "-"); empty when both are none.
std::string compose(const std::optional<std::string>& first, const std::optional<std::string>& second);

// first = firmware UUID, else the machine GUID; second = the disk serial; composed.
std::string fromSources(const Sources& sources);

} // namespace fingerprint
} // namespace cvn
