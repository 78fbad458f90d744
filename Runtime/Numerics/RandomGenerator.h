#pragma once

#include "Runtime/Numerics/Vector3.h"

#include <cstdint>

// The engine's xorshift generator over four 32-bit words. The same seed gives
// the same sequence on every device.
class RandomGenerator
{
public:
    explicit RandomGenerator(uint32_t seed = 0) { SetSeed(seed); }

    void SetSeed(uint32_t seed)
    {
        x = seed;
        y = seed * 1812433253U + 1U;
        z = seed * 88293849U + 1812433254U;
        w = seed * 1790253981U + 1900727103U;
    }

    uint32_t Get()
    {
        uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    // A fraction in [0, 1) from the low 23 bits of the next value.
    float GetUnitFraction()
    {
        return (float)(Get() & 0x007FFFFFU) * kUnitFractionScale;
    }

    // a * f + b * (1 - f) for the next fraction f; f = 0 gives b.
    float GetFloat(float a, float b)
    {
        float f = GetUnitFraction();
        return a * f + b * (1.0F - f);
    }

    // In [minimum, maximum) (or (maximum, minimum] when maximum is the smaller);
    // equal bounds return the bound without drawing a value.
    int32_t RangeInt(int32_t minimum, int32_t maximum)
    {
        if (minimum < maximum)
            return (int32_t)((uint32_t)minimum + Get() % ((uint32_t)maximum - (uint32_t)minimum));
        if (maximum < minimum)
            return (int32_t)((uint32_t)minimum - Get() % ((uint32_t)minimum - (uint32_t)maximum));
        return minimum;
    }

    Vector3f GetVector3InBox(const Vector3f& extent)
    {
        float vx = GetFloat(-extent.x, extent.x);
        float vy = GetFloat(-extent.y, extent.y);
        float vz = GetFloat(-extent.z, extent.z);
        return Vector3f(vx, vy, vz);
    }

    uint32_t x, y, z, w;

private:
    // One unit above 2^-23 (bit pattern 0x34000001).
    static constexpr float kUnitFractionScale = 1.19209303e-07F;
};

// The five process-wide generators, seeded 1 to 5 at start-up and re-seeded
// with the same values whenever a level is loaded.
enum { kGlobalRandomGeneratorCount = 5 };
RandomGenerator& GetGlobalRandomGenerator(int index);
void ResetGlobalRandomGenerators();
