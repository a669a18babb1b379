// Reading the launcher offer: what counts as up to date, offline or an update, and
// when an offered installer is kept (complete, https, signed with the build's key).
#include "offer_signer.h"
#include "selfupdate/update_offer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace cvn {
namespace {

using test::InstallerParts;
using test::OfferSigner;
using test::offerAnswer;

// Has the length and alphabet of a SHA-256 in hexadecimal, which is enough here because no file is
// hashed. It must stay above kInstaller, which copies it during initialisation.
const std::string kSha = std::string(64, 'a');
const InstallerParts kInstaller{"https://cdn.example.com/setup-1.1.0.exe", kSha, "5242880"};

// GoogleTest builds a new fixture for each test, so each has its own key. Offers are signed and
// read with that same signer, so a signature fails only if a test changes something.
class UpdateOfferTest : public ::testing::Test {
protected:
    OfferReading read(const std::string& body, int status = 200) const
    {
        // The running version is 1.0.15 for all readings made through here; the versions in the
        // cases are chosen around it.
        return readUpdateOffer(status, body, "1.0.15", signer.publicKeyBase64());
    }
    // A signed offer whose installer object is then changed by edit (after signing).
    std::string editedOffer(const std::function<void(nlohmann::ordered_json&)>& edit,
                            const InstallerParts& installer = kInstaller) const
    {
        // The signature is made before edit runs and is not renewed, so a change to a signed value
        // leaves it stale.
        auto answer = nlohmann::ordered_json::parse(offerAnswer(signer, "1.1.0", false, installer));
        edit(answer);
        return answer.dump();
    }

