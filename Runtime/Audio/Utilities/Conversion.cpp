/*
 * Converts runs of PCM samples to floats and back, with one switch case per format. Both
 * directions scale by two to the power of the width less one, so the lowest integer is exactly
 * -1.0. The count is in samples, not frames or bytes, and wider samples are moved with memcpy or
 * byte by byte, so the raw buffer needs no alignment.
 */
#include "Runtime/Audio/Utilities/Conversion.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "External/AudioKit/AudioKit.h"

namespace
{
template<class T>
T Scaled(float x, double scale)
{
    // Clamped and truncated toward zero: 1.0 becomes the largest value of the width.
    double v = double(std::clamp(x, -1.0f, 1.0f)) * scale;
    // At 16 bits 1.0 scales to 32768 and is held to 32767, while -1.0 gives -32768. Double matters
    // at 32 bits: 2147483647 has no exact float.
    double top = scale - 1.0;
    return T(std::clamp(v, -scale, top));
}
}

bool ConvertToFloat(const void* samples, int format, float* out, size_t count)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(samples);
    switch (format)
    {
    case AudioKit::kFormatPCM8:
        for (size_t i = 0; i < count; i++)
            out[i] = int8_t(bytes[i]) * (1.0f / 128.0f);
        return true;
    case AudioKit::kFormatPCM16:
        for (size_t i = 0; i < count; i++)
        {
            int16_t v;
            std::memcpy(&v, bytes + i * 2, 2);
            out[i] = v * (1.0f / 32768.0f);
        }
        return true;
    case AudioKit::kFormatPCM24:
        for (size_t i = 0; i < count; i++)
        {
            const uint8_t* p = bytes + i * 3;
            // The bytes fill the top 24 bits so that the shift back down carries the sign: FF FF
            // FF becomes -1, not 16777215.
            int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
            out[i] = v * (1.0f / 8388608.0f);
        }
        return true;
    case AudioKit::kFormatPCM32:
        for (size_t i = 0; i < count; i++)
        {
            int32_t v;
            std::memcpy(&v, bytes + i * 4, 4);
            out[i] = float(double(v) / 2147483648.0);
        }
        return true;
    case AudioKit::kFormatPCMFloat:
        std::memcpy(out, samples, count * sizeof(float));
        return true;
    default:
        return false;
    }
}

bool ConvertFromFloat(const float* in, int format, void* samples, size_t count)
{
    uint8_t* bytes = static_cast<uint8_t*>(samples);
    switch (format)
    {
    case AudioKit::kFormatPCM8:
        for (size_t i = 0; i < count; i++)
            bytes[i] = uint8_t(Scaled<int8_t>(in[i], 128.0));
        return true;
    case AudioKit::kFormatPCM16:
        for (size_t i = 0; i < count; i++)
        {
            int16_t v = Scaled<int16_t>(in[i], 32768.0);
            std::memcpy(bytes + i * 2, &v, 2);
        }
        return true;
    case AudioKit::kFormatPCM24:
        for (size_t i = 0; i < count; i++)
        {
            int32_t v = Scaled<int32_t>(in[i], 8388608.0);
            // Low byte first, the order ConvertToFloat reads.
            for (int b = 0; b < 3; b++)
                bytes[i * 3 + b] = uint8_t(uint32_t(v) >> (8 * b));
        }
        return true;
    case AudioKit::kFormatPCM32:
        for (size_t i = 0; i < count; i++)
        {
            int32_t v = Scaled<int32_t>(in[i], 2147483648.0);
            std::memcpy(bytes + i * 4, &v, 4);
        }
        return true;
    case AudioKit::kFormatPCMFloat:
        // Copied as is, without the clamp the integer formats get.
        std::memcpy(samples, in, count * sizeof(float));
        return true;
    default:
        return false;
    }
}
