// A downloader's answer head from any server: header lines, then the Content-Range
// check of a range request. Nothing crashes; a range that is accepted was parsed
// from the head and names exactly the bytes asked for.
#include "net/content_range.h"
#include "net/http_message.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first 16 bytes pick the requested range, the rest is the head, line by line.
    if (size < 16)
        return 0;
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::memcpy(&first, data, 8);
    std::memcpy(&last, data + 8, 8);
    first &= 0xffffffffff; // offsets up to 1 TiB
    last &= 0xffffffffff;
    std::string_view text(reinterpret_cast<const char*>(data + 16), size - 16);

    cvn::HttpHead head;
    head.status = 206;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
        text.remove_prefix(line.size());
        if (auto header = cvn::parseHeaderLine(line))
            head.headers.add(std::move(header->name), std::move(header->value));
    }
    if (const auto value = head.headers.value("content-range")) {
        if (const auto range = cvn::parseContentRange(*value)) {
            if (range->first < 0 || range->last < range->first
                || (range->completeLength && *range->completeLength <= range->last))
                std::abort();
        }
    }
    const std::optional<std::int64_t> wanted = last >= first ? std::optional(last) : std::nullopt;
    if (cvn::answersRange(head, first, wanted)) {
        const auto range = cvn::parseContentRange(*head.headers.value("content-range"));
        if (!range || range->first != first || (wanted && range->last != *wanted))
            std::abort();
    }
    return 0;
}
