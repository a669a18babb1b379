/*
 * Serves in-memory files over HTTPS on a loopback port and misbehaves on request, so that a
 * download client's handling of bad answers can be tested. Each request takes a snapshot of its
 * file's content and fault under the mutex, settles status and range, then streams the body from a
 * content provider that applies the rest of the fault. Tests steer stalled and metered answers
 * from their own thread through the same mutex and a condition variable. Shutdown must wake those
 * waiting answers before it joins the server thread.
 */
#include "support/faulty_file_server.h"

#include "support/test_certificates.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <httplib.h>

namespace cvn::test {
namespace {

// Largest single write, in bytes. Stopping is checked between pieces, so this also bounds how much
// an unthrottled answer sends after a stop.
constexpr std::size_t kPiece = 64 * 1024;

struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0; // inclusive
};

// Accepts only a complete run of decimal digits: empty text, a sign, trailing characters as in
// "12a" and values beyond 64 bits all give none.
std::optional<std::uint64_t> number(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// One "bytes=first-last", "bytes=first-" or "bytes=-suffix" range within size;
// none when it cannot be satisfied (or is not one plain range).
std::optional<ByteRange> satisfiableRange(std::string_view header, std::uint64_t size)
{
    constexpr std::string_view prefix = "bytes=";
    // An empty file has no satisfiable range, and refusing it here keeps size - 1 below from
    // wrapping.
    if (!header.starts_with(prefix) || size == 0)
        return std::nullopt;
    header.remove_prefix(prefix.size());
    const std::size_t dash = header.find('-');
    if (dash == std::string_view::npos || header.find(',') != std::string_view::npos)
        return std::nullopt;
    const std::string_view from = header.substr(0, dash);
    const std::string_view to = header.substr(dash + 1);
    if (from.empty()) {
        const std::optional<std::uint64_t> suffix = number(to);
        if (!suffix || *suffix == 0)
            return std::nullopt;
        // A suffix longer than the file means the whole file. With size 100, "bytes=-30" gives 70
        // to 99 and "bytes=-500" gives 0 to 99.
        return ByteRange{size - std::min(*suffix, size), size - 1};
    }
    const std::optional<std::uint64_t> first = number(from);
    const std::optional<std::uint64_t> last = to.empty() ? std::optional<std::uint64_t>(size - 1) : number(to);
    if (!first || !last || *first > *last || *first >= size)
        return std::nullopt;
    // A last byte past the end is clamped: "bytes=90-200" of 100 bytes gives 90 to 99. A first
    // byte past the end was refused above.
    return ByteRange{*first, std::min(*last, size - 1)};
}

} // namespace

// The same size and seed give the same bytes on a given machine, so a test can rebuild the
// expected content instead of keeping it.
std::string testContent(std::size_t size, std::uint32_t seed)
{
    std::string content(size, '\0');
    // The + 1 keeps seed 0 from producing a zero state, which the shifts and xors could never
    // leave.
    std::uint64_t x = 0x9E3779B97F4A7C15ull * (seed + 1);
    for (std::size_t i = 0; i < size; i += sizeof x) {
        // xorshift64*: cheap, and no two stretches alike.
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        const std::uint64_t word = x * 0x2545F4914F6CDD1Dull;
        // The last word may be cut: for size 20 the copies are 8, 8 and 4 bytes.
        std::memcpy(content.data() + i, &word, std::min(sizeof word, size - i));
    }
    return content;
}

struct FaultyFileServer::State {
    struct Served {
        // Shared and immutable, so an answer under way keeps its bytes when addFile replaces the
        // content.
        std::shared_ptr<const std::string> content = std::make_shared<const std::string>();
        Fault fault;
        std::size_t requests = 0;
        // One entry per request for this file, in order of arrival; none marks a request without a
        // Range header.
        std::vector<std::optional<std::string>> ranges;
        std::uint64_t bytesServed = 0;
        // Bytes a metered answer may still send. Grants add up and can be made before the request
        // comes.
        std::uint64_t granted = 0;
    };

    TestCertificates certificates;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;

    // Guards the members below, which server threads and the test's thread both use. It is not
    // held while writing to a client.
    mutable std::mutex mutex;
    std::condition_variable changed;
    // Stays true once set, so after a release later stalls pass straight through.
    bool released = false;
    bool stopping = false;
    std::map<std::string, Served> files;
    // Answers between begin() and end(). Each path that calls begin() must call end() once, or the
    // count drifts.
    std::size_t active = 0;
    std::size_t mostActive = 0;

    void begin()
    {
        std::lock_guard lock(mutex);
        mostActive = std::max(mostActive, ++active);
    }

    void end()
    {
        std::lock_guard lock(mutex);
        --active;
    }

