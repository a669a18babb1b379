#pragma once
// The tests' own client of the service: HTTPS through cpp-httplib's client, trusting
// only the service's CA, and its own small sealing and signing code written straight
// on OpenSSL, apart from the service's, so that a misreading on either side shows.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace cvn::test {

using Json = nlohmann::ordered_json;

struct HttpResult {
    int status = 0; // 0: no answer (connection or TLS failure)
    std::string body;
    std::map<std::string, std::string> headers; // names lower-cased
    Json json() const; // null when the body is not JSON
};

// What a sign-in answer gives for the account calls.
struct TestSession {
    std::string accessToken;
    std::string signingKey;
    std::string encryptionKey; // raw 32 bytes
    std::string refreshToken;
    std::string device;
};

// Deviations from a well-formed signed call, for the refusal tests.
struct SignedCallOptions {
    std::optional<std::int64_t> timestamp; // default: the time given to signedCall
    std::optional<std::string> nonce;      // default: fresh
    std::optional<std::string> token;      // default: the session's
    std::optional<std::string> device;     // default: the session's; "" sends an empty header
    bool omitDevice = false;
    bool corruptSignature = false;
    std::optional<std::string> signedPath; // sign this path instead of the one sent
    std::optional<std::string> signedBody; // sign this body instead of the one sent
};

namespace crypto {
std::string base64(const std::string& bytes);
std::optional<std::string> unbase64(const std::string& text);
std::string base64UrlNoPad(const std::string& bytes);
std::string sha256Hex(const std::string& data);
std::string hmacSha256(const std::string& key, const std::string& data);
// Seals plain to the service's base64 X25519 key: answers the {"epk","enc"} envelope
// and keeps the bootstrap key in *key.
Json seal(const std::string& servicePublicKeyBase64, const std::string& plain, std::string* key);
// Opens {"enc": ...} under key; none when it does not open.
std::optional<std::string> openSealed(const std::string& key, const Json& answer);
std::string randomHex(std::size_t bytes);
bool verifyEd25519(const std::string& publicKeyBase64, const std::string& message, const std::string& signatureBase64);
} // namespace crypto

class TestClient {
public:
    TestClient(std::string serviceBase, std::filesystem::path caFile)
        : m_base(std::move(serviceBase)), m_caFile(std::move(caFile))
    {
    }

    HttpResult get(const std::string& path, const std::map<std::string, std::string>& headers = {}) const;
    HttpResult post(const std::string& path, const std::string& body,
                    const std::map<std::string, std::string>& headers = {}) const;

    // A sign-in family call as the launcher makes it: sealed to the key of /v1/pubkey,
    // or plain. A sealed 200 answer is opened; body holds the plain answer text.
    HttpResult auth(const std::string& path, const Json& fields, bool sealed, const std::string& device = "test-device") const;

    // A signed account call at the given service time; a 200 answer is opened with the
    // session's encryption key (status stays 200, body is the plain text, or the status
    // becomes -1 when the answer does not open).
    HttpResult signedCall(const TestSession& session, const std::string& method, const std::string& path,
                          std::int64_t now, const std::string& body = "", const SignedCallOptions& options = {}) const;

private:
    std::string m_base;
    std::filesystem::path m_caFile;
};

} // namespace cvn::test
