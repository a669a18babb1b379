#pragma once
// The one error type of the HTTP client. Callers tell kinds apart (a time-out is
// "the connection stalled" for the self-updater, an abort is the caller's own
// doing); the message never carries a header or a body.

#include <stdexcept>
#include <string>

namespace cvn {

enum class HttpErrorKind {
    Network,     // resolution, connection, protocol or I/O failure; a closed client
    TimedOut,    // a connect, open, head or body limit passed
    Certificate, // the server's certificate was not trusted or did not match
    Aborted,     // the caller ended the request
};

class HttpError : public std::runtime_error {
public:
    HttpError(HttpErrorKind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) {}
    HttpErrorKind kind() const { return m_kind; }

private:
    HttpErrorKind m_kind;
};

} // namespace cvn
