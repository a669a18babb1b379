#pragma once
// A download server for tests that misbehaves on request: an HTTPS server on
// 127.0.0.1 with its own certificate authority (cpp-httplib on its own threads,
// independent of the launcher's client). It serves files with single byte ranges
// (206 with Content-Range; 416 for a range that starts past the end; 200 without a
// Range header) and, per path, a fault for the next requests: an error status, a
// connection closed in the middle of the body, a range ignored, answers longer or
// shorter than asked or than announced, a stall, a trickle, a body metered out by
// the test, one corrupt byte. It counts requests, ranges asked, bytes sent and how
// many answers ran at once, for assertions.
//
//   FaultyFileServer server;
//   server.addFile("/g/1.0/files/big.bin", testContent(64 << 20));
//   server.setFault("/g/1.0/files/big.bin", Fault::closeMidBody(1 << 20).forRequests(1));
//   ... client with caFile = server.caFile(), url = server.url("/g/1.0/files/big.bin") ...

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cvn::test {

struct Fault {
    enum class Kind {
        None,
        Status,            // answers `status` with no body (404, 416, 500, ...)
        CloseMidBody,      // announces the whole answer, sends `at` bytes, closes
        IgnoreRange,       // answers 200 with the whole file whatever was asked
        MoreThanAnnounced, // announces the answer's length, sends `count` bytes more
        LongerThanAsked,   // a range answer `count` bytes longer than asked, announced so
        ShorterThanAsked,  // a range answer `count` bytes shorter than asked, announced so
        ShiftedRange,      // a range answer of the asked length `count` bytes further on, announced so
        StallBeforeHead,   // sends nothing until release()
        StallMidBody,      // sends the head and `at` bytes, the rest after release()
        Trickle,           // sends `count` bytes every `step` (real time)
        Metered,           // sends only the bytes granted by grant()
        CorruptByte,       // the file's byte at offset `at` arrives flipped
    };

    Kind kind = Kind::None;
    int status = 0;
    std::uint64_t at = 0;
    std::uint64_t count = 0;
    std::chrono::milliseconds step{0};
    int requests = -1; // how many requests meet it (then the path is served well); -1: all

    static Fault withStatus(int code) { return {Kind::Status, code}; }
    static Fault closeMidBody(std::uint64_t sentBytes) { return {Kind::CloseMidBody, 0, sentBytes}; }
    static Fault ignoreRange() { return {Kind::IgnoreRange}; }
    static Fault moreThanAnnounced(std::uint64_t extra) { return {Kind::MoreThanAnnounced, 0, 0, extra}; }
    static Fault longerThanAsked(std::uint64_t extra) { return {Kind::LongerThanAsked, 0, 0, extra}; }
    static Fault shorterThanAsked(std::uint64_t missing) { return {Kind::ShorterThanAsked, 0, 0, missing}; }
    static Fault shiftedRange(std::uint64_t by) { return {Kind::ShiftedRange, 0, 0, by}; }
    static Fault stallBeforeHead() { return {Kind::StallBeforeHead}; }
    static Fault stallMidBody(std::uint64_t sentBytes) { return {Kind::StallMidBody, 0, sentBytes}; }
    static Fault trickle(std::uint64_t bytes, std::chrono::milliseconds every) { return {Kind::Trickle, 0, 0, bytes, every}; }
    static Fault metered() { return {Kind::Metered}; }
    static Fault corruptByte(std::uint64_t offset) { return {Kind::CorruptByte, 0, offset}; }

    Fault forRequests(int count) const
    {
        Fault limited = *this;
        limited.requests = count;
        return limited;
    }
};

// Reproducible file content of the given size (not compressible, not repeating
// within a block).
std::string testContent(std::size_t size, std::uint32_t seed = 1);

class FaultyFileServer {
public:
    FaultyFileServer();
    // Lets every held answer go, then stops.
    ~FaultyFileServer();
    FaultyFileServer(const FaultyFileServer&) = delete;
    FaultyFileServer& operator=(const FaultyFileServer&) = delete;

    // "https://127.0.0.1:<port>" followed by path.
    std::string url(const std::string& path) const;
    const std::filesystem::path& caFile() const;

    // Serves content at path (GET); any other path is answered 404.
    void addFile(const std::string& path, std::string content);
    // Replaces the fault of path (Fault{} serves it well again).
    void setFault(const std::string& path, Fault fault);
    // Lets metered answers of path send bytes more bytes (shared by its answers).
    void grant(const std::string& path, std::uint64_t bytes);
    // Lets every stalled answer go on (and every later one).
    void release();

    std::size_t requestCount(const std::string& path) const;
    // The Range header of each request of path, in arrival order (none: no header).
    std::vector<std::optional<std::string>> rangesAsked(const std::string& path) const;
    // Body bytes written to the connections for path.
    std::uint64_t bytesServed(const std::string& path) const;
    // Answers being produced now, and the most there ever were at once.
    std::size_t activeAnswers() const;
    std::size_t mostAnswersAtOnce() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace cvn::test
