/*
 * Drives the service's HTTP interface from tests, with the cryptography that its sealed and signed
 * calls need. Requests go through a request builder and then one exchange function that yields a
 * status, body and headers. Sign-in calls fetch the service's public key, seal the fields to it
 * and open the answer with the key kept from sealing; account calls sign a canonical text and open
 * the answer with the session's key. An encrypted 200 answer that fails to open is turned into
 * status -1, apart from the 0 that means no answer.
 */
#include "test_client.h"

#include <memory>
#include <stdexcept>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace cvn::test {
namespace crypto {
namespace {

const unsigned char* u8(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* u8(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

// The OpenSSL steps are written inside the first argument and joined by &&, so they run in order,
// stop at the first failure, and what names the group that failed.
void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

std::string randomBytes(std::size_t count)
{
    std::string out(count, '\0');
    check(RAND_bytes(u8(out), int(count)) == 1, "RAND_bytes");
    return out;
}

} // namespace

std::string base64(const std::string& bytes)
{
    // Four characters for every started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock writes. 32 bytes need 4 * 11 + 1 = 45, and the resize to the returned 44
    // drops the NUL.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(u8(out), u8(bytes), int(bytes.size()));
    out.resize(std::size_t(n));
    return out;
}

std::optional<std::string> unbase64(const std::string& text)
{
    // Only padded text is accepted: a length that is not a multiple of four is refused before
    // decoding. Empty text passes and decodes to an empty string.
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(u8(out), u8(text), int(text.size()));
    if (n < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts padding as decoded zero bytes, so they are cut off by hand. "TWE="
    // decodes to 3 bytes with one '=', which leaves the 2 bytes "Ma".
    std::size_t padding = 0;
    for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it)
        ++padding;
    out.resize(std::size_t(n) - padding);
    return out;
}

std::string base64UrlNoPad(const std::string& bytes)
{
    // Starts from the padded form, so a 32-byte MAC goes from 44 characters to 43 once its single
    // '=' is gone.
    std::string text = base64(bytes);
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    for (char& c : text)
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    return text;
}

std::string sha256Hex(const std::string& data)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(u8(data), data.size(), digest);
    static const char* digits = "0123456789abcdef";
    std::string hex;
    // The unsigned type keeps both table indexes within 0 to 15: 0xA7 gives 10 and 7, so "a7".
    for (const unsigned char b : digest) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

std::string hmacSha256(const std::string& key, const std::string& data)
{
    // SHA-256 yields 32 bytes, which fills this buffer exactly. The result is raw bytes, so
    // callers encode it themselves.
    std::string out(32, '\0');
    unsigned int length = 0;
    check(HMAC(EVP_sha256(), key.data(), int(key.size()), u8(data), data.size(), u8(out), &length) != nullptr, "HMAC");
    return out;
}

// X25519 agreement gives a shared secret, HKDF-SHA256 turns it into a 32-byte key, and AES-256-GCM
// encrypts plain under that key. key must point to a string; its old content is replaced, and the
// caller needs the new one to open the answer.
Json seal(const std::string& servicePublicKeyBase64, const std::string& plain, std::string* key)
{
    const auto servicePublic = unbase64(servicePublicKeyBase64);
    check(servicePublic && servicePublic->size() == 32, "service key");
    // A new key pair for each call, so two envelopes with the same plain text still have different
    // keys.
    EVP_PKEY* ephemeral = EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519");
    EVP_PKEY* peer = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, u8(*servicePublic), 32);
    EVP_PKEY_CTX* derive = EVP_PKEY_CTX_new(ephemeral, nullptr);
    std::string shared(32, '\0');
    std::size_t sharedLength = 32;
    check(derive && EVP_PKEY_derive_init(derive) == 1 && EVP_PKEY_derive_set_peer(derive, peer) == 1
              && EVP_PKEY_derive(derive, u8(shared), &sharedLength) == 1,
          "X25519");
    // The public half travels in the envelope because the receiver needs it to reach the same
    // shared secret. It has to be read before the key pair is freed below.
    std::string epk(32, '\0');
    std::size_t epkLength = 32;
    check(EVP_PKEY_get_raw_public_key(ephemeral, u8(epk), &epkLength) == 1, "epk");
    EVP_PKEY_CTX_free(derive);
    EVP_PKEY_free(peer);
    EVP_PKEY_free(ephemeral);

    EVP_PKEY_CTX* hkdf = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
    // The info text is an input of the derivation, as is the empty salt. Changing either on one
    // side alone gives the two sides different keys, and nothing opens.
    const std::string info = "cvn-bootstrap-v1";
    key->assign(32, '\0');
    std::size_t keyLength = 32;
    check(hkdf && EVP_PKEY_derive_init(hkdf) == 1 && EVP_PKEY_CTX_set_hkdf_md(hkdf, EVP_sha256()) == 1
              && EVP_PKEY_CTX_set1_hkdf_salt(hkdf, reinterpret_cast<const unsigned char*>(""), 0) == 1
              && EVP_PKEY_CTX_set1_hkdf_key(hkdf, u8(shared), 32) == 1
              && EVP_PKEY_CTX_add1_hkdf_info(hkdf, u8(info), int(info.size())) == 1
              && EVP_PKEY_derive(hkdf, u8(*key), &keyLength) == 1,
          "HKDF");
    EVP_PKEY_CTX_free(hkdf);

    // 12 bytes is GCM's default nonce length, so no length has to be set on the context.
    const std::string nonce = randomBytes(12);
    // GCM does not pad, so the cipher text is exactly as long as plain.
    std::string cipher(plain.size(), '\0');
    std::string tag(16, '\0');
    EVP_CIPHER_CTX* aes = EVP_CIPHER_CTX_new();
    int length = 0;
    int tail = 0;
    check(EVP_EncryptInit_ex(aes, EVP_aes_256_gcm(), nullptr, u8(*key), u8(nonce)) == 1
              && EVP_EncryptUpdate(aes, u8(cipher), &length, u8(plain), int(plain.size())) == 1
              && EVP_EncryptFinal_ex(aes, u8(cipher) + length, &tail) == 1
              && EVP_CIPHER_CTX_ctrl(aes, EVP_CTRL_GCM_GET_TAG, 16, tag.data()) == 1,
          "AES-GCM");
    EVP_CIPHER_CTX_free(aes);
    // The blob is nonce, cipher text, tag in that order, and openSealed cuts it by the same fixed
    // lengths.
    return Json{{"epk", base64(epk)}, {"enc", base64(nonce + cipher + tag)}};
}

// Answers none for a wrong shape, bad base64, a wrong key length or a failed tag check alike, so a
// caller cannot tell these apart.
std::optional<std::string> openSealed(const std::string& key, const Json& answer)
{
    if (!answer.is_object() || !answer.contains("enc") || !answer["enc"].is_string())
        return std::nullopt;
    const auto blob = unbase64(answer["enc"].get<std::string>());
    // 28 is the 12-byte nonce plus the 16-byte tag. A blob of just 28 bytes is valid and opens to
    // empty text; the check also keeps the subtraction below from wrapping.
    if (!blob || blob->size() < 28 || key.size() != 32)
        return std::nullopt;
    const std::string nonce = blob->substr(0, 12);
    // For a 33-byte blob this takes the 5 bytes from offset 12, and the tag is the last 16, from
    // offset 17.
    const std::string cipher = blob->substr(12, blob->size() - 28);
    std::string tag = blob->substr(blob->size() - 16);
    std::string plain(cipher.size(), '\0');
    EVP_CIPHER_CTX* aes = EVP_CIPHER_CTX_new();
    int length = 0;
    int tail = 0;
    // The expected tag must be set before the final step, since that is where GCM compares it.
    // Until then the decrypted bytes are unverified, so plain is returned only when ok holds.
    const bool ok = EVP_DecryptInit_ex(aes, EVP_aes_256_gcm(), nullptr, u8(key), u8(nonce)) == 1
        && EVP_DecryptUpdate(aes, u8(plain), &length, u8(cipher), int(cipher.size())) == 1
        && EVP_CIPHER_CTX_ctrl(aes, EVP_CTRL_GCM_SET_TAG, 16, tag.data()) == 1
        && EVP_DecryptFinal_ex(aes, u8(plain) + length, &tail) == 1;
    EVP_CIPHER_CTX_free(aes);
    return ok ? std::optional(plain) : std::nullopt;
}

// The argument counts bytes, so the text is twice as long: 16 gives 32 characters.
std::string randomHex(std::size_t bytes)
{
    const std::string raw = randomBytes(bytes);
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (const unsigned char b : raw) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

bool verifyEd25519(const std::string& publicKeyBase64, const std::string& message, const std::string& signatureBase64)
{
    const auto key = unbase64(publicKeyBase64);
    const auto signature = unbase64(signatureBase64);
    if (!key || key->size() != 32 || !signature)
        return false;
    EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, u8(*key), 32);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Ed25519 hashes internally, so no digest is named and the message is verified in one call
    // instead of by updates. A key that could not be built leaves pkey null and ends in false.
    const bool ok = pkey && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1
        && EVP_DigestVerify(ctx, u8(*signature), signature->size(), u8(message), message.size()) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    return ok;
}

} // namespace crypto

namespace {

HttpResult exchange(const std::string& base, const std::filesystem::path& caFile, httplib::Request request)
{
    // A fresh client per request, as the launcher makes them.
    httplib::Client client(base);
    client.set_ca_cert_path(caFile.string());
    client.enable_server_certificate_verification(true);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    const httplib::Result result = client.send(request);
    HttpResult out;
    // Without an HTTP answer the result keeps its default status 0, empty body and no headers.
    if (!result)
        return out;
    out.status = result->status;
    out.body = result->body;
    for (const auto& [name, value] : result->headers) {
        // Lower-casing lets tests look names up in one spelling. When a header is repeated, the
        // value met last replaces the earlier ones.
        std::string lower = name;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        out.headers[lower] = value;
    }
    return out;
}

httplib::Request request(const std::string& method, const std::string& path, const std::string& body,
                         const std::map<std::string, std::string>& headers)
{
    httplib::Request r;
    r.method = method;
    r.path = path;
    r.body = body;
    for (const auto& [name, value] : headers)
        r.headers.emplace(name, value);
    // A body gets the JSON type unless the caller named another, so a test can send a different
    // Content-Type.
    if (!body.empty() && !r.has_header("Content-Type"))
        r.headers.emplace("Content-Type", "application/json; charset=utf-8");
    return r;
}

} // namespace

Json HttpResult::json() const
{
    // Parsing without exceptions marks bad text as discarded; that becomes null here, so callers
    // see an ordinary Json value.
    return Json::parse(body, nullptr, false).is_discarded() ? Json() : Json::parse(body);
}

HttpResult TestClient::get(const std::string& path, const std::map<std::string, std::string>& headers) const
{
    return exchange(m_base, m_caFile, request("GET", path, "", headers));
}

HttpResult TestClient::post(const std::string& path, const std::string& body,
                            const std::map<std::string, std::string>& headers) const
{
    return exchange(m_base, m_caFile, request("POST", path, body, headers));
}

HttpResult TestClient::auth(const std::string& path, const Json& fields, bool sealed, const std::string& device) const
{
    const std::map<std::string, std::string> headers{{"X-Device-Fp", device}};
    if (!sealed)
        return post(path, fields.dump(), headers);
    // The key is fetched anew for each sealed call. If that answer is not JSON, json() is null and
    // at() throws, so the test stops here instead of sending a call.
    const HttpResult key = get("/v1/pubkey");
    std::string bootstrapKey;
    const Json envelope = crypto::seal(key.json().at("publicKey").get<std::string>(), fields.dump(), &bootstrapKey);
    HttpResult result = post(path, envelope.dump(), headers);
    // Other statuses keep their body as received, so refusals can be read directly.
    if (result.status == 200) {
        const auto plain = crypto::openSealed(bootstrapKey, result.json());
        result.status = plain ? 200 : -1;
        result.body = plain.value_or("");
    }
    return result;
}

HttpResult TestClient::signedCall(const TestSession& session, const std::string& method, const std::string& path,
                                  std::int64_t now, const std::string& body, const SignedCallOptions& options) const
{
    // Timestamp and nonce are settled once and used both in the signed text and in the headers;
    // computing them twice could make an ordinary call fail its signature.
    const std::string timestamp = std::to_string(options.timestamp.value_or(now));
    const std::string nonce = options.nonce.value_or(crypto::randomHex(16));
    // Five lines without a final newline: method, path, timestamp, nonce and the body's hash. An
    // empty body still adds a line, the hash of the empty string. signedPath and signedBody change
    // only this text, not what is sent.
    const std::string canonical = method + "\n" + options.signedPath.value_or(path) + "\n" + timestamp + "\n" + nonce
        + "\n" + crypto::sha256Hex(options.signedBody.value_or(body));
    std::string signature = crypto::base64UrlNoPad(crypto::hmacSha256(session.signingKey, canonical));
    // The first character carries six full bits of the MAC, so changing it changes the decoded
    // bytes. The last of the 43 characters holds two unused bits, where a change might go
    // unnoticed.
    if (options.corruptSignature)
        signature[0] = signature[0] == 'A' ? 'B' : 'A';
    std::map<std::string, std::string> headers{{"Authorization", "Bearer " + options.token.value_or(session.accessToken)},
                                               {"X-Timestamp", timestamp},
                                               {"X-Nonce", nonce},
                                               {"X-Signature", signature}};
    // omitDevice wins over a device given in the options.
    if (!options.omitDevice)
        headers["X-Device-Fp"] = options.device.value_or(session.device);
    HttpResult result = exchange(m_base, m_caFile, request(method, path, body, headers));
    if (result.status == 200) {
        const auto plain = crypto::openSealed(session.encryptionKey, result.json());
        result.status = plain ? 200 : -1;
        result.body = plain.value_or("");
    }
    return result;
}

} // namespace cvn::test