    OfferSigner signer;
};

TEST_F(UpdateOfferTest, StatusFollowsTheOfferedVersion)
{
    struct Case {
        std::string body;
        int status;
        UpdateStatus expected;
        std::optional<std::string> version;
    };
    const Case cases[] = {
        {R"({"version":"1.0.15"})", 200, UpdateStatus::upToDate, "1.0.15"},
        {R"({"version":"1.0.9"})", 200, UpdateStatus::upToDate, "1.0.9"},
        {R"({"version":"1.0.15.0"})", 200, UpdateStatus::upToDate, "1.0.15.0"},
        {R"({"version":"1.0.16"})", 200, UpdateStatus::updateAvailable, "1.0.16"},
        {R"({"version":"1.1"})", 200, UpdateStatus::updateAvailable, "1.1"},
        {R"({})", 200, UpdateStatus::offline, std::nullopt},
        {R"({"version":null})", 200, UpdateStatus::offline, std::nullopt},
        {R"({"version":1.1})", 200, UpdateStatus::offline, std::nullopt},
        {R"({"version":"2.0"})", 500, UpdateStatus::offline, std::nullopt},
        {R"(["version"])", 200, UpdateStatus::offline, std::nullopt},
        {R"(not json)", 200, UpdateStatus::offline, std::nullopt},
        {R"({"version":"2.0","url":7})", 200, UpdateStatus::offline, std::nullopt},
        {R"({"version":"2.0","notes":false})", 200, UpdateStatus::offline, std::nullopt},
        {R"({"version":"2.0","mandatory":"yes"})", 200, UpdateStatus::offline, std::nullopt},
        {R"({"version":"2.0","installer":[]})", 200, UpdateStatus::offline, std::nullopt},
    };
    for (const Case& c : cases) {
        const OfferReading reading = read(c.body, c.status);
        EXPECT_EQ(reading.offer.status, c.expected) << c.body;
        EXPECT_EQ(reading.offer.version, c.version) << c.body;
        // An error is present exactly when the status is offline, so a caller can rely on either.
        EXPECT_EQ(reading.error.has_value(), c.expected == UpdateStatus::offline) << c.body;
        EXPECT_FALSE(reading.offer.mandatory) << c.body;
        EXPECT_FALSE(reading.offer.installer) << c.body;
    }
}

// A null mandatory counts as false and the update is still offered, unlike the text "yes", which
// makes the answer unreadable.
TEST_F(UpdateOfferTest, AnUpdateCarriesItsDetailsAndMandatoryOnlyWhenTrue)
{
    const OfferReading plain = read(R"({"version":"1.1.0","url":"https://example.com/get","mandatory":null,"notes":"Faster"})");
    EXPECT_EQ(plain.offer.status, UpdateStatus::updateAvailable);
    EXPECT_EQ(plain.offer.url, "https://example.com/get");
    EXPECT_EQ(plain.offer.notes, "Faster");
    EXPECT_FALSE(plain.offer.mandatory);
    EXPECT_FALSE(plain.offer.installer);

    EXPECT_TRUE(read(R"({"version":"1.1.0","mandatory":true})").offer.mandatory);
    // An up-to-date answer is never mandatory, whatever it says.
    EXPECT_FALSE(read(R"({"version":"1.0.15","mandatory":true})").offer.mandatory);
}

TEST_F(UpdateOfferTest, ASignedInstallerIsKeptWithItsDigestLowerCased)
{
    InstallerParts upper = kInstaller;
    // The digest is signed in its mixed case. The signature therefore has to be checked over the
    // text as sent, before the digest is lower-cased, or this offer would lose its installer.
    upper.sha256 = std::string(32, 'A') + std::string(32, 'b');
    const OfferReading reading = read(offerAnswer(signer, "1.1.0", true, upper));
    ASSERT_TRUE(reading.offer.installer);
    EXPECT_EQ(reading.offer.installer->url, kInstaller.url);
    EXPECT_EQ(reading.offer.installer->sha256, std::string(32, 'a') + std::string(32, 'b'));
    // The size arrives as text and is kept as a number.
    EXPECT_EQ(reading.offer.installer->size, 5242880);
    EXPECT_TRUE(reading.offer.mandatory);
}

TEST_F(UpdateOfferTest, AnInstallerThatDoesNotVerifyIsDropped)
{
    using Edit = std::function<void(nlohmann::ordered_json&)>;
    // A case spoils the offer in one of two ways: edit changes it after signing, or installer
    // holds bad values that are then properly signed. The second kind shows that a valid signature
    // does not excuse a malformed address, digest or size.
    struct Case {
        const char* what;
        Edit edit;
        InstallerParts installer = kInstaller;
    };
    // Declared before the cases because a lambda in them refers to it.
    OfferSigner stranger;
    const Case cases[] = {
        {"another version than signed", [](auto& a) { a["version"] = "1.2.0"; }},
        {"another address than signed", [](auto& a) { a["installer"]["url"] = "https://evil.example.com/x.exe"; }},
        {"another digest than signed", [](auto& a) { a["installer"]["sha256"] = std::string(64, 'b'); }},
        {"another size than signed", [](auto& a) { a["installer"]["size"] = "5242881"; }},
        {"signed by another key",
         [&](auto& a) {
             // This text must match what offerAnswer signs byte for byte. Then the key is the only
             // difference, and the case cannot fail because of the message.
             a["installer"]["sig"] = stranger.signBase64(
                 "cvn-launcher-installer\n1.1.0\n" + kInstaller.url + "\n" + kSha + "\n" + kInstaller.size);
         }},
        {"signature not base64", [](auto& a) { a["installer"]["sig"] = "not base64!"; }},
        {"size as a number", [](auto& a) { a["installer"]["size"] = 5242880; }},
        {"no signature", [](auto& a) { a["installer"].erase("sig"); }},
        {"plain http, validly signed", [](auto&) {}, {"http://cdn.example.com/setup.exe", kSha, "10"}},
        {"zero size, validly signed", [](auto&) {}, {kInstaller.url, kSha, "0"}},
        {"size with a sign, validly signed", [](auto&) {}, {kInstaller.url, kSha, "+10"}},
        {"size beyond 64 bits, validly signed", [](auto&) {}, {kInstaller.url, kSha, "99999999999999999999"}},
        {"digest too short, validly signed", [](auto&) {}, {kInstaller.url, std::string(63, 'a'), "10"}},
        {"address without host, validly signed", [](auto&) {}, {"https:///setup.exe", kSha, "10"}},
        {"address with blanks, validly signed", [](auto&) {}, {"https://cdn.example.com/a b.exe", kSha, "10"}},
    };
    for (const Case& c : cases) {
        const OfferReading reading = read(editedOffer(c.edit, c.installer));
        // Losing the installer does not lose the update: the player can still be told about the
        // new version.
        EXPECT_EQ(reading.offer.status, UpdateStatus::updateAvailable) << c.what;
        EXPECT_FALSE(reading.offer.installer) << c.what;
    }
    // The same answer untouched verifies, so each case above fails for its own reason.
    EXPECT_TRUE(read(editedOffer([](auto&) {})).offer.installer);
}

TEST_F(UpdateOfferTest, SignatureBlanksAreIgnoredAndABadBuildKeyKeepsNothing)
{
    const std::string padded = editedOffer([](auto& a) {
        // The template keyword is needed because the type of a depends on the generic lambda's
        // parameter.
        a["installer"]["sig"] = "  " + a["installer"]["sig"].template get<std::string>() + "\n";
    });
    EXPECT_TRUE(read(padded).offer.installer);
    const std::string good = editedOffer([](auto&) {});
    EXPECT_FALSE(readUpdateOffer(200, good, "1.0.15", "").offer.installer);
    // Four base64 characters hold three bytes, not the 32 of an Ed25519 public key. A key that
    // cannot be used drops the installer even though the offer itself is properly signed.
    EXPECT_FALSE(readUpdateOffer(200, good, "1.0.15", "AAAA").offer.installer);
}

// The text carries the type's name before the value's, so code that compares or logs it must
// expect the prefix.
TEST(UpdateStatusText, NamesTheValue)
{
    EXPECT_EQ(updateStatusText(UpdateStatus::offline), "UpdateStatus.offline");
    EXPECT_EQ(updateStatusText(UpdateStatus::upToDate), "UpdateStatus.upToDate");
    EXPECT_EQ(updateStatusText(UpdateStatus::updateAvailable), "UpdateStatus.updateAvailable");
}

} // namespace
} // namespace cvn
