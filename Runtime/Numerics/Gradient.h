#pragma once

#include "Runtime/Numerics/Color.h"

#include <cstdint>

// Up to eight colour keys and eight alpha keys with 16-bit times (0 to 65535
// for 0 to 1). Slot i holds colour key i in r, g, b and alpha key i in a.
// Keys of each kind are expected in ascending time order.
class GradientNEW
{
public:
    enum { kMaxNumKeys = 8 };

    GradientNEW();

    static const char* GetTypeString() { return "Gradient"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    void Evaluate(float time, ColorRGBA32& result) const;
    ColorRGBA32 Evaluate(float time) const
    {
        ColorRGBA32 color;
        Evaluate(time, color);
        return color;
    }

    static uint16_t FloatToKeyTime(float time);
    static float KeyTimeToFloat(uint16_t keyTime) { return keyTime / 65535.0F; }

    ColorRGBA32 m_Keys[kMaxNumKeys];
    uint16_t m_ColorTimes[kMaxNumKeys];
    uint16_t m_AlphaTimes[kMaxNumKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
};

template<class TransferFunction>
void GradientNEW::Transfer(TransferFunction& transfer)
{
    static const char* const kKeyNames[kMaxNumKeys] = { "key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7" };
    static const char* const kColorTimeNames[kMaxNumKeys] = { "ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7" };
    static const char* const kAlphaTimeNames[kMaxNumKeys] = { "atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7" };
    for (int i = 0; i < kMaxNumKeys; ++i)
        transfer.Transfer(m_Keys[i], kKeyNames[i]);
    for (int i = 0; i < kMaxNumKeys; ++i)
        transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i]);
    for (int i = 0; i < kMaxNumKeys; ++i)
        transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i]);
    transfer.Transfer(m_NumColorKeys, "m_NumColorKeys");
    transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys");
}