    // Waits until stalled answers may go on; false when the server stops.
    bool waitForRelease()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return released || stopping; });
        return !stopping;
    }

    // Waits for granted bytes of path; answers how many may go now (0: stopping).
    std::uint64_t takeGrant(const std::string& path, std::uint64_t wanted)
    {
        std::unique_lock lock(mutex);
        // Entries are never erased and map nodes do not move, so this reference stays good while
        // the wait gives up the lock.
        Served& served = files.at(path);
        changed.wait(lock, [&] { return served.granted > 0 || stopping; });
        if (stopping)
            return 0;
        // A grant of 100000 with 65536 wanted lets 65536 go and leaves 34464 for the next piece.
        const std::uint64_t allowed = std::min(served.granted, wanted);
        served.granted -= allowed;
        return allowed;
    }

    bool stopped() const
    {
        std::lock_guard lock(mutex);
        return stopping;
    }

    bool send(httplib::DataSink& sink, const std::string& path, const char* data, std::size_t length)
    {
        // Written without the lock, so a slow client does not hold up other answers. Bytes are
        // counted only after the write succeeds.
        if (!sink.write(data, length))
            return false;
        std::lock_guard lock(mutex);
        files.at(path).bytesServed += length;
        return true;
    }

    void serve(const httplib::Request& request, httplib::Response& response)
    {
        // Ranges are this server's business: the library must not cut the answer.
        const_cast<httplib::Request&>(request).ranges.clear();
        std::optional<std::string> range;
        if (request.has_header("Range"))
            range = request.get_header_value("Range");

        Fault fault;
        std::shared_ptr<const std::string> content;
        {
            std::lock_guard lock(mutex);
            const auto found = files.find(request.path);
            // An unknown path is answered before begin() and leaves no trace in the counts.
            if (found == files.end()) {
                response.status = 404;
                return;
            }
            Served& served = found->second;
            ++served.requests;
            served.ranges.push_back(range);
            // The fault is copied before the countdown, so the request that uses it up still
            // suffers it. With requests at 2, two requests are hit and the third is normal;
            // starting at 0, the fault stays until replaced.
            fault = served.fault;
            if (served.fault.requests > 0 && --served.fault.requests == 0)
                served.fault = Fault{};
            content = served.content;
        }
        using Kind = Fault::Kind;
        // Taken before any padding, so the announced lengths keep describing the real file.
        const std::uint64_t size = content->size();
        if (fault.kind == Kind::CorruptByte && fault.at < size) {
            // The change is made in a copy because the stored content is shared. XOR with a
            // nonzero value always alters the byte. The position counts from the file's start, so
            // a range that misses it arrives intact.
            auto corrupted = std::make_shared<std::string>(*content);
            (*corrupted)[fault.at] = static_cast<char>((*corrupted)[fault.at] ^ 0x5A);
            content = std::move(corrupted);
        }
        if (fault.kind == Kind::MoreThanAnnounced) {
            // The surplus may run past the file's end.
            auto padded = std::make_shared<std::string>(*content);
            padded->append(fault.count, 'X');
            content = std::move(padded);
        }

        // Counted before the stall, so answers held back here show as active.
        begin();
        if (fault.kind == Kind::StallBeforeHead && !waitForRelease()) {
            end();
            response.status = 503;
            return;
        }
        if (fault.kind == Kind::Status) {
            end();
            response.status = fault.status;
            return;
        }

        std::uint64_t first = 0;
        std::uint64_t length = size;
        if (range && fault.kind != Kind::IgnoreRange) {
            const std::optional<ByteRange> asked = satisfiableRange(*range, size);
            if (!asked) {
                end();
                response.status = 416;
                // A 416 answer carries the file's size in this form, from which a client can
                // correct its range.
                response.set_header("Content-Range", "bytes */" + std::to_string(size));
                return;
            }
            first = asked->first;
            length = asked->last + 1 - asked->first;
            // For bytes 10 to 19 of 100 and a count of 5, this sends 10 to 24. A range that
            // already reaches the end cannot grow.
            if (fault.kind == Kind::LongerThanAsked)
                length = std::min(length + fault.count, size - first);
            if (fault.kind == Kind::ShorterThanAsked)
                length -= std::min(length, fault.count);
            // With the same request and count, 15 to 24 is sent. Near the end the shift stops at
            // the last byte and the length shrinks to fit.
            if (fault.kind == Kind::ShiftedRange) {
                first = std::min(first + fault.count, size - 1);
                length = std::min(length, size - first);
            }
            response.status = 206;
            // Names the range really sent, not the one asked for, so a client can detect the
            // deviation by comparing them.
            response.set_header("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                     std::to_string(first + length - 1) + "/" + std::to_string(size));
        } else {
            response.status = 200;
        }
        response.set_header("Accept-Ranges", "bytes");

        std::uint64_t toSend = length;
        // Here the position counts from the start of this answer's body, not of the file. At or
        // beyond the length, the body goes out whole.
        if (fault.kind == Kind::CloseMidBody || fault.kind == Kind::StallMidBody)
            toSend = std::min(fault.at, length);
        if (fault.kind == Kind::MoreThanAnnounced)
            toSend = length + fault.count;
        // No provider is set for an empty body, so its closing callback cannot balance begin();
        // that is done here.
        if (length == 0) {
            end();
            return;
        }
        // The provider runs after this function has returned, so it captures its own copies of the
        // path and fault and a share of the content.
        const std::string path = request.path;
        response.set_content_provider(
            length, "application/octet-stream",
            [this, path, fault, content, first, length, toSend](
                std::size_t, std::size_t, httplib::DataSink& sink) {
                const char* body = content->data() + first;
                // The provider ignores the offsets it is given and sends the whole body in one
                // call, keeping its own position.
                std::uint64_t sent = 0;
                while (sent < toSend && !stopped()) {
                    std::uint64_t piece = std::min<std::uint64_t>(kPiece, toSend - sent);
                    if (fault.kind == Kind::Trickle) {
                        // At least one byte per piece, since a piece of 0 is read below as a stop.
                        // The pause comes between pieces, not before the first.
                        piece = std::min(piece, std::max<std::uint64_t>(fault.count, 1));
                        if (sent > 0)
                            std::this_thread::sleep_for(fault.step);
                    }
                    if (fault.kind == Kind::Metered)
                        piece = takeGrant(path, piece);
                    if (piece == 0 || !send(sink, path, body + sent, piece))
                        return false;
                    sent += piece;
                }
                // After release the rest goes out in one write, which completes the announced
                // length.
                if (fault.kind == Kind::StallMidBody && sent < length) {
                    if (!waitForRelease())
                        return false;
                    return send(sink, path, body + sent, length - sent);
                }
                // Closing the connection short of the announced length.
                return sent >= length;
            },
            [this](bool) { end(); });
    }
};

