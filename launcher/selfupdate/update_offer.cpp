/*
 * Turns the service's answer into an UpdateOffer and refuses what it cannot read exactly.
 * readUpdateOffer checks the HTTP status, the JSON and the version in turn, and the first failure
 * ends in an offline reading with its reason. Only for a newer version does it read the other
 * members and pass the installer description to readInstaller, which checks form first and the
 * signature last. A rejected installer is merely left out, so the update is still announced.
 */
#include "selfupdate/update_offer.h"

#include "core/json.h"
#include "core/version_compare.h"
#include "net/base64.h"
#include "net/crypto.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace cvn {
namespace {

constexpr std::size_t kEd25519KeySize = 32;
constexpr std::size_t kEd25519SignatureSize = 64;

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Decimal digits only, above 0, within 64 bits.
std::optional<std::int64_t> positiveDecimal(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        // Tests for overflow before multiplying, since signed overflow is undefined. With value
        // 922337203685477580 a next digit 7 still fits, giving the 64-bit maximum, while 8 lowers
        // the limit to 922337203685477579 and is refused.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    // Text such as "0" or "000" parses but is refused here, as an installer cannot be empty.
    return value > 0 ? std::optional(value) : std::nullopt;
}

bool isHttpsAddress(std::string_view url)
{
    constexpr std::string_view scheme = "https://";
    // Something must follow the scheme; this also keeps the indexing below within the text.
    if (url.size() <= scheme.size())
        return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        // The scheme matches in either case. The cast is needed because tolower() is undefined for
        // negative char values.
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
            return false;
    }
    const std::string_view rest = url.substr(scheme.size());
    // The host part runs to the first slash, question mark or hash, or to the end when there is
    // none, and still includes a port.
    const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    // A leading colon means a port without a host. An '@' would put user information before the
    // real host, so it is refused here, though it may appear later in the path.
    if (host.empty() || host.front() == ':' || host.find('@') != std::string_view::npos)
        return false;
    // Control characters, blanks and backslashes are refused anywhere in the address. This also
    // keeps out line feeds, so the address stays a single line of the signed description.
    return std::none_of(url.begin(), url.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f || c == '\\';
    });
}

bool isSha256Hex(std::string_view text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
}

std::string lowerCased(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return out;
}

std::optional<InstallerInfo> readInstaller(const Json& installer, const std::string& version,
                                           std::string_view publicKeyBase64)
{
    const auto url = textField(installer, "url");
    const auto sha256 = textField(installer, "sha256");
    const auto size = textField(installer, "size");
    const auto sig = textField(installer, "sig");
    if (!url.present() || !sha256.present() || !size.present() || !sig.present())
        return std::nullopt;
    const auto bytes = positiveDecimal(size.value);
    // A digest that is not one could never match a download: the description is unusable.
    if (!bytes || !isHttpsAddress(url.value) || !isSha256Hex(sha256.value))
        return std::nullopt;
    const auto key = base64Decode(trimmed(publicKeyBase64));
    const auto signature = base64Decode(trimmed(sig.value));
    // Both lengths are checked before verifying. A build key that does not decode to exactly 32
    // bytes therefore makes every installer unusable.
    if (!key || key->size() != kEd25519KeySize || !signature || signature->size() != kEd25519SignatureSize)
        return std::nullopt;
    // The signature covers the texts as received, so they must not be normalised before this
    // point: lower-casing the digest first would break a valid signature made over upper-case
    // digits. Including the version stops a signed installer from being offered under another
    // version number.
    if (!ed25519Verify(*key, installerDescription(version, url.value, sha256.value, size.value), *signature))
        return std::nullopt;
    return InstallerInfo{url.value, lowerCased(sha256.value), *bytes};
}

OfferReading offline(std::string error)
{
    // A default UpdateOffer is already offline, so nothing read before the failure reaches the
    // caller.
    return OfferReading{UpdateOffer{}, std::move(error)};
}

// Reads an optional text member: none when null or absent; false when of another type.
bool optionalText(const Json& object, std::string_view key, std::optional<std::string>& out)
{
    const auto field = textField(object, key);
    if (field.wrongType())
        return false;
    out = field.optional();
    return true;
}

} // namespace

std::string updateStatusText(UpdateStatus status)
{
    switch (status) {
    case UpdateStatus::offline: return "UpdateStatus.offline";
    case UpdateStatus::upToDate: return "UpdateStatus.upToDate";
    case UpdateStatus::updateAvailable: return "UpdateStatus.updateAvailable";
    }
    // Reached only by a value outside the enum.
    return "UpdateStatus.offline";
}

std::string installerDescription(std::string_view version, std::string_view url, std::string_view sha256,
                                 std::string_view size)
{
    // The label, the field order and the line feeds are part of what is signed. Changing any of
    // them makes existing signatures fail.
    std::string text = "cvn-launcher-installer\n";
    text.append(version).append("\n").append(url).append("\n").append(sha256).append("\n").append(size);
    return text;
}

OfferReading readUpdateOffer(int status, std::string_view body, std::string_view runningVersion,
                             std::string_view publicKeyBase64)
{
    if (status != 200)
        return offline("status " + std::to_string(status));
    std::string parseError;
    const auto document = parseJson(body, &parseError);
    if (!document)
        return offline("unreadable answer (" + parseError + ")");
    if (!document->is_object())
        return offline("the answer is not a JSON object");
    const auto version = textField(*document, "version");
    if (version.wrongType())
        return offline("\"version\" is not text");
    if (!version.present())
        return offline("the answer has no version");

    UpdateOffer offer;
    // Set before the comparison, so an up-to-date reading carries the service's version too.
    offer.version = version.value;
    // The remaining members are not looked at in this case, so a malformed "url" or "installer"
    // cannot turn an up-to-date answer into an offline one.
    if (!isNewerVersion(version.value, runningVersion)) {
        offer.status = UpdateStatus::upToDate;
        return OfferReading{std::move(offer), std::nullopt};
    }
    // From here on a member of the wrong type discards the whole offer, including the version
    // already stored.
    if (!optionalText(*document, "url", offer.url))
        return offline("\"url\" is not text");
    if (!optionalText(*document, "notes", offer.notes))
        return offline("\"notes\" is not text");
    const auto mandatory = boolField(*document, "mandatory");
    if (mandatory.wrongType())
        return offline("\"mandatory\" is not a boolean");
    const auto installer = objectField(*document, "installer");
    if (installer.wrongType())
        return offline("\"installer\" is not an object");

    offer.status = UpdateStatus::updateAvailable;
    offer.mandatory = mandatory.valueOr(false);
    // An absent installer and one that fails its checks look the same to the caller: no installer
    // and no error.
    if (installer.present())
        offer.installer = readInstaller(*installer.value, version.value, publicKeyBase64);
    return OfferReading{std::move(offer), std::nullopt};
}

} // namespace cvn
