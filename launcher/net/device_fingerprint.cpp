/*
 * Reduces raw system identifiers to one hash, computed once per process. Data runs from the source
 * callbacks through normalise, which rejects unusable values, to compose, which hashes what is
 * left. A missing identifier changes the hashed text instead of stopping the computation.
 */
#include "net/device_fingerprint.h"

#include <algorithm>
#include <array>

#include "net/crypto.h"
#include "platform/device_ids.h"

namespace cvn {
namespace fingerprint {
namespace {

constexpr std::string_view kVersionPrefix = "cvn-hwid-v1:";
constexpr std::size_t kRepeatRuleMinLength = 8;

constexpr std::array<std::string_view, 14> kPlaceholders = {
    "0",          "none",          "default", "defaultstring", "tobefilledbyoem", "systemserialnumber", "notspecified",
    "unknown",    "na",            "invalid", "oemdefault",    "serialnumber",    "notavailable",       "undefined",
};

bool consistsOnlyOf(std::string_view text, char c)
{
    return text.find_first_not_of(c) == std::string_view::npos;
}

} // namespace

std::optional<std::string> normalise(std::optional<std::string_view> value)
{
    if (!value)
        return std::nullopt;
    std::string result;
    for (char c : *value) {
        if (c >= 'A' && c <= 'Z')
            result += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            result += c;
    }
    // Punctuation and blanks are already gone here, so "To Be Filled By O.E.M." has become
    // "tobefilledbyoem" and matches the list.
    if (result.empty() || std::find(kPlaceholders.begin(), kPlaceholders.end(), result) != kPlaceholders.end())
        return std::nullopt;
    // An all-zero UUID arrives as 32 zeros and is dropped, while seven zeros would pass.
    if (result.size() >= kRepeatRuleMinLength && (consistsOnlyOf(result, '0') || consistsOnlyOf(result, 'f')))
        return std::nullopt;
    return result;
}

std::string compose(const std::optional<std::string>& first, const std::optional<std::string>& second)
{
    if (!first && !second)
        return {};
    // Values from normalise contain neither "-" nor "|", so a missing identifier stays distinct
    // from a present one: "ab" and none give "cvn-hwid-v1:ab|-".
    std::string text(kVersionPrefix);
    text += first ? *first : "-";
    text += '|';
    text += second ? *second : "-";
    return sha256Hex(text);
}

std::string fromSources(const Sources& sources)
{
    std::optional<std::string> first = normalise(sources.firmwareUuid());
    const std::optional<std::string> second = normalise(sources.diskSerial());
    // The fallback fills only the first slot; a missing disk serial stays missing.
    if (!first)
        first = normalise(sources.machineGuid());
    return compose(first, second);
}

} // namespace fingerprint

const std::string& deviceFingerprint()
{
    static const std::string computed = fingerprint::fromSources({
        &platform::firmwareUuid,
        &platform::systemDiskSerial,
        &platform::machineGuid,
    });
    return computed;
}

} // namespace cvn