FaultyFileServer::FaultyFileServer() : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.server = std::make_unique<httplib::SSLServer>(s.certificates.serverCertificate(), s.certificates.serverKey());
    if (!s.server->is_valid())
        throw std::runtime_error("faulty file server: set-up");
    // Enough threads for every connection a download client may hold open.
    s.server->new_task_queue = [] { return new httplib::ThreadPool(32); };
    s.server->set_keep_alive_timeout(1);
    s.server->set_tcp_nodelay(true);
    s.server->Get(".*", [&s](const httplib::Request& request, httplib::Response& response) { s.serve(request, response); });
    // Binding happens here, before the thread starts, so the port is known when the constructor
    // returns.
    s.port = s.server->bind_to_any_port("127.0.0.1");
    if (s.port <= 0)
        throw std::runtime_error("faulty file server: binding a loopback port");
    s.thread = std::thread([&s] { s.server->listen_after_bind(); });
}

FaultyFileServer::~FaultyFileServer()
{
    {
        std::lock_guard lock(m_state->mutex);
        // Set under the lock so that no waiter can miss it between testing its condition and going
        // to sleep. Joining first would hang on an answer still stalled.
        m_state->stopping = true;
    }
    m_state->changed.notify_all();
    m_state->server->stop();
    m_state->thread.join();
}

std::string FaultyFileServer::url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_state->port) + path;
}

const std::filesystem::path& FaultyFileServer::caFile() const { return m_state->certificates.caFile(); }

void FaultyFileServer::addFile(const std::string& path, std::string content)
{
    std::lock_guard lock(m_state->mutex);
    // Adding a path again replaces only its content; its fault, counts and grants remain.
    m_state->files[path].content = std::make_shared<const std::string>(std::move(content));
}

void FaultyFileServer::setFault(const std::string& path, Fault fault)
{
    std::lock_guard lock(m_state->mutex);
    // The path must have been added before: at() throws for an unknown one, as it does in grant,
    // while the counting queries answer zero or empty.
    m_state->files.at(path).fault = fault;
}

void FaultyFileServer::grant(const std::string& path, std::uint64_t bytes)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->files.at(path).granted += bytes;
    }
    m_state->changed.notify_all();
}

void FaultyFileServer::release()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->released = true;
    }
    m_state->changed.notify_all();
}

std::size_t FaultyFileServer::requestCount(const std::string& path) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->files.find(path);
    return found == m_state->files.end() ? 0 : found->second.requests;
}

std::vector<std::optional<std::string>> FaultyFileServer::rangesAsked(const std::string& path) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->files.find(path);
    return found == m_state->files.end() ? std::vector<std::optional<std::string>>{} : found->second.ranges;
}

std::uint64_t FaultyFileServer::bytesServed(const std::string& path) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->files.find(path);
    return found == m_state->files.end() ? 0 : found->second.bytesServed;
}

std::size_t FaultyFileServer::activeAnswers() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->active;
}

std::size_t FaultyFileServer::mostAnswersAtOnce() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->mostActive;
}

} // namespace cvn::test
