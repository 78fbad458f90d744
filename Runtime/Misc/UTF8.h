#pragma once
// Engine strings are UTF-8; text layout works on UTF-16 code units.

#include <cstdint>
#include <string>

#include "Runtime/Utilities/dynamic_array.h"

// Fills `utf16` with the UTF-16 form of `utf8`. An input that stops inside a
// sequence keeps the units before it and succeeds; an ill-formed sequence
// fails the whole conversion and leaves `utf16` empty.
bool UTF8ToUTF16(const std::string& utf8, dynamic_array<uint16_t>& utf16);
bool UTF8ToUTF16(const char* utf8, size_t length, dynamic_array<uint16_t>& utf16);
