// The service's parsers of request bodies and signed-request headers never crash and
// never accept what they should refuse. The first input byte picks the path:
//   0: the bytes are a sign-in body as received;
//   1: the bytes are the plain text inside a correctly sealed envelope, so the parse
//      behind the seal is reached too;
//   2: the bytes are the header values of a signed call, one per line (authorization,
//      timestamp, nonce, signature, device), checked against a live session.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <stdlib.h>

#include "service/accounts/sealed_envelope.h"
#include "service/accounts/session_table.h"
#include "service/accounts/signed_request.h"
#include "service/common/base64.h"
#include "service/common/crypto.h"
#include "service/storage/migrations.h"
#include "service/storage/sqlite_database.h"

namespace {

using namespace cvn::service;
using cvn::dumpCompact;
using cvn::Json;

struct FixedClock final : Clock {
    TimePoint now() const override { return TimePoint(std::chrono::seconds(1'800'000'000)); }
};

// The store the sessions and the replay cache live in: a fresh SQLite file in a folder
// of its own, removed at exit.
struct StoreFolder {
    std::filesystem::path path;
    StoreFolder()
    {
        char folder[] = "/tmp/cvn-fuzz-store-XXXXXX";
        if (!::mkdtemp(folder))
            __builtin_trap();
        path = folder;
    }
    ~StoreFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

std::unique_ptr<Database> storeWithAccount(const std::filesystem::path& folder)
{
    auto db = std::make_unique<SqliteDatabase>(folder / "service.db");
    migrateSchema(*db, 1'800'000'000);
    db->runScript("INSERT INTO accounts (id, email, display_name, password_hash, created_at) "
                  "VALUES (1, 'a@example.com', 'A', 'x', 0)");
    return db;
}

struct World {
    SealingKey key{generateKey(EVP_PKEY_X25519)};
    FixedClock clock;
    StoreFolder folder;
    std::unique_ptr<Database> db = storeWithAccount(folder.path);
    SessionTable sessions{*db, key.storageKey("fuzz")};
    SignedRequestVerifier verifier{*db, sessions, clock};
    IssuedSession session = sessions.issue(1, "device", "refresh", clock.now());
};

World& world()
{
    static World w;
    return w;
}

std::string sealedEnvelope(std::string_view plain)
{
    const PKey ephemeral = generateKey(EVP_PKEY_X25519);
    const std::string bootstrap = *world().key.bootstrapKeyFor(rawPublicKey(ephemeral.get()));
    // X25519 is symmetric: the service's half of the agreement gives the key a client
    // holding the ephemeral private key would derive.
    return dumpCompact(Json{{"epk", encodeBase64(rawPublicKey(ephemeral.get()))},
                            {"enc", encodeBase64(sealAesGcm(bootstrap, plain))}});
}

void checkBody(std::string_view body)
{
    const auto opened = openAuthRequest(body, world().key);
    if (const auto* request = std::get_if<AuthRequest>(&opened)) {
        if (!request->fields.is_object())
            __builtin_trap();
        (void)textMember(request->fields, "email");
        (void)sealedFor(*request, okAnswer());
    } else if (std::get<ApiAnswer>(opened).status != 400) {
        __builtin_trap();
    }
}

void checkHeaders(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; lines.size() < 5;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    lines.resize(5);
    (void)bearerToken(lines[0]);
    (void)parseTimestamp(lines[1]);
    (void)isNonceText(lines[2]);
    SignedRequestInput input;
    input.method = "GET";
    input.path = "/v1/me/state";
    const std::string authorization = "Bearer " + world().session.accessToken;
    input.authorization = lines[0].empty() ? std::string_view(authorization) : lines[0];
    input.timestamp = lines[1];
    input.nonce = lines[2];
    input.signature = lines[3];
    input.deviceFingerprint = lines[4];
    // Without the signing key no input can pass.
    if (std::holds_alternative<Session>(world().verifier.verify(input)))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        checkBody(rest);
        break;
    case 1:
        checkBody(sealedEnvelope(rest));
        break;
    default:
        checkHeaders(rest);
        break;
    }
    return 0;
}
