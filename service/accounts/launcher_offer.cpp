/*
 * Keeps one launcher-update offer, in a row with id 1, and turns it into the JSON answer. Setting
 * an offer validates it, signs its installer description, then writes the row together with a meta
 * entry holding the moment a mandatory offer began. Setting and withdrawing each change both
 * places in one transaction, so the two cannot drift apart. The signature is made once, when the
 * offer is set, and answering only reads it back.
 */
#include "service/accounts/launcher_offer.h"

#include <charconv>
#include <stdexcept>

#include "service/common/base64.h"

namespace cvn::service {
namespace {

bool isDottedVersion(const std::string& text)
{
    if (text.empty() || text.size() > 32 || text.front() == '.' || text.back() == '.')
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The look back at i - 1 stays in range because a leading dot was refused above. "1.10.0"
        // passes, while "1..2" fails at its second dot.
        if (c == '.' ? text[i - 1] == '.' : (c < '0' || c > '9'))
            return false;
    }
    return true;
}

bool isSha256Hex(const std::string& text)
{
    if (text.size() != 64)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// Changes A to Z only and does not depend on the locale.
std::string lowerCased(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

Json optionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

} // namespace

// The signature covers exactly these bytes, with no newline after the size. A change of order,
// separator or number format would make a verifier that builds the earlier text reject the
// signature.
std::string installerDescription(const std::string& version, const InstallerOffer& installer)
{
    return "cvn-launcher-installer\n" + version + "\n" + installer.url + "\n" + installer.sha256 + "\n"
        + std::to_string(installer.size);
}

void checkOffer(const LauncherOffer& offer)
{
    if (!isDottedVersion(offer.version))
        throw std::invalid_argument("the version must be dotted whole numbers, such as 1.1.0");
    if (!offer.installer)
        return;
    if (offer.installer->url.rfind("https://", 0) != 0 || offer.installer->url.size() <= 8)
        throw std::invalid_argument("the installer address must be an https address");
    if (!isSha256Hex(offer.installer->sha256))
        throw std::invalid_argument("the installer sha256 must be 64 hexadecimal digits");
    if (offer.installer->size <= 0)
        throw std::invalid_argument("the installer size must be above 0");
}

void LauncherOffers::offer(const LauncherOffer& offer, EVP_PKEY* signingKey, std::int64_t now)
{
    // Checking and signing come before the transaction, so an offer refused here leaves the
    // current one untouched.
    checkOffer(offer);
    std::optional<InstallerOffer> installer = offer.installer;
    std::optional<std::string> signature;
    if (installer) {
        // Must come before signing, so that the signed text holds the same digest that is stored
        // and later sent.
        installer->sha256 = lowerCased(installer->sha256);
        signature = encodeBase64(signEd25519(signingKey, installerDescription(offer.version, *installer)));
    }
    Database::Transaction transaction(m_db);
    // Removed whatever the new offer is: an optional offer must not inherit an earlier start time,
    // and a mandatory one replacing another starts again at now.
    m_db.run("DELETE FROM meta WHERE key = 'launcher-offer-mandatory-since'");
    if (offer.mandatory)
        m_db.run("INSERT INTO meta (key, value) VALUES ('launcher-offer-mandatory-since', ?1)", std::to_string(now));
    // On conflict every column is overwritten, so an offer without an installer stores nulls and
    // clears the installer of the offer before it.
    m_db.run("INSERT INTO launcher_offer "
             "(id, version, url, mandatory, notes, installer_url, installer_sha256, installer_size, installer_sig) "
             "VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT (id) DO UPDATE SET version = excluded.version, "
             "url = excluded.url, mandatory = excluded.mandatory, notes = excluded.notes, "
             "installer_url = excluded.installer_url, installer_sha256 = excluded.installer_sha256, "
             "installer_size = excluded.installer_size, installer_sig = excluded.installer_sig",
             offer.version, sqlText(offer.url), std::int64_t(offer.mandatory ? 1 : 0), sqlText(offer.notes),
             sqlText(installer ? std::optional(installer->url) : std::nullopt),
             sqlText(installer ? std::optional(installer->sha256) : std::nullopt),
             sqlInteger(installer ? std::optional(installer->size) : std::nullopt), sqlText(signature));
    transaction.commit();
}

void LauncherOffers::withdraw()
{
    Database::Transaction transaction(m_db);
    m_db.run("DELETE FROM launcher_offer");
    m_db.run("DELETE FROM meta WHERE key = 'launcher-offer-mandatory-since'");
    transaction.commit();
}

std::optional<std::int64_t> LauncherOffers::mandatorySince()
{
    auto guard = m_db.readLock();
    auto row = m_db.query("SELECT value FROM meta WHERE key = 'launcher-offer-mandatory-since'");
    if (!row.step())
        return std::nullopt;
    const std::string text = row.text(0);
    std::int64_t since = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), since);
    // The whole text must be a number: "17x" gives none, not 17, and so does a value too large for
    // 64 bits.
    return error == std::errc() && end == text.data() + text.size() ? std::optional(since) : std::nullopt;
}

Json LauncherOffers::answer()
{
    auto guard = m_db.readLock();
    auto row = m_db.query("SELECT version, url, mandatory, notes, installer_url, installer_sha256, installer_size, "
                          "installer_sig FROM launcher_offer WHERE id = 1");
    if (!row.step())
        return Json{{"version", CVN_CURRENT_LAUNCHER_VERSION}};
    Json answer = Json::object();
    answer["version"] = row.text(0);
    answer["url"] = optionalText(row.optionalText(1));
    answer["mandatory"] = row.integer(2) != 0;
    answer["notes"] = optionalText(row.optionalText(3));
    // The installer columns are written together, all set or all null, so the url alone tells
    // whether the other three can be read.
    if (const auto url = row.optionalText(4))
        answer["installer"] = Json{{"url", *url},
                                   {"sha256", row.text(5)},
                                   {"size", std::to_string(row.integer(6))},
                                   {"sig", row.text(7)}};
    return answer;
}

} // namespace cvn::service
