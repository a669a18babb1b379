#pragma once
// SHA-256 over data that arrives in pieces (a download hashed as it is written).
// A stream can be moved, so that a worker can finish what the transfer thread began;
// a moved-from stream may only be assigned to or destroyed.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace cvn {

class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;
    Sha256Stream(Sha256Stream&& other) noexcept;
    Sha256Stream& operator=(Sha256Stream&& other) noexcept;

    void add(std::string_view bytes);
    // 64 lower-case hexadecimal digits of everything added; ends the stream.
    std::string finishHex();

private:
    evp_md_ctx_st* m_context;
};

// The SHA-256 (lower-case hexadecimal) of a whole file, read in pieces; none when
// it cannot be read, or when stopped (asked before each piece) answered true.
std::optional<std::string> sha256HexOfFile(const std::string& utf8Path, const std::function<bool()>& stopped = {});

} // namespace cvn
