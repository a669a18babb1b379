#pragma once
// Reading the content of a verified manifest. The text is outside input: it must be
// strict UTF-8 JSON, every required member must have its type, and no path it names
// may lead out of the game folder. Any breach refuses the whole manifest, before a
// single file is touched.

#include "install/manifest.h"

#include <stdexcept>
#include <string_view>

namespace cvn {

// The manifest text could not be read (not UTF-8 or JSON, a required member of the
// wrong type, a path that leaves the game folder). An ordinary error, unlike a
// signature that does not verify.
class ManifestFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the signed manifest bytes. Members: "slug" (text, required, not kept),
// "version" (text), "totalBytes" (integer), "executable" (text; anything else is ""),
// "files" (array of objects, each with text "path", integer "size" >= 0 and text
// "sha256", optional "blocks", "src", "force", "state"), "removed" (texts kept, other
// elements skipped), "stateRules" (integer, else 0). A "blocks" object is kept only
// with an integer "size" above 0 and text "hashes" whose length is a multiple of 24;
// a present "size" or "hashes" of another type refuses the manifest.
// Throws ManifestFormatError.
Manifest parseManifest(std::string_view bytes);

// A relative path that stays inside the game folder: not empty, not absolute (no
// leading separator), no drive letter, no empty segment, no NUL, and no ".." segment,
// counting segments made only of dots and blanks that Windows trims down to "..".
// Separators are "/" or "\".
bool isContainedRelativePath(std::string_view path);

} // namespace cvn
