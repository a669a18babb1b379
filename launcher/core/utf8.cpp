/*
 * Checks text in one pass, taking a whole sequence per step: the lead byte fixes the length and
 * the range of the second byte, and later bytes need only be continuation bytes.
 */
#include "core/utf8.h"

namespace cvn {

bool isValidUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int length;
        unsigned char min2 = 0x80, max2 = 0xBF; // allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                min2 = 0xA0; // overlong
            else if (lead == 0xED)
                max2 = 0x9F; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                min2 = 0x90; // overlong
            else if (lead == 0xF4)
                max2 = 0x8F; // above U+10FFFF
        } else {
            // Refuses stray continuation bytes (80 to BF), the leads C0 and C1, which could only
            // form overlong text, and F5 upwards.
            return false;
        }
        // Must come before the reads of p[1] and beyond.
        if (end - p < length)
            return false;
        if (p[1] < min2 || p[1] > max2)
            return false;
        for (int i = 2; i < length; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += length;
    }
    return true;
}

} // namespace cvn
