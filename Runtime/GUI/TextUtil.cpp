/*
 * Implements copying, freeing and comparing of UTF-16 texts, where only owned buffers are
 * released.
 */
#include "Runtime/GUI/TextUtil.h"

#include <cstring>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Misc/UTF8.h"

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    if (this != &other)
    {
        // Copying first makes the result owned even when the source is a view; the swapped-out
        // buffer is freed with the local copy.
        UTF16String copy(other);
        std::swap(text, copy.text);
        std::swap(length, copy.length);
        std::swap(owns, copy.owns);
    }
    return *this;
}

UTF16String::~UTF16String()
{
    if (owns)
        ReleaseWithLabel(text, kMemUTF16String);
}

// Overwrites the pointer without releasing it, so the target must not own a buffer yet. An empty
// source leaves a null text.
void UTF16String::CopyFrom(const UTF16String& other)
{
    length = other.length;
    owns = true;
    text = nullptr;
    if (length > 0)
    {
        text = static_cast<uint16_t*>(AllocateAlignedWithLabel(length * 2, 16, kMemUTF16String, kAllocateOptionNone, __FILE__, __LINE__));
        std::memcpy(text, other.text, length * 2);
    }
}

UTF16String UTF16String::FromUTF8(const std::string& utf8)
{
    dynamic_array<uint16_t> units;
    UTF8ToUTF16(utf8, units);
    // A named view: T(T(view)) would collapse into the view itself and dangle.
    const UTF16String view(units.data(), (int)units.size());
    UTF16String owned;
    owned.CopyFrom(view);
    return owned;
}

// Compares code units, without any normalisation.
bool UTF16String::operator==(const UTF16String& other) const
{
    return length == other.length && (length == 0 || std::memcmp(text, other.text, length * 2) == 0);
}
