#pragma once
// What the downloader needs from the network: fetch an address, optionally a byte
// range of it, look at the status before the body, and take the body piece by piece.
// onData runs before the next piece is read, so a slow disk slows the network read
// instead of filling memory. When the run is paused or cancelled, the fetch ends
// quietly: with the status, as if the body had ended, or with status 0 when the
// answer had not arrived yet (onResponse is then not called).

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

namespace cvn {

// A request cut because it was much slower than the others: the downloader repeats
// it without counting it as a failure.
class SlowConnectionSignal : public std::runtime_error {
public:
    SlowConnectionSignal() : std::runtime_error("slower than the other connections") {}
};

class RangeFetcher {
public:
    // Answers true to read the body, false to refuse it (the fetch then answers the status).
    using OnResponse = std::function<bool(int status)>;
    // Takes one piece of the body; may raise (a write failure ends the fetch with it).
    using OnData = std::function<void(std::string_view piece)>;

    virtual ~RangeFetcher() = default;

    // range: a Range header value ("bytes=0-99"), or none for the whole body. Answers
    // the status; raises on a network error or time-out, or SlowConnectionSignal.
    virtual QCoro::Task<int> fetch(std::string url, std::optional<std::string> range, OnResponse onResponse,
                                   OnData onData) = 0;

    // Force-closes every connection (the end of a run, whatever its outcome).
    virtual void closeConnections() = 0;
};

} // namespace cvn
