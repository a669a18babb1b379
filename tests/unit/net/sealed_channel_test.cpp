/*
 * Checks the encrypted exchange between launcher and service, with the tests playing the service.
 * seal takes the service's public key, makes a key pair of its own, derives a shared bootstrap key
 * and encrypts the fields; Service derives the same key from its private key and the sent epk.
 * Answers travel back under that key through unseal, while unsealWithEncryptionKey takes a session
 * key in base64. Encrypted messages are base64 of a 12-byte nonce, the AES-256-GCM ciphertext and
 * a 16-byte tag. A failure at any step is reported as an empty optional.
 */
#include "net/sealed_channel.h"

#include <gtest/gtest.h>

#include "net/base64.h"
#include "net/crypto.h"

namespace cvn {
namespace {

// The service's side of the exchange, written from the published construction so that
// the launcher's sealing is checked against it rather than against itself.
struct Service {
    // Must stay declared before publicKeyBase64: members are initialised in declaration order, and
    // the public key is computed from this one.
    std::string privateKey = randomBytes(32);
    std::string publicKeyBase64 = base64Encode(x25519PublicKey(privateKey).value());

    std::string bootstrapKeyFor(const std::string& epkBase64) const
    {
        const std::string shared = x25519SharedSecret(privateKey, base64Decode(epkBase64).value()).value();
        // The label and the length of 32 have to match what seal uses, or the two sides end up
        // with different keys. 32 bytes is the key size of AES-256.
        return hkdfSha256(shared, "", "cvn-bootstrap-v1", 32).value();
    }
};

std::string sealAnswer(const std::string& key, std::string_view plain)
{
    const std::string nonce = randomBytes(12);
    // The nonce goes in front unencrypted because the receiver needs it to decrypt. A new one is
    // drawn for each answer, since GCM must not repeat a nonce under one key.
    return base64Encode(nonce + aes256GcmSeal(key, nonce, plain).value());
}

TEST(SealedChannel, TheServiceOpensASealedRequestAndTheLauncherOpensItsAnswer)
{
    const Service service;
    const std::string fields = R"({"email":"ana@example.com","password":"pässword"})";
    const auto sealed = seal(service.publicKeyBase64, fields);
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(base64Decode(sealed->epk).value_or("").size(), 32u);
    // Nonce, ciphertext and tag. GCM adds no padding, so the ciphertext has as many bytes as the
    // text, with "ä" counting as two in UTF-8.
    EXPECT_EQ(base64Decode(sealed->enc).value_or("").size(), 12 + fields.size() + 16);

    const std::string serviceKey = service.bootstrapKeyFor(sealed->epk);
    EXPECT_EQ(serviceKey, sealed->bootstrapKey);
    EXPECT_EQ(unseal(serviceKey, sealed->enc), fields);

    const std::string answer = R"({"accessToken":"a","refreshToken":"r"})";
    // The answer uses the key from the request in the other direction, so the launcher must keep
    // bootstrapKey until the answer arrives.
    EXPECT_EQ(unseal(sealed->bootstrapKey, sealAnswer(serviceKey, answer)), answer);
}

TEST(SealedChannel, EverySealUsesAFreshKeyPairAndNonce)
{
    const Service service;
    const auto first = seal(service.publicKeyBase64, "same fields");
    const auto second = seal(service.publicKeyBase64, "same fields");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->epk, second->epk);
    EXPECT_NE(first->enc, second->enc);
    EXPECT_NE(first->bootstrapKey, second->bootstrapKey);
}

TEST(SealedChannel, SealingRefusesAnUnusableServiceKey)
{
    const char* const keys[] = {
        "",
        "not base64!",
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",   // 32 bytes, padding missing
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==", // 31 bytes
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=", // 32 zero bytes: a point of small order
    };
    for (const char* key : keys)
        EXPECT_FALSE(seal(key, "{}").has_value()) << key;
}

TEST(SealedChannel, UnsealingFailsOnEveryKindOfBadAnswer)
{
    const std::string key = randomBytes(32);
    const std::string good = sealAnswer(key, R"({"ok":true})");
    // Proves that the key and message work unchanged, so each refusal below is due to its single
    // alteration.
    ASSERT_EQ(unseal(key, good), R"({"ok":true})");

    std::string lastByteAltered = base64Decode(good).value();
    // The last byte belongs to the tag, the first one below to the nonce. Flipping one bit
    // guarantees a different byte, which writing a fixed value would not.
    lastByteAltered.back() = static_cast<char>(lastByteAltered.back() ^ 0x01);
    std::string nonceAltered = base64Decode(good).value();
    nonceAltered.front() = static_cast<char>(nonceAltered.front() ^ 0x01);

    struct Case {
        std::string key;
        std::string enc;
        const char* why;
    };
    // 27 bytes is one less than nonce plus tag, the smallest possible message. The two UTF-8 rows
    // are encrypted with the right key and pass authentication, so they must be refused by a check
    // on the decrypted text: 0x28 cannot continue 0xC3, and ED A0 80 encodes U+D800.
    const Case cases[] = {
        {key, base64Encode(lastByteAltered), "last byte altered"},
        {key, base64Encode(nonceAltered), "nonce altered"},
        {key, base64Encode(std::string(27, 'x')), "shorter than nonce and tag"},
        {key, base64Encode(base64Decode(good)->substr(0, 27)), "truncated"},
        {randomBytes(32), good, "wrong key"},
        {key.substr(0, 31), good, "31-byte key"},
        {key + "x", good, "33-byte key"},
        {key, good.substr(1), "bad base64"},
        {key, good + "\n", "trailing line break"},
        {key, "", "empty"},
        {key, sealAnswer(key, "\xC3\x28"), "plain text is not UTF-8"},
        {key, sealAnswer(key, "ok\xED\xA0\x80"), "plain text holds a surrogate"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(unseal(c.key, c.enc).has_value()) << c.why;
}

TEST(SealedChannel, AnEmptyPlainTextIsStillAuthenticated)
{
    const std::string key = randomBytes(32);
    const std::string enc = sealAnswer(key, "");
    EXPECT_EQ(base64Decode(enc)->size(), 28u);
    // An empty text is a valid result and differs from the empty optional that signals failure, so
    // callers must test has_value rather than the text.
    EXPECT_EQ(unseal(key, enc), "");
    EXPECT_FALSE(unseal(randomBytes(32), enc).has_value());
}

TEST(SealedChannel, SessionAnswersOpenWithTheBase64EncryptionKey)
{
    const std::string key = randomBytes(32);
    const std::string enc = sealAnswer(key, R"({"coins":3})");
    EXPECT_EQ(unsealWithEncryptionKey(base64Encode(key), enc), R"({"coins":3})");
    EXPECT_FALSE(unsealWithEncryptionKey(base64Encode(randomBytes(32)), enc).has_value());
    EXPECT_FALSE(unsealWithEncryptionKey(base64Encode(key.substr(0, 16)), enc).has_value());
    // A 32-byte key has 43 characters in this form, without the closing "=". The strict decoder
    // refuses it even when the key bytes are right.
    EXPECT_FALSE(unsealWithEncryptionKey(base64UrlEncodeNoPad(key), enc).has_value());
    EXPECT_FALSE(unsealWithEncryptionKey("", enc).has_value());
}

} // namespace
} // namespace cvn
