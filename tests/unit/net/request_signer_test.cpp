/*
 * Checks the signature headers sent with requests, from the text that is signed to the finished
 * header values. canonicalText joins method, path, timestamp, nonce and body hash; signHeaders
 * picks a nonce, signs that text with HMAC-SHA-256 and encodes the result as unpadded base64url.
 * Fixed inputs pin the exact text and one known signature. Since the nonce differs on each call,
 * the other tests check shapes or rebuild the signed text from the returned nonce.
 */
#include "net/request_signer.h"

#include <algorithm>
#include <regex>

#include <gtest/gtest.h>

#include "net/base64.h"
#include "net/crypto.h"

namespace cvn {
namespace {

// SHA-256 of zero bytes. A request without a body still carries this hash as its fifth line; the
// line is not left out.
constexpr std::string_view kEmptyBodyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// The signature as the service checks it: HMAC-SHA-256 of the five lines, base64url.
std::optional<std::string> decodedSignature(std::string signature)
{
    std::replace(signature.begin(), signature.end(), '-', '+');
    std::replace(signature.begin(), signature.end(), '_', '/');
    // Restores the padding that base64url omitted. A signature of 43 characters leaves a remainder
    // of 3 and gets one "="; the outer remainder turns 4 into 0 when the length is already a
    // multiple of four.
    signature.append((4 - signature.size() % 4) % 4, '=');
    return base64Decode(signature);
}

TEST(RequestSigner, CanonicalTextIsFiveLinesEndingWithTheBodyHash)
{
    // No line break follows the hash. An extra one would change the signature even though the text
    // looks the same.
    EXPECT_EQ(canonicalText("GET", "/v1/me/state", "1700000000", "00112233445566778899aabbccddeeff", ""),
              "GET\n/v1/me/state\n1700000000\n00112233445566778899aabbccddeeff\n" + std::string(kEmptyBodyHash));
    EXPECT_EQ(canonicalText("POST", "/v1/me/games/7/session", "1700000090", "00112233445566778899aabbccddeeff",
                            R"({"buildId":"abc"})"),
              "POST\n/v1/me/games/7/session\n1700000090\n00112233445566778899aabbccddeeff\n"
              "bfa71cf3ddbce2bb1a290e9290bfd8bf59cc0ac2abedbeedb465c3c8c97f6da7");
}

TEST(RequestSigner, SignatureOfAKnownCanonicalTextMatchesAnIndependentComputation)
{
    const std::string canonical = canonicalText("POST", "/v1/me/games/7/session", "1700000090",
                                                "00112233445566778899aabbccddeeff", R"({"buildId":"abc"})");
    // The raw HMAC bytes are encoded, not their hexadecimal form.
    EXPECT_EQ(base64UrlEncodeNoPad(hmacSha256("session-signing-key", canonical)),
              "_B06wHgeo6HtaQ-i64sNsEoH2ovI-V-C1HywusuiRzU");
}

TEST(RequestSigner, HeadersHaveTheShapesTheServiceExpects)
{
    const std::regex nonceShape("[0-9a-f]{32}");
    // 32 bytes are 256 bits, and at 6 bits a character that takes 43 characters without padding.
    const std::regex signatureShape("[A-Za-z0-9_-]{43}");
    // Repeated with different keys and times because one random nonce could have the right shape
    // by luck, for instance if leading zeros were being dropped.
    for (int i = 0; i < 50; ++i) {
        const SignedHeaders headers = signHeaders("GET", "/v1/me/state", "", "key-" + std::to_string(i), 1700000000 + i);
        EXPECT_EQ(headers.timestamp, std::to_string(1700000000 + i));
        EXPECT_TRUE(std::regex_match(headers.nonce, nonceShape)) << headers.nonce;
        EXPECT_TRUE(std::regex_match(headers.signature, signatureShape)) << headers.signature;
    }
}

TEST(RequestSigner, SignatureCoversMethodPathTimestampNonceAndBody)
{
    const std::string key(100, 'k'); // longer than the HMAC block: hashed first
    const std::string body = R"({"ids":[1,2,3]})";
    const SignedHeaders headers = signHeaders("POST", "/v1/me/notifications/read", body, key, 1700000123);
    // The nonce is chosen inside signHeaders, so the expected text can be built only after the
    // call, from the header it returned.
    const std::string signedText = "POST\n/v1/me/notifications/read\n1700000123\n" + headers.nonce + "\n" + sha256Hex(body);
    EXPECT_EQ(decodedSignature(headers.signature), hmacSha256(key, signedText));
    EXPECT_NE(decodedSignature(headers.signature), hmacSha256("another key", signedText));
}

TEST(RequestSigner, TwoSignaturesOfTheSameRequestDiffer)
{
    // All inputs are equal, including the time, so the nonce alone makes the signatures differ.
    const SignedHeaders first = signHeaders("GET", "/v1/me/state", "", "key", 1700000000);
    const SignedHeaders second = signHeaders("GET", "/v1/me/state", "", "key", 1700000000);
    EXPECT_EQ(first.timestamp, second.timestamp);
    EXPECT_NE(first.nonce, second.nonce);
    EXPECT_NE(first.signature, second.signature);
}

} // namespace
} // namespace cvn
