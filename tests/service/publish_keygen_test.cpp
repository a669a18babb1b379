// cvn-publish keygen: a usable Ed25519 pair, the private half owner-only, never overwritten.
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "process_runner.h"
#include "support/temp_dir.h"
#include "test_client.h"

namespace cvn::test {
namespace {

namespace fs = std::filesystem;

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, which the caller
// has to check for.
std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Signs with the private key file through OpenSSL directly, independently of the publishing tool,
// and answers base64. Any failure gives an empty string, so the verification in the test fails
// instead of crashing.
std::string signWithPem(const fs::path& pem, const std::string& message)
{
    FILE* file = std::fopen(pem.c_str(), "r");
    EVP_PKEY* key = file ? PEM_read_PrivateKey(file, nullptr, nullptr, nullptr) : nullptr;
    if (file)
        std::fclose(file);
    // An Ed25519 signature is 64 bytes long.
    std::string signature(64, '\0');
    std::size_t length = signature.size();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // A null key stops the chain before any signing. The digest is null because Ed25519 does its
    // own hashing, and it needs the one-shot EVP_DigestSign.
    const bool ok = key && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) == 1
        && EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                          reinterpret_cast<const unsigned char*>(message.data()), message.size())
            == 1;
    // Both free functions accept null, so the failure paths need no branch.
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return ok ? crypto::base64(signature) : std::string();
}

TEST(PublishKeygenTest, WritesAMatchingPairAndNeverOverwrites)
{
    TempDir dir;
    const fs::path out = dir / "keys";
    const ProcessResult made = runProcess(CVN_PUBLISH_BINARY, {"keygen", "--out", out.string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;

    std::string publicKey = fileText(out / "publisher.pub");
    ASSERT_FALSE(publicKey.empty());
    EXPECT_EQ(publicKey.back(), '\n');
    // The file ends in a newline that is not part of the base64 text; it must go before decoding,
    // searching the output and verifying.
    publicKey.pop_back();
    EXPECT_EQ(crypto::unbase64(publicKey).value_or("").size(), 32u);
    EXPECT_NE(made.output.find(publicKey), std::string::npos);

    struct stat info {};
    ASSERT_EQ(::stat((out / "publisher.key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Signing with one file and verifying with the other proves that the two halves belong
    // together.
    EXPECT_TRUE(crypto::verifyEd25519(publicKey, "manifest bytes", signWithPem(out / "publisher.key", "manifest bytes")));

    const std::string before = fileText(out / "publisher.key");
    // The second run on the same folder must fail and leave the private key byte for byte as it
    // was.
    const ProcessResult again = runProcess(CVN_PUBLISH_BINARY, {"keygen", "--out", out.string()});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(fileText(out / "publisher.key"), before);
    // Missing options are usage errors, exit code 2, distinct from the 1 for existing keys.
    EXPECT_EQ(runProcess(CVN_PUBLISH_BINARY, {"keygen"}).exitCode, 2);
    EXPECT_EQ(runProcess(CVN_PUBLISH_BINARY, {"sign"}).exitCode, 2);
}

} // namespace
} // namespace cvn::test
