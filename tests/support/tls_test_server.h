#pragma once
// An HTTPS server on 127.0.0.1 for tests, written independently of the launcher's
// client (cpp-httplib on its own threads). Each server makes its own certificate
// authority and a server certificate for 127.0.0.1 and "localhost"; a client trusts
// it only when given caFile(). Routes answer canned responses or run a handler;
// answers can be held back before the head or in the middle of the body until the
// test releases them. Every request is recorded.
//
//   TlsTestServer server;
//   server.route("GET", "/v1/stats", {200, {{"date", "Sun, 06 Nov 1994 08:49:37 GMT"}}, R"({"games":{}})"});
//   ... client with caFile = server.caFile(), base = server.baseUrl() ...

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cvn::test {

struct RecordedRequest {
    std::string method;
    std::string path;
    std::string body;
    // Sorted by name: the server library does not keep the order they came in.
    std::vector<std::pair<std::string, std::string>> headers;
    int remotePort = 0; // tells connections apart

    // The first header of that name (names compare without case).
    std::optional<std::string> header(std::string_view name) const;
};

struct CannedResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string contentType = "application/json";
    // Sent in chunked encoding exactly as given: the server library then leaves a
    // Range header of the request to the handler (partial answers, ignored ranges).
    bool chunked = false;
};

class TlsTestServer {
public:
    using Handler = std::function<CannedResponse(const RecordedRequest&)>;

    TlsTestServer();
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    // "https://127.0.0.1:<port>"
    std::string baseUrl() const;
    int port() const { return m_port; }
    // PEM file of the authority that signed the server certificate.
    const std::filesystem::path& caFile() const { return m_caFile; }

    // A later route for the same method and path replaces the earlier one; requests
    // without a route are answered 404.
    void route(const std::string& method, const std::string& path, CannedResponse response);
    void route(const std::string& method, const std::string& path, Handler handler);
    // Records the request, then sends nothing until release().
    void stallBeforeHead(const std::string& method, const std::string& path);
    // Sends the head and the first sentBytes of the body, the rest after release().
    void stallMidBody(const std::string& method, const std::string& path, CannedResponse response,
                      std::size_t sentBytes);
    // Lets every held answer (and every later one) go on.
    void release();

    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount(const std::string& path) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
    std::filesystem::path m_caFile;
    int m_port = 0;
};

} // namespace cvn::test
