/*
 * Checks the search for the system UUID in raw SMBIOS tables. SmbiosTable builds them byte by
 * byte: a header of 8 bytes, then structures, each with a formatted area and a list of strings
 * closed by a double zero. smbiosSystemUuid has to walk from one structure to the next until it
 * meets type 1, and gives no value if the walk fails or ends first. The builder can also produce
 * short, cut or malformed tables for those cases.
 */
#include "platform/smbios.h"

#include <gtest/gtest.h>

namespace cvn::platform {
namespace {

// Builds raw tables as GetSystemFirmwareTable('RSMB') answers them.
class SmbiosTable {
public:
    // The length of 4 is given because the literal begins with a zero byte, at which a plain C
    // string would end. The last four header bytes stay zero however much is appended later.
    SmbiosTable() : m_bytes(std::string("\x00\x03\x04\x00", 4) + std::string(4, '\0')) {}

    // A structure: type, formatted length, handle, the rest of the formatted area,
    // then its strings and the closing double zero.
    SmbiosTable& structure(unsigned char type, std::string formatted, std::initializer_list<std::string> strings = {})
    {
        m_bytes += static_cast<char>(type);
        // The length byte includes the four bytes of type, length and handle, but not the strings.
        // It is a single byte, so the formatted part can have at most 251 bytes.
        m_bytes += static_cast<char>(formatted.size() + 4);
        m_bytes += std::string("\x34\x12", 2);
        m_bytes += formatted;
        for (const std::string& s : strings)
            m_bytes += s + '\0';
        // Without strings two zeros are still required, and this adds the first. With strings, the
        // last one's own terminator is the first: {"Vendor"} ends as "Vendor", zero, zero.
        if (strings.size() == 0)
            m_bytes += '\0';
        m_bytes += '\0';
        return *this;
    }
    SmbiosTable& raw(std::string bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    SmbiosTable& systemInformation(std::string uuid16, std::size_t formattedLength = 0x19)
    {
        // Four string numbers come before the UUID, so after the 4-byte structure header it
        // occupies offsets 8 to 23.
        std::string formatted = std::string("\x01\x02\x03\x04", 4) + uuid16 + std::string("\x06\x05\x06", 3);
        // Cuts the area to the requested length, header included, so formattedLength must be at
        // least 4. The default 0x19 keeps 21 bytes, one more than the UUID needs; 0x08 removes the
        // UUID entirely.
        formatted.resize(formattedLength - 4, '\0');
        return structure(1, formatted, {"Corvane", "Test Board", "1.0", "SN-1"});
    }
    SmbiosTable& end() { return structure(127, ""); }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// The explicit 16 is needed because the sixth byte is zero and would otherwise end the string
// early.
const std::string kUuidBytes("\x44\x45\x4c\x4c\x42\x00\x10\x35\x80\x52\xb4\xc0\x4f\x38\x4d\x32", 16);
constexpr const char* kUuidText = "4c4c4544-0042-3510-8052-b4c04f384d32";

TEST(Smbios, FindsTheSystemUuidAfterOtherStructures)
{
    // The chained calls return a reference to the temporary builder, so the result is copied into
    // a value before the temporary is destroyed. The two structures in front have and lack
    // strings, so the walk must skip both kinds of ending.
    const SmbiosTable table = SmbiosTable()
                                  .structure(0, std::string(0x14, '\x01'), {"Vendor Inc.", "2.7.1", "03/14/2024"})
                                  .structure(4, std::string(0x26, '\x02')) // no strings
                                  .systemInformation(kUuidBytes)
                                  .end();
    EXPECT_EQ(smbiosSystemUuid(table.bytes()), kUuidText);
}

TEST(Smbios, AnswersNoneForTablesWithoutAUsableSystemUuid)
{
    struct Case {
        std::string table;
        const char* why;
    };
    const std::string full = SmbiosTable().structure(0, std::string(0x14, '\x01'), {"Vendor"}).systemInformation(kUuidBytes).end().bytes();
    // Finds type 1 by its first four bytes: type, length 0x19 and the handle that structure
    // writes.
    const std::size_t type1 = full.find(std::string("\x01\x19\x34\x12", 4));
    ASSERT_NE(type1, std::string::npos);
    // With length 0x18 all 16 UUID bytes are present, yet no value is expected: the length must
    // exceed 24. The cut at type1 + 23 leaves 15 of the 16 bytes. In the last row the length byte
    // says 68, but 12 bytes of the structure remain.
    const Case cases[] = {
        {"", "empty buffer"},
        {std::string(7, '\0'), "shorter than the raw header"},
        {SmbiosTable().bytes(), "no structures"},
        {SmbiosTable().end().systemInformation(kUuidBytes).bytes(), "end of table comes first"},
        {SmbiosTable().systemInformation(kUuidBytes, 0x08).end().bytes(), "SMBIOS 2.0 type 1 has no UUID"},
        {SmbiosTable().systemInformation(kUuidBytes, 0x18).end().bytes(), "formatted length of exactly 24"},
        {SmbiosTable().raw(std::string("\x00\x03\x00\x00", 4)).systemInformation(kUuidBytes).bytes(),
         "formatted length below 4"},
        {full.substr(0, type1 + 23), "table cut inside the UUID"},
        {SmbiosTable().structure(2, std::string(8, 'x')).raw("strings that never end").bytes(),
         "strings without the closing double zero"},
        {SmbiosTable().structure(2, std::string(0x40, 'x')).bytes().substr(0, 20), "formatted area beyond the end"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(smbiosSystemUuid(c.table).has_value()) << c.why;
}

TEST(Smbios, ReadsAUuidThatEndsExactlyAtTheTableEnd)
{
    // The walk needs only the formatted bytes up to the UUID, not the strings after it.
    const std::string full = SmbiosTable().systemInformation(kUuidBytes).bytes();
    // 8 header bytes plus the 24 up to the end of the UUID. The length byte still says 25, so the
    // buffer may end before the formatted area does, provided the UUID is complete.
    EXPECT_EQ(smbiosSystemUuid(full.substr(0, 8 + 24)), kUuidText);
}

TEST(Smbios, FormatsTheFirstThreeGroupsLittleEndian)
{
    std::string uuid;
    for (int i = 0; i < 16; ++i)
        uuid += static_cast<char>(i);
    // Bytes 00 01 02 03 are printed as 03020100, and the next two pairs are swapped likewise. From
    // the fourth group on, the bytes keep their stored order.
    EXPECT_EQ(smbiosSystemUuid(SmbiosTable().systemInformation(uuid).end().bytes()),
              "03020100-0504-0706-0809-0a0b0c0d0e0f");
}

} // namespace
} // namespace cvn::platform
