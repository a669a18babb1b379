// Opening sealed answers never crashes on any "enc" text or key text; whatever opens
// is valid UTF-8.
#include "core/utf8.h"
#include "net/base64.h"
#include "net/sealed_channel.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The key the seed corpus was sealed with: bytes 0x00 to 0x1f.
std::string fuzzKey()
{
    std::string key;
    for (int i = 0; i < 32; ++i)
        key += static_cast<char>(i);
    return key;
}

void check(const std::optional<std::string>& plain)
{
    if (plain && !cvn::isValidUtf8(*plain))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string key = fuzzKey();
    static const std::string keyBase64 = cvn::base64Encode(key);
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // As the text of an answer's "enc" member, and as the raw bytes behind one.
    check(cvn::unseal(key, input));
    check(cvn::unseal(key, cvn::base64Encode(input)));
    check(cvn::unsealWithEncryptionKey(keyBase64, input));

    // A key text of the service's choosing in front of the "enc" text.
    const std::size_t split = input.find('|');
    if (split != std::string_view::npos)
        check(cvn::unsealWithEncryptionKey(input.substr(0, split), input.substr(split + 1)));
    return 0;
}
