#include "Runtime/Misc/UTF8.h"

namespace
{
// Bytes a sequence takes by its lead byte's bit pattern; 0 for the leads of five and six
// bytes. A continuation byte as lead counts as one byte, so that it fails as ill-formed.
int SequenceLength(uint8_t lead)
{
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    return 0;
}

// Leads that can never start a well-formed sequence: continuation bytes, the overlong leads
// 0xC0 and 0xC1, and 0xF5 up (past U+10FFFF). They fail only once their sequence is there.
bool LeadAllowed(uint8_t lead)
{
    return lead < 0x80 || (lead >= 0xC2 && lead <= 0xF4);
}

// The allowed range of the byte after the lead: narrower for the leads that
// would otherwise admit overlong forms, surrogates or values past U+10FFFF.
bool SecondByteAllowed(uint8_t lead, uint8_t second)
{
    switch (lead)
    {
        case 0xE0: return second >= 0xA0 && second <= 0xBF;
        case 0xED: return second >= 0x80 && second <= 0x9F;
        case 0xF0: return second >= 0x90 && second <= 0xBF;
        case 0xF4: return second >= 0x80 && second <= 0x8F;
        default: return second >= 0x80 && second <= 0xBF;
    }
}

bool IsContinuation(uint8_t byte)
{
    return byte >= 0x80 && byte <= 0xBF;
}

uint32_t DecodeSequence(const uint8_t* bytes, int length)
{
    static const uint8_t kLeadMask[5] = { 0, 0x7F, 0x1F, 0x0F, 0x07 };
    uint32_t codePoint = bytes[0] & kLeadMask[length];
    for (int i = 1; i < length; ++i)
        codePoint = (codePoint << 6) | (bytes[i] & 0x3F);
    return codePoint;
}
}

bool UTF8ToUTF16(const char* utf8, size_t length, dynamic_array<uint16_t>& utf16)
{
    // No UTF-8 input needs more UTF-16 units than it has bytes.
    utf16.resize_uninitialized(length);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(utf8);
    size_t in = 0;
    size_t out = 0;
    while (in < length)
    {
        int sequence = SequenceLength(bytes[in]);
        if (sequence == 0)
        {
            utf16.resize_uninitialized(0);
            return false;
        }
        if (in + sequence > length)
            break;
        bool wellFormed = LeadAllowed(bytes[in]) && (sequence == 1 || SecondByteAllowed(bytes[in], bytes[in + 1]));
        for (int i = 2; wellFormed && i < sequence; ++i)
            wellFormed = IsContinuation(bytes[in + i]);
        if (!wellFormed)
        {
            utf16.resize_uninitialized(0);
            return false;
        }
        uint32_t codePoint = DecodeSequence(bytes + in, sequence);
        in += sequence;
        if (codePoint < 0x10000)
        {
            bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
            utf16[out++] = surrogate ? 0xFFFD : static_cast<uint16_t>(codePoint);
        }
        else if (codePoint <= 0x10FFFF)
        {
            codePoint -= 0x10000;
            utf16[out++] = static_cast<uint16_t>(0xD800 + (codePoint >> 10));
            utf16[out++] = static_cast<uint16_t>(0xDC00 + (codePoint & 0x3FF));
        }
        else
        {
            utf16[out++] = 0xFFFD;
        }
    }
    utf16.resize_uninitialized(out);
    return true;
}

bool UTF8ToUTF16(const std::string& utf8, dynamic_array<uint16_t>& utf16)
{
    return UTF8ToUTF16(utf8.data(), utf8.size(), utf16);
}
