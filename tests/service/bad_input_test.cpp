// Malformed requests get a clean 4xx, change nothing, and the service keeps serving.
#include <httplib.h>

#include "service/storage/sqlite_database.h"
#include "service_fixture.h"

namespace cvn::test {
namespace {

class BadInputTest : public ServiceTest {
protected:
    // Counts rows straight from the database file of the running service, so a test sees what was
    // stored and not only what was answered. SQL cannot bind a table name as a parameter, which is
    // why it is joined into the text; callers pass literals.
    std::int64_t rowsIn(const char* table)
    {
        service::SqliteDatabase db(dataDir() / "service.db");
        auto guard = db.lock();
        auto row = db.query(std::string("SELECT COUNT(*) FROM ") + table);
        // COUNT(*) gives one row even for an empty table, so there is no need to test the step.
        row.step();
        return row.integer(0);
    }

    // Sends a request without a session or signature. Methods other than GET and POST are not sent
    // at all and give an empty result.
    HttpResult send(const std::string& method, const std::string& path, const std::string& body,
                    std::map<std::string, std::string> headers = {})
    {
        // emplace leaves an existing entry alone, so a caller may pass a device header of its own.
        headers.emplace("X-Device-Fp", "test-device");
        if (method == "GET")
            return client().get(path, headers);
        if (method == "POST")
            return client().post(path, body, headers);
        return HttpResult{};
    }
};

std::string servicePublicKey(const TestClient& client) { return client.get("/v1/pubkey").json()["publicKey"]; }

TEST_F(BadInputTest, MalformedPublicAndSignInRequests)
{
    std::string unusedKey;
    // A well-formed envelope is the starting point of the broken ones, so that each of them fails
    // for a single reason.
    const Json goodEnvelope = crypto::seal(servicePublicKey(client()), R"({"email":"a@b.c","password":"x"})", &unusedKey);
    Json tamperedEnvelope = goodEnvelope;
    // The bit is flipped in the decoded bytes and then encoded again. Changing the base64 text
    // could make it invalid, and the request would be refused before decryption was tried.
    std::string enc = *crypto::unbase64(goodEnvelope["enc"]);
    enc.back() = char(enc.back() ^ 1);
    tamperedEnvelope["enc"] = crypto::base64(enc);
    Json extraMember = goodEnvelope;
    extraMember["email"] = "a@b.c";
    std::string sealedNotObject;
    // This envelope opens correctly; only the content inside, an array, is wrong.
    const Json sealedArray = crypto::seal(servicePublicKey(client()), "[1,2]", &sealedNotObject);

    struct Case {
        const char* name;
        std::string method;
        std::string path;
        std::string body;
        int status;
    };
    // The table goes from the outer form inwards: JSON, member types, envelope encoding, key
    // length, decryption, then content. The body of 64 * 1024 + 1 bytes is one byte over the
    // limit. The mission paths carry no session and still answer 404, so a bad number is turned
    // down as an unknown path before anyone asks who is calling.
    const Case cases[] = {
        {"not JSON", "POST", "/v1/auth/login", "email=a&password=b", 400},
        {"JSON array", "POST", "/v1/auth/login", "[]", 400},
        {"empty body", "POST", "/v1/auth/login", "", 400},
        {"wrong member types", "POST", "/v1/auth/login", R"({"email":5,"password":["x"]})", 400},
        {"invalid UTF-8", "POST", "/v1/auth/login", "{\"email\":\"\xC3\x28\",\"password\":\"x\"}", 400},
        {"nesting bomb", "POST", "/v1/auth/login", std::string(5000, '[') + std::string(5000, ']'), 400},
        {"epk not base64", "POST", "/v1/auth/login", R"({"epk":"!!!!","enc":"AAAA"})", 400},
        {"epk of 31 bytes", "POST", "/v1/auth/login", Json{{"epk", crypto::base64(std::string(31, 'k'))}, {"enc", goodEnvelope["enc"]}}.dump(), 400},
        {"enc not base64", "POST", "/v1/auth/login", Json{{"epk", goodEnvelope["epk"]}, {"enc", "%%%%"}}.dump(), 400},
        {"enc too short", "POST", "/v1/auth/login", Json{{"epk", goodEnvelope["epk"]}, {"enc", crypto::base64("short")}}.dump(), 400},
        {"tag fails", "POST", "/v1/auth/login", tamperedEnvelope.dump(), 400},
        {"envelope with more members", "POST", "/v1/auth/login", extraMember.dump(), 400},
        {"sealed array", "POST", "/v1/auth/login", sealedArray.dump(), 400},
        {"refresh token not text", "POST", "/v1/auth/refresh", R"({"refreshToken":7})", 400},
        {"logout without token", "POST", "/v1/auth/logout", "{}", 400},
        {"body over 64 KiB", "POST", "/v1/auth/login", std::string(64 * 1024 + 1, ' '), 413},
        {"diagnostics not an object", "POST", "/v1/diagnostics", "[1]", 400},
        {"diagnostics not JSON", "POST", "/v1/diagnostics", "kind=download", 400},
        {"unknown path", "GET", "/v1/nothing", "", 404},
        {"GET of a POST path", "GET", "/v1/auth/login", "", 404},
        {"POST of a GET path", "POST", "/v1/catalogue", "{}", 404},
        {"mission number not a number", "POST", "/v1/me/missions/abc/claim", "", 404},
        {"mission number too long", "POST", "/v1/me/missions/1234567890123/claim", "", 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResult answer = send(c.method, c.path, c.body);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        // Even an unknown path answers with a JSON object that has an "error" member.
        EXPECT_TRUE(answer.json().contains("error")) << answer.body;
    }
    // A malformed sign-in does not count as a failed one. The tables are counted before the
    // sign-in at the end, which may store rows of its own.
    EXPECT_EQ(rowsIn("sign_in_failures"), 0);
    EXPECT_EQ(rowsIn("diagnostics"), 0);
    EXPECT_EQ(rowsIn("refresh_tokens"), 0);
    EXPECT_EQ(client().get("/v1/catalogue").status, 200);
    EXPECT_EQ(signIn("player@example.com").accessToken.empty(), false);
}

TEST_F(BadInputTest, OtherMethodsAreRefused)
{
    for (const char* method : {"PUT", "DELETE", "PATCH", "OPTIONS"}) {
        SCOPED_TRACE(method);
        // send() handles only GET and POST, so the other methods need a plain HTTP client, with
        // the test's CA file for the certificate check.
        httplib::Client raw(endpoints.serviceBase);
        raw.set_ca_cert_path(endpoints.caFile.string());
        raw.enable_server_certificate_verification(true);
        httplib::Request request;
        request.method = method;
        request.path = "/v1/me/state";
        const auto result = raw.send(request);
        // False here means that no HTTP answer came, for example because the connection was
        // dropped, and that does not count as a refusal.
        ASSERT_TRUE(result);
        // Any 4xx will do; the exact status is left open.
        EXPECT_GE(result->status, 400);
        EXPECT_LT(result->status, 500);
    }
    EXPECT_EQ(client().get("/v1/stats").status, 200);
}

TEST_F(BadInputTest, MalformedSignedBodiesStoreNothing)
{
    const TestSession session = signIn("player@example.com");
    EXPECT_EQ(call(session, "POST", "/v1/me/diagnostics", "not json").status, 400);
    // A bare string is valid JSON, but a record has to be an object.
    EXPECT_EQ(call(session, "POST", "/v1/me/diagnostics", "\"text\"").status, 400);
    // 70 KiB of digits is over the 64 KiB limit, so the size is refused whatever the body holds.
    EXPECT_EQ(call(session, "POST", "/v1/me/diagnostics", "{\"kind\":" + std::string(70 * 1024, '1') + "}").status, 413);
    EXPECT_EQ(rowsIn("diagnostics"), 0);
    // The same session and path store a good record, which shows that the zero above comes from
    // the bodies and not from the call.
    EXPECT_EQ(call(session, "POST", "/v1/me/diagnostics", R"({"kind":"download"})").status, 200);
    EXPECT_EQ(rowsIn("diagnostics"), 1);
}

} // namespace
} // namespace cvn::test
