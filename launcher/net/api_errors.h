#pragma once
// Errors the API families raise where the caller must tell kinds apart. Transport
// failures are HttpError (net/http_error.h); every other failure of a family is
// answered as none.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace cvn {

// A signed account request whose access token the service refused (renew it).
class UnauthorizedError : public std::runtime_error {
public:
    UnauthorizedError() : std::runtime_error("the access token was refused") {}
};

// The service refused a sign-in request: bad credentials or unverified e-mail (401),
// a banned account (403), or too many attempts (429).
class AuthError : public std::runtime_error {
public:
    AuthError() : std::runtime_error("sign-in refused") {}

    bool banned = false;
    bool emailUnverified = false;
    std::optional<std::int64_t> retryAfterSeconds;
    std::optional<std::string> reason; // why the account is banned
    std::optional<std::string> until;  // when the ban ends, as the service wrote it
};

// The public read answered with a status other than 200.
class HttpStatusError : public std::runtime_error {
public:
    HttpStatusError(int status, std::string address)
        : std::runtime_error("status " + std::to_string(status)), m_status(status), m_address(std::move(address))
    {
    }
    int status() const { return m_status; }
    const std::string& address() const { return m_address; }

private:
    int m_status;
    std::string m_address;
};

// An answer that arrived but cannot be read (not UTF-8, not the expected JSON).
class MalformedAnswerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace cvn
