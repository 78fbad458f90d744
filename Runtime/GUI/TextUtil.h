#pragma once
// A text as UTF-16 code units: a view of characters owned elsewhere, or an owned copy.

#include <cstdint>
#include <string>

struct UTF16String
{
    uint16_t* text = nullptr;
    int length = 0;
    bool owns = false;

    UTF16String() {}
    // A view: no copy is made.
    UTF16String(const uint16_t* characters, int count) : text(const_cast<uint16_t*>(characters)), length(count) {}
    UTF16String(const UTF16String& other) { CopyFrom(other); }
    UTF16String& operator=(const UTF16String& other);
    ~UTF16String();

    // An owned copy of the UTF-8 text.
    static UTF16String FromUTF8(const std::string& utf8);
    void CopyFrom(const UTF16String& other);
    bool operator==(const UTF16String& other) const;
};
