/*
 * Evaluates a gradient whose colour and alpha keys are separate tracks sharing the same slots.
 * Evaluate walks each track to the first key later than the given time, blends it with the key
 * before, and packs the float result into bytes. Before the first key and after the last, the
 * value of that end key holds.
 */
#include "Runtime/Numerics/Gradient.h"

#include <algorithm>

namespace
{
// Where t lies between two key times. The numerator is clamped, not the
// quotient, and keys closer than 0.0001 divide by 0.0001.
float RelativePosition(float t0, float t1, float t)
{
    float span = t1 - t0;
    if (span < 0.0001F)
        span = 0.0001F;
    // Keys at 0.2 and 0.6 with t at 0.3 give 0.1 / 0.4 = 0.25.
    return clamp01(t - t0) / span;
}

float ByteToNormalized(uint8_t v)
{
    return v / 255.0F;
}
}

GradientNEW::GradientNEW()
{
    for (int i = 0; i < kMaxNumKeys; ++i)
    {
        // All eight slots are serialized, so unused ones need defined values too.
        m_Keys[i] = ColorRGBA32(0, 0, 0, 0);
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_Keys[0] = m_Keys[1] = ColorRGBA32(255, 255, 255, 255);
    m_ColorTimes[1] = 65535;
    m_AlphaTimes[1] = 65535;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
}

uint16_t GradientNEW::FloatToKeyTime(float time)
{
    // Rounds to nearest: 0.5 becomes 32768.
    return (uint16_t)(clamp01(time) * 65535.0F + 0.5F);
}

void GradientNEW::Evaluate(float t, ColorRGBA32& result) const
{
    // These values remain when a track has no keys.
    float r = 1.0F, g = 1.0F, b = 1.0F, a = 1.0F;
    uint16_t k = FloatToKeyTime(t);

    // The key search uses the 16-bit time, the interpolation the float time.
    // Counts come from serialized data: never walk past the eight slots.
    int colorKeys = std::min<int>(m_NumColorKeys, kMaxNumKeys);
    int alphaKeys = std::min<int>(m_NumAlphaKeys, kMaxNumKeys);

    for (int i = 0; i < colorKeys; ++i)
    {
        const ColorRGBA32& key = m_Keys[i];
        // The test is strict, so a time equal to a key's moves past that key; of several keys at
        // one time, the last one wins.
        if (k < m_ColorTimes[i])
        {
            // For the first key p equals i, so both sides of the blend are the same key.
            int p = i > 0 ? i - 1 : 0;
            const ColorRGBA32& previous = m_Keys[p];
            float f = RelativePosition(KeyTimeToFloat(m_ColorTimes[p]), KeyTimeToFloat(m_ColorTimes[i]), t);
            r = (1.0F - f) * ByteToNormalized(previous.r) + f * ByteToNormalized(key.r);
            g = (1.0F - f) * ByteToNormalized(previous.g) + f * ByteToNormalized(key.g);
            b = (1.0F - f) * ByteToNormalized(previous.b) + f * ByteToNormalized(key.b);
            break;
        }
        r = ByteToNormalized(key.r);
        g = ByteToNormalized(key.g);
        b = ByteToNormalized(key.b);
    }

    for (int i = 0; i < alphaKeys; ++i)
    {
        if (k < m_AlphaTimes[i])
        {
            int p = i > 0 ? i - 1 : 0;
            float f = RelativePosition(KeyTimeToFloat(m_AlphaTimes[p]), KeyTimeToFloat(m_AlphaTimes[i]), t);
            a = f * ByteToNormalized(m_Keys[i].a) + (1.0F - f) * ByteToNormalized(m_Keys[p].a);
            break;
        }
        a = ByteToNormalized(m_Keys[i].a);
    }

    result = ColorRGBA32(NormalizedToByte(r), NormalizedToByte(g), NormalizedToByte(b), NormalizedToByte(a));
}
