/*
 * Holds the crypto functions against published test vectors and checks that they refuse altered or
 * wrongly sized input. Keys, messages and results are raw bytes in std::string, so the vectors are
 * converted with bytesFromHex on the way in and lowerHex on the way out. Functions that can fail
 * return an empty optional, and the tests often turn that into empty text, which matches no
 * vector. Random bytes have no expected value and are checked for length and repetition instead.
 */
#include "net/crypto.h"

#include <set>

#include <gtest/gtest.h>

#include "hex_bytes.h"

namespace cvn {
namespace {

using test::bytesFromHex;

TEST(Crypto, Sha256MatchesTheFips180Examples)
{
    // sha256Hex returns lowercase hex text and sha256 the 32 raw bytes, so the last check converts
    // the expected digest first.
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256("abc"), bytesFromHex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(Crypto, HmacSha256MatchesRfc4231)
{
    struct Case {
        std::string key;
        std::string data;
        const char* mac;
    };
    // Keys shorter than the 64-byte block, here 20, 4 and 25 bytes, are filled up with zeros by
    // HMAC. The expected values are lowercase, as lowerHex writes them.
    const Case cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {bytesFromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        // Test cases 6 and 7: keys longer than the 64-byte block are hashed first.
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {std::string(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
         "hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
        // An empty key is still a key (the signer never fails on text input).
        {"", "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lowerHex(hmacSha256(c.key, c.data)), c.mac);
}

TEST(Crypto, HkdfSha256MatchesRfc5869)
{
    std::string ikm2, salt2, info2;
    // Builds three runs of 80 consecutive bytes: 00 to 4f, 60 to af and b0 to ff.
    for (int i = 0; i < 80; ++i) {
        ikm2 += static_cast<char>(i);
        salt2 += static_cast<char>(0x60 + i);
        info2 += static_cast<char>(0xb0 + i);
    }
    struct Case {
        std::string ikm;
        std::string salt;
        std::string info;
        std::size_t length;
        const char* okm;
    };
    // Output is made in blocks of 32 bytes and cut to length. 42 bytes need a second block, and 82
    // need a third of which 18 bytes are used, so both the chaining of blocks and the cut are
    // tested.
    const Case cases[] = {
        {std::string(22, '\x0b'), bytesFromHex("000102030405060708090a0b0c"), bytesFromHex("f0f1f2f3f4f5f6f7f8f9"), 42,
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
        {ikm2, salt2, info2, 82,
         "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da3275600c2f"
         "09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
        // Empty salt and info, as the bootstrap key uses an empty salt.
        {std::string(22, '\x0b'), "", "", 42,
         "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
    };
    for (const Case& c : cases) {
        const auto okm = hkdfSha256(c.ikm, c.salt, c.info, c.length);
        ASSERT_TRUE(okm.has_value()) << c.okm;
        EXPECT_EQ(lowerHex(*okm), c.okm);
    }
    // The block counter is a single byte that starts at 1, so at most 255 * 32 = 8160 bytes can be
    // derived. 8161 is refused, and so is a length of 0.
    EXPECT_FALSE(hkdfSha256("key", "", "", 0).has_value());
    EXPECT_FALSE(hkdfSha256("key", "", "", 255 * 32 + 1).has_value());
}

// The private scalars are passed as published, without the fixed bits that X25519 forces into
// them, so the function has to set those itself. If it did not, the results would differ.
TEST(Crypto, X25519MatchesRfc7748)
{
    // Section 5.2: scalar multiplication of arbitrary points.
    EXPECT_EQ(lowerHex(x25519SharedSecret(
                           bytesFromHex("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4"),
                           bytesFromHex("e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c"))
                           .value_or("")),
              "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552");
    // The last byte of this point is 93, with its top bit set. X25519 ignores that bit, and a
    // function that kept it would get another result.
    EXPECT_EQ(lowerHex(x25519SharedSecret(
                           bytesFromHex("4b66e9d4d1b4673c5ad22691957d6af5c11b6421e0ea01d42ca4169e7918ba0d"),
                           bytesFromHex("e5210f12786811d3f4b7959d0538ae2c31dbe7106fc03c3efc4cd549c715a493"))
                           .value_or("")),
              "95cbde9476e8907d7aade45cb4b873f88b595a68799fa152e6f8f7647aac7957");

    // Section 6.1: Alice and Bob agree on K.
    const std::string alice = bytesFromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    const std::string bob = bytesFromHex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    const auto alicePublic = x25519PublicKey(alice);
    const auto bobPublic = x25519PublicKey(bob);
    // Stops the test here if either key is missing, because the lines below dereference both.
    ASSERT_TRUE(alicePublic && bobPublic);
    EXPECT_EQ(lowerHex(*alicePublic), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    EXPECT_EQ(lowerHex(*bobPublic), "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    const char* k = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";
    // Each side combines its own private key with the other's public key, and both must arrive at
    // the same secret.
    EXPECT_EQ(lowerHex(x25519SharedSecret(alice, *bobPublic).value_or("")), k);
    EXPECT_EQ(lowerHex(x25519SharedSecret(bob, *alicePublic).value_or("")), k);
}

TEST(Crypto, X25519RefusesWrongSizesAndSmallOrderPeers)
{
    // A valid 32-byte key, so that in the checks below the other argument is the sole reason for a
    // refusal.
    const std::string key(32, '\x11');
    EXPECT_FALSE(x25519PublicKey(std::string(31, '\x11')).has_value());
    EXPECT_FALSE(x25519SharedSecret(std::string(33, '\x11'), *x25519PublicKey(key)).has_value());
    EXPECT_FALSE(x25519SharedSecret(key, std::string(31, '\x09')).has_value());
    // u = 0 and u = 1 are points of small order: the shared secret would be all zeros.
    EXPECT_FALSE(x25519SharedSecret(key, std::string(32, '\0')).has_value());
    // Coordinates are stored lowest byte first, so u = 1 is the byte 01 followed by 31 zeros.
    EXPECT_FALSE(x25519SharedSecret(key, std::string(1, '\x01') + std::string(31, '\0')).has_value());
}

TEST(Crypto, Ed25519VerifiesRfc8032VectorsAndRefusesAlterations)
{
    struct Case {
        const char* publicKey;
        const char* message;
        const char* signature;
    };
    // The messages are hex as well: empty, one byte and two bytes long.
    const Case cases[] = {
        {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe"
         "24655141438e7a100b"},
        {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302a"
         "eeb00d291612bb0c00"},
        {"fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
         "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed2"
         "8dc027beceea1ec40a"},
    };
    for (const Case& c : cases) {
        const std::string key = bytesFromHex(c.publicKey);
        const std::string message = bytesFromHex(c.message);
        const std::string signature = bytesFromHex(c.signature);
        EXPECT_TRUE(ed25519Verify(key, message, signature)) << c.publicKey;

        // Flips a single bit in the first half of the 64-byte signature. One wrong bit has to be
        // enough for a refusal.
        std::string otherSignature = signature;
        otherSignature[10] = static_cast<char>(otherSignature[10] ^ 0x01);
        EXPECT_FALSE(ed25519Verify(key, message, otherSignature));
        // The remaining checks change one input at a time: a longer message, a signature of 63
        // bytes and a key of 31. Wrong sizes give false like any other mismatch.
        EXPECT_FALSE(ed25519Verify(key, message + "x", signature));
        EXPECT_FALSE(ed25519Verify(key, message, signature.substr(0, 63)));
        EXPECT_FALSE(ed25519Verify(key.substr(0, 31), message, signature));
    }
    // A valid signature under another key.
    EXPECT_FALSE(ed25519Verify(bytesFromHex(cases[1].publicKey), "", bytesFromHex(cases[0].signature)));
}

// The sealed form is the ciphertext, as long as the plain text, followed by a 16-byte tag. Empty
// plain text therefore gives 16 bytes, the tag alone, and 16 bytes of plain text give 32.
TEST(Crypto, Aes256GcmMatchesTheMcGrewViegaVectors)
{
    struct Case {
        const char* key;
        const char* nonce;
        const char* plain;
        const char* cipherAndTag;
    };
    // Test cases 13 to 15 of the GCM submission (AES-256, 96-bit IV, no associated data).
    const Case cases[] = {
        {"0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000", "",
         "530f8afbc74536b9a963b4f1c4cb738b"},
        {"0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000",
         "00000000000000000000000000000000", "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919"},
        {"feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
         "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de6"
         "57ba637b391aafd255",
         "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a"
         "0abcc9f662898015adb094dac5d93471bdec1a502270e3cc6c"},
    };
    for (const Case& c : cases) {
        const std::string key = bytesFromHex(c.key);
        const std::string nonce = bytesFromHex(c.nonce);
        const std::string plain = bytesFromHex(c.plain);
        const std::string sealed = bytesFromHex(c.cipherAndTag);
        EXPECT_EQ(lowerHex(aes256GcmSeal(key, nonce, plain).value_or("")), c.cipherAndTag);
        // Compares an optional with the plain text, so a failed open does not pass as an empty
        // message in the first case.
        EXPECT_EQ(aes256GcmOpen(key, nonce, sealed), plain);

        // Alters the first byte and the last. The last belongs to the tag; the first belongs to
        // the ciphertext, or to the tag as well when the plain text is empty. In both places
        // opening must return nothing rather than changed text.
        for (std::size_t at : {std::size_t{0}, sealed.size() - 1}) {
            std::string altered = sealed;
            altered[at] = static_cast<char>(altered[at] ^ 0x80);
            EXPECT_FALSE(aes256GcmOpen(key, nonce, altered).has_value()) << at;
        }
        // With one byte cut off, the last 16 bytes are no longer the tag that was written.
        EXPECT_FALSE(aes256GcmOpen(key, nonce, sealed.substr(0, sealed.size() - 1)).has_value());
    }
    // The key must have 32 bytes, so a 16-byte AES-128 key is refused, and the nonce must have 12.
    // Sealed input of 15 bytes is too short to hold even the tag.
    EXPECT_FALSE(aes256GcmSeal(std::string(16, 'k'), std::string(12, 'n'), "x").has_value());
    EXPECT_FALSE(aes256GcmSeal(std::string(32, 'k'), std::string(16, 'n'), "x").has_value());
    EXPECT_FALSE(aes256GcmOpen(std::string(32, 'k'), std::string(12, 'n'), std::string(15, 't')).has_value());
}

TEST(Crypto, RandomBytesAreFreshEachTime)
{
    // The set drops duplicates, so 64 entries at the end mean that no draw came twice. With 16
    // random bytes per draw a repeat by chance is practically impossible.
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string bytes = randomBytes(16);
        EXPECT_EQ(bytes.size(), 16u);
        seen.insert(bytes);
    }
    EXPECT_EQ(seen.size(), 64u);
    // Asking for nothing is allowed and gives empty text.
    EXPECT_TRUE(randomBytes(0).empty());
}

// The texts differ in the last character, in the first, and in length. A text that is just the
// beginning of the other is no match, and neither is an empty one against a single character.
TEST(Crypto, ConstantTimeEqualsComparesWholeTexts)
{
    EXPECT_TRUE(constantTimeEquals("", ""));
    EXPECT_TRUE(constantTimeEquals("same tag", "same tag"));
    EXPECT_FALSE(constantTimeEquals("same tag", "same taG"));
    EXPECT_FALSE(constantTimeEquals("Same tag", "same tag"));
    EXPECT_FALSE(constantTimeEquals("same", "same tag"));
    EXPECT_FALSE(constantTimeEquals("", "x"));
}

} // namespace
} // namespace cvn
