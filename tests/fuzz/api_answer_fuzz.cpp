// The API families' reading of any answer body under any status never crashes and
// raises nothing but the errors they declare. The first byte picks the status.
#include "core/utf8.h"
#include "net/api_answers.h"
#include "net/api_errors.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr std::array<int, 7> kStatuses = {200, 401, 403, 409, 429, 500, 204};

// The bootstrap key and (as base64) the session key the seed corpus was sealed with:
// bytes 0x00 to 0x1f.
std::string fuzzKey()
{
    std::string key;
    for (int i = 0; i < 32; ++i)
        key += static_cast<char>(i);
    return key;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int status = kStatuses[data[0] % kStatuses.size()];
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    if (!cvn::isValidUtf8(body))
        return 0; // the client refuses such bodies before reading them
    static const std::string key = fuzzKey();
    for (const std::optional<std::string_view> bootstrapKey : {std::optional<std::string_view>(), std::optional<std::string_view>(key)}) {
        try {
            (void)cvn::readAuthAnswer(status, body, bootstrapKey);
        } catch (const cvn::AuthError&) {
        }
    }
    (void)cvn::readSignedAnswer("/v1/me/games/g/session", status, body, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");
    try {
        (void)cvn::readPublicKeyAnswer(status, body);
    } catch (const cvn::MalformedAnswerError&) {
    }
    return 0;
}
