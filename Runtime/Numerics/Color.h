/*
 * Holds a colour as four floats for arithmetic or four bytes for compact storage, and converts
 * between the two. Floats become bytes through NormalizedToByte, so anything outside 0 to 1 is
 * lost on that way, while bytes come back by a division by 255. Both forms serialize under one
 * type name but with different fields.
 */
#pragma once

#include "Runtime/Numerics/FloatConversion.h"

#include <cstdint>

// Declared early because ColorRGBAf refers to it. The body of SetFromColor32 has to wait until the
// end, where ToColorRGBAf is known.
class ColorRGBA32;

// Four float channels; serialized under the type name "ColorRGBA".
class ColorRGBAf
{
public:
    float r, g, b, a;

    constexpr ColorRGBAf() : r(0.0F), g(0.0F), b(0.0F), a(0.0F) {}
    // Alpha defaults to 1 here, whereas the default constructor gives 0.
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0F) : r(inR), g(inG), b(inB), a(inA) {}

    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }

    void Set(float inR, float inG, float inB, float inA) { r = inR; g = inG; b = inB; a = inA; }
    // Each channel becomes its byte divided by 255.
    void SetFromColor32(const ColorRGBA32& c);
    // Counts on from r through its neighbours, so the four floats must stay declared in this order
    // with nothing between them. The index is not checked and must be 0 to 3.
    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }
    float* GetPtr() { return &r; }
    const float* GetPtr() const { return &r; }

    bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }

    ColorRGBAf& operator+=(const ColorRGBAf& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
    ColorRGBAf& operator*=(const ColorRGBAf& c) { r *= c.r; g *= c.g; b *= c.b; a *= c.a; return *this; }
    ColorRGBAf& operator*=(float s) { r *= s; g *= s; b *= s; a *= s; return *this; }
};

inline ColorRGBAf operator+(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a); }
inline ColorRGBAf operator-(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a); }
inline ColorRGBAf operator*(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a); }
inline ColorRGBAf operator*(const ColorRGBAf& c, float s) { return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s); }
inline ColorRGBAf operator*(float s, const ColorRGBAf& c) { return c * s; }
// t is not clamped, so 1.5 goes half a step beyond to.
inline ColorRGBAf Lerp(const ColorRGBAf& from, const ColorRGBAf& to, float t) { return to * t + from * (1.0F - t); }

// Four bytes r, g, b, a; serialized under the type name "ColorRGBA" as one
// 32-bit field "rgba" (r in the low byte).
class ColorRGBA32
{
public:
    uint8_t r, g, b, a;

    constexpr ColorRGBA32() : r(0), g(0), b(0), a(0) {}
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    explicit ColorRGBA32(uint32_t packed) { SetUInt32(packed); }
    // Rounds to the nearest byte: 0.5 becomes 127.5 + 0.5, which is 128.
    explicit ColorRGBA32(const ColorRGBAf& c)
        : r(NormalizedToByte(c.r)), g(NormalizedToByte(c.g)), b(NormalizedToByte(c.b)), a(NormalizedToByte(c.a)) {}

    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The local serves both directions: when writing, the same value is unpacked again; when
        // reading, transfer replaces it and SetUInt32 spreads it over the channels.
        uint32_t rgba = GetUInt32();
        transfer.Transfer(rgba, "rgba");
        SetUInt32(rgba);
    }

    // Bytes 1, 2, 3, 4 pack to 0x04030201. The casts come before the shifts because a byte would
    // otherwise promote to signed int, which a << 24 can overflow.
    uint32_t GetUInt32() const { return (uint32_t)r | ((uint32_t)g << 8) | ((uint32_t)b << 16) | ((uint32_t)a << 24); }
    void SetUInt32(uint32_t packed)
    {
        r = (uint8_t)(packed & 0xFF);
        g = (uint8_t)((packed >> 8) & 0xFF);
        b = (uint8_t)((packed >> 16) & 0xFF);
        a = (uint8_t)(packed >> 24);
    }

    ColorRGBAf ToColorRGBAf() const { return ColorRGBAf(r / 255.0F, g / 255.0F, b / 255.0F, a / 255.0F); }

    bool operator==(const ColorRGBA32& c) const { return GetUInt32() == c.GetUInt32(); }
    bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }
};

typedef ColorRGBA32 PackedColorRGBA;

inline void ColorRGBAf::SetFromColor32(const ColorRGBA32& c) { *this = c.ToColorRGBAf(); }
