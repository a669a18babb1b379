// Load on cvn-service: clients threads, each on one kept-alive TLS connection, send one
// kind of request for a number of seconds; prints "<requests per second> <p99 ms>
// <failed>". Kinds: catalogue (GET /v1/catalogue), manifest (signed GET of a game's
// manifest), session (signed session request of a game without a capacity), queue
// (signed queue poll of a game with capacity 0, every client waiting in its line),
// static (GET of --path, a plain file). Signed kinds sign in one account per client:
// EMAIL_PREFIX<n>@example.com, n from 0, with --password.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "test_client.h"

namespace {

using Clock = std::chrono::steady_clock;
using cvn::test::Json;
using cvn::test::TestSession;
namespace crypto = cvn::test::crypto;

struct Options {
    std::string base, caFile, kind, path = "/v1/catalogue", game = "emberfall", emailPrefix = "bench",
                                    password = "bench-password-1";
    int clients = 64;
    double seconds = 5;
};

std::string argument(int& i, int argc, char** argv)
{
    if (i + 1 >= argc) {
        std::fprintf(stderr, "service_load_bench: %s needs a value\n", argv[i]);
        std::exit(2);
    }
    return argv[++i];
}

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--base") o.base = argument(i, argc, argv);
        else if (name == "--ca") o.caFile = argument(i, argc, argv);
        else if (name == "--kind") o.kind = argument(i, argc, argv);
        else if (name == "--path") o.path = argument(i, argc, argv);
        else if (name == "--game") o.game = argument(i, argc, argv);
        else if (name == "--email-prefix") o.emailPrefix = argument(i, argc, argv);
        else if (name == "--password") o.password = argument(i, argc, argv);
        else if (name == "--clients") o.clients = std::stoi(argument(i, argc, argv));
        else if (name == "--seconds") o.seconds = std::stod(argument(i, argc, argv));
        else {
            std::fprintf(stderr, "service_load_bench: unknown option %s\n", name.c_str());
            std::exit(2);
        }
    }
    return o;
}

// The request one client sends over and over.
struct Call {
    std::string method, path, body;
    const TestSession* session = nullptr;
};

httplib::Headers headersFor(const Call& call)
{
    if (!call.session)
        return {};
    const std::string timestamp = std::to_string(std::time(nullptr));
    const std::string nonce = crypto::randomHex(16);
    const std::string canonical =
        call.method + "\n" + call.path + "\n" + timestamp + "\n" + nonce + "\n" + crypto::sha256Hex(call.body);
    return {{"Authorization", "Bearer " + call.session->accessToken},
            {"X-Timestamp", timestamp},
            {"X-Nonce", nonce},
            {"X-Signature", crypto::base64UrlNoPad(crypto::hmacSha256(call.session->signingKey, canonical))},
            {"X-Device-Fp", call.session->device}};
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = parse(argc, argv);
    const bool signedKind = o.kind == "manifest" || o.kind == "session" || o.kind == "queue";
    std::vector<TestSession> sessions(std::size_t(o.clients));
    if (signedKind) {
        const cvn::test::TestClient setup(o.base, o.caFile);
        for (int i = 0; i < o.clients; ++i) {
            const std::string email = o.emailPrefix + std::to_string(i) + "@example.com";
            const auto answer = setup.auth("/v1/auth/login", Json{{"email", email}, {"password", o.password}}, true,
                                           "bench-device-" + std::to_string(i));
            if (answer.status != 200) {
                std::fprintf(stderr, "service_load_bench: sign-in of %s: %d %s\n", email.c_str(), answer.status,
                             answer.body.c_str());
                return 1;
            }
            const Json session = answer.json();
            sessions[std::size_t(i)] = TestSession{session["accessToken"], session["signingKey"], "", "",
                                                   "bench-device-" + std::to_string(i)};
        }
    }
    std::string buildId;
    if (o.kind == "session" || o.kind == "queue") {
        httplib::Client client(o.base);
        client.set_ca_cert_path(o.caFile);
        const auto catalogue = client.Get("/v1/catalogue");
        for (const Json& game : Json::parse(catalogue ? catalogue->body : "[]", nullptr, false))
            if (game.is_object() && game.value("id", "") == o.game && game.contains("buildId") && game["buildId"].is_string())
                buildId = game["buildId"];
    }
    const std::string gamePath = "/v1/me/games/" + o.game;
    const std::string sessionBody = Json{{"buildId", buildId}, {"queue", 1}}.dump();

    std::atomic<bool> stop{false};
    std::atomic<long> failed{0};
    std::vector<std::vector<double>> latencies(std::size_t(o.clients));
    std::vector<std::thread> threads;
    for (int i = 0; i < o.clients; ++i) {
        threads.emplace_back([&, i] {
            httplib::Client client(o.base);
            client.set_ca_cert_path(o.caFile);
            client.enable_server_certificate_verification(true);
            client.set_keep_alive(true);
            // A POST goes out as its head and then its body: without this the body waits
            // for the acknowledgement of the head, which the receiver delays by up to 40 ms.
            client.set_tcp_nodelay(true);
            client.set_read_timeout(30);
            Call call{"GET", o.path, "", nullptr};
            if (o.kind == "manifest")
                call = Call{"GET", gamePath + "/manifest", "", &sessions[std::size_t(i)]};
            else if (o.kind == "session" || o.kind == "queue")
                call = Call{"POST", gamePath + "/session", sessionBody, &sessions[std::size_t(i)]};
            if (o.kind == "queue") {
                // Joins the line once; then only polls.
                client.Post(call.path, headersFor(call), call.body, "application/json");
                call = Call{"POST", gamePath + "/queue", "", &sessions[std::size_t(i)]};
            }
            auto& mine = latencies[std::size_t(i)];
            while (!stop) {
                const auto start = Clock::now();
                const auto result = call.method == "GET"
                    ? client.Get(call.path, headersFor(call))
                    : client.Post(call.path, headersFor(call), call.body, "application/json");
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                if (!result || result->status != 200)
                    ++failed;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    std::vector<double> all;
    for (const auto& mine : latencies)
        all.insert(all.end(), mine.begin(), mine.end());
    std::sort(all.begin(), all.end());
    const double p99 = all.empty() ? 0 : all[std::min(all.size() - 1, std::size_t(double(all.size()) * 0.99))];
    std::printf("%.0f %.1f %ld\n", double(all.size()) / o.seconds, p99, failed.load());
    return 0;
}
