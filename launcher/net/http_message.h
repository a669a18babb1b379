#pragma once
// The parts of an HTTP exchange the launcher looks at: header lists that keep their
// order (requests are sent with their headers in the order given) and the head of
// an answer. Qt-free so that the header-line parser can be fuzzed.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cvn {

struct HttpHeader {
    std::string name;
    std::string value;
    bool operator==(const HttpHeader&) const = default;
};

class HttpHeaders {
public:
    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<HttpHeader> headers) : m_entries(headers) {}

    void add(std::string name, std::string value);
    // The value of the first header with this name (names compare without case).
    std::optional<std::string_view> value(std::string_view name) const;
    bool contains(std::string_view name) const { return value(name).has_value(); }

    const std::vector<HttpHeader>& entries() const { return m_entries; }
    bool operator==(const HttpHeaders&) const = default;

private:
    std::vector<HttpHeader> m_entries;
};

// Status line and headers of the final answer (informational answers are skipped).
struct HttpHead {
    int status = 0;
    HttpHeaders headers;
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    std::string body;
};

// One received header line ("Name: value", with or without the line end). Answers
// none for a status line, the blank line, a continuation line or anything whose
// name is not an HTTP token. Leading and trailing blanks of the value are dropped.
std::optional<HttpHeader> parseHeaderLine(std::string_view line);

// Case-insensitive ASCII comparison (header names).
bool equalsIgnoringCase(std::string_view a, std::string_view b);

} // namespace cvn
