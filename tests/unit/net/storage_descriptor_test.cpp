/*
 * Builds storage descriptors in memory and checks which serial storageDescriptorSerial reads from
 * each. descriptor() zero-fills a buffer and writes the offset and the text into it; the table
 * then pairs each buffer with the serial expected, or with none.
 */
#include "platform/storage_descriptor.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace cvn::platform {
namespace {

// A 4096-byte output buffer as IOCTL_STORAGE_QUERY_PROPERTY fills it: the descriptor
// header, then the vendor, product and serial texts at the offsets it names.
std::string descriptor(std::uint32_t serialOffset, std::string_view serial, std::size_t size = 4096)
{
    std::string buffer(size, '\0');
    // The offset goes in at byte 24, lowest byte first: 4090 is 0x0FFA, stored as FA 0F 00 00.
    for (std::size_t i = 0; i < 4; ++i)
        buffer[24 + i] = static_cast<char>(serialOffset >> (8 * i) & 0xFF);
    buffer.replace(40, 8, "VENDOR\0\0", 8);
    // Only an offset inside the buffer gets text, cut to the room left: at 4090 of 4096 just six
    // of ten characters fit, hence "ABCDEF".
    if (serialOffset != 0 && serialOffset < size)
        buffer.replace(serialOffset, std::min(serial.size(), size - serialOffset), serial.substr(0, size - serialOffset));
    return buffer;
}

TEST(StorageDescriptor, ReadsTheSerialAtItsOffset)
{
    struct Case {
        std::string buffer;
        std::optional<std::string> serial;
        const char* why;
    };
    // Cutting a buffer to 27 bytes leaves the field at 24 to 27 one byte short.
    const Case cases[] = {
        {descriptor(64, "S3Z9NB0K123456X"), "S3Z9NB0K123456X", "plain"},
        {descriptor(64, "     WD-WCC4N7XKJ2Z1\t"), "WD-WCC4N7XKJ2Z1", "padded with white space"},
        {descriptor(64, "AB\xC3" "CD"), "AB\xEF\xBF\xBD" "CD", "byte above 127"},
        {descriptor(4090, "ABCDEFGHIJ"), "ABCDEF", "runs to the end of the buffer"},
        {descriptor(0, "S3Z9NB0K"), std::nullopt, "no serial offset"},
        {descriptor(4096, "S3Z9NB0K"), std::nullopt, "offset at the end of the buffer"},
        {descriptor(0xFFFFFFFF, "S3Z9NB0K"), std::nullopt, "offset far outside"},
        {descriptor(64, "    "), std::nullopt, "only white space"},
        {descriptor(64, ""), std::nullopt, "empty text"},
        {descriptor(64, "S3Z9NB0K").substr(0, 27), std::nullopt, "buffer shorter than the header field"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(storageDescriptorSerial(c.buffer), c.serial) << c.why;
}

} // namespace
} // namespace cvn::platform
