#pragma once
// The copy of the installed build's signed manifest that a game folder keeps in
// ".corvane" ("manifest.json" with the exact signed bytes, "manifest.sig" with the
// signature text), so the pre-launch check can verify a game without the network.
// The pair is only ever trusted after its signature verifies again.

#include "install/manifest.h"

#include <optional>
#include <string>
#include <string_view>

namespace cvn {

// Writes both files beside their final names (".tmp", flushed), deletes the old
// "manifest.json", then renames the signature and the manifest into place: an
// interruption leaves no "manifest.json" rather than a manifest paired with another
// build's signature. Creates and hides ".corvane" when missing. False on any failure.
bool storeManifestCopy(const std::string& folder, const FetchedManifest& fetched);

struct StoredManifestReading {
    std::optional<FetchedManifest> manifest;
    bool broken = false; // the copy failed verification and was deleted
};

// The folder's stored copy when it verifies with publicKeyBase64 and belongs to
// expectedBuildId. A missing or unreadable pair, or a pair of another build (left on
// disk), reads as none. A pair whose signature text is not UTF-8, whose signature does
// not verify or whose manifest does not parse is deleted and reported broken.
StoredManifestReading readStoredManifest(const std::string& folder, std::string_view expectedBuildId,
                                         std::string_view publicKeyBase64);

} // namespace cvn
