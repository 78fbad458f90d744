// libFuzzer entry: arbitrary bytes as a UTF-8 string. A conversion that succeeds must give back,
// encoded again, exactly the bytes before the sequence the input ended in; one that fails must
// leave the array empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Runtime/Misc/UTF8.h"

namespace
{
void AppendUTF8(uint32_t codePoint, std::string& out)
{
    if (codePoint < 0x80)
        out += char(codePoint);
    else if (codePoint < 0x800)
    {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    }
    else if (codePoint < 0x10000)
    {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
    else
    {
        out += char(0xF0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3F));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

// The UTF-8 form of well-formed UTF-16 (aborts on a lone surrogate, which no success may give).
std::string EncodeAgain(const dynamic_array<uint16_t>& units)
{
    std::string out;
    for (size_t i = 0; i < units.size(); i++)
    {
        uint32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            AppendUTF8(0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00), out);
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDFFF)
            std::abort();
        AppendUTF8(unit, out);
    }
    return out;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    dynamic_array<uint16_t> units;
    units.push_back(0x1234);
    if (!UTF8ToUTF16(text, size, units))
    {
        if (!units.empty())
            std::abort();
        return 0;
    }
    if (units.size() > size)
        std::abort();
    std::string again = EncodeAgain(units);
    // Only a sequence cut short by the end may be left out, and it has at most three bytes.
    if (again.size() > size || size - again.size() > 3 || again.compare(0, again.size(), text, again.size()) != 0)
        std::abort();
    return 0;
}
