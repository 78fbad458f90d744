/*
 * Turns a rotation curve into packed arrays and back. Packing stores key times as differences
 * between neighbouring steps, then the values, then all in-slopes, followed by all out-slopes only
 * when the two sets differ; the slope count alone records which layout was used. Unpacking checks
 * the counts against each other before it sizes or reads an array, then sums the differences to
 * rebuild the times. The shift applied to negative times is not stored, so such a curve comes back
 * with its earliest key at 0.
 */
#include "Runtime/Animation/CompressedAnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Animation/AnimationCurveRecords.h"

namespace
{
constexpr int kSlopeBits = 6;

// Cuts down to a whole step instead of rounding: 0.509 from origin 0 gives 50. The negated
// comparison also sends NaN to 0, and the upper limit keeps the float-to-integer conversion within
// its defined range.
uint32_t QuantiseTime(float time, float origin)
{
    float t = (time - origin) * 100.0F;
    if (!(t > 0.0F))
        return 0;
    return t >= 4294967295.0F ? 0xFFFFFFFFU : (uint32_t)t;
}

void CompressTimes(PackedBitVectorInt& times, const AnimationCurveQuat& curve)
{
    const int n = curve.GetKeyCount();
    // Starting from 0 means only negative keys move the origin: -1 and 1 become steps 0 and 200.
    float origin = 0.0F;
    for (int i = 0; i < n; ++i)
        origin = std::min(origin, curve.GetKey(i).time);
    std::vector<uint32_t> deltas(n);
    uint32_t previous = 0;
    for (int i = 0; i < n; ++i)
    {
        uint32_t q = QuantiseTime(curve.GetKey(i).time, origin);
        // Unsigned on purpose of the arithmetic: a key earlier than its predecessor wraps here,
        // and the 32-bit sum in the decoder wraps back.
        deltas[i] = q - previous;
        previous = q;
    }
    PackIntBitVector(times, deltas.data(), (uint32_t)n);
}

bool SlopesDiffer(const AnimationCurveQuat& curve)
{
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        const QuaternionKeyframe& key = curve.GetKey(i);
        for (int c = 0; c < 4; ++c)
        {
            if (!(key.inSlope[c] == key.outSlope[c]))
                return true;
        }
    }
    return false;
}
} // namespace

bool CompressedAnimationCurve::IsConsistent() const
{
    if (!m_Times.IsConsistent() || !m_Values.IsConsistent() || !m_Slopes.IsConsistent())
        return false;
    // Held in 64 bits so that 4 * n and 8 * n cannot wrap for a huge count.
    const uint64_t n = m_Times.m_NumItems;
    if (m_Values.m_NumItems != n)
        return false;
    return m_Slopes.m_NumItems == 4 * n || m_Slopes.m_NumItems == 8 * n;
}

void CompressQuaternionCurve(CompressedAnimationCurve& compressed, const QuaternionCurve& record)
{
    const AnimationCurveQuat& curve = record.curve;
    const int n = curve.GetKeyCount();
    CompressTimes(compressed.m_Times, curve);

    std::vector<Quaternionf> values(n);
    for (int i = 0; i < n; ++i)
        values[i] = curve.GetKey(i).value;
    PackQuaternionBitVector(compressed.m_Values, values.data(), (uint32_t)n);

    const bool withOutSlopes = SlopesDiffer(curve);
    std::vector<float> slopes;
    slopes.reserve((withOutSlopes ? 8 : 4) * (size_t)n);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c)
            slopes.push_back(curve.GetKey(i).inSlope[c]);
    if (withOutSlopes)
    {
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 4; ++c)
                slopes.push_back(curve.GetKey(i).outSlope[c]);
    }
    PackFloatBitVector(compressed.m_Slopes, slopes.data(), 1, sizeof(float), (uint32_t)slopes.size(), kSlopeBits, false);

    compressed.m_PreInfinity = curve.GetPreInfinityInternal();
    compressed.m_PostInfinity = curve.GetPostInfinityInternal();
    compressed.m_Path = record.path;
}

bool DecompressQuaternionCurve(const CompressedAnimationCurve& compressed, QuaternionCurve& record)
{
    AnimationCurveQuat& curve = record.curve;
    record.path = compressed.m_Path;
    // Emptied before the check, so a refused record never leaves the caller's old keys behind.
    curve.SetKeys(nullptr, nullptr);
    curve.InvalidateCache();
    if (!compressed.IsConsistent())
        return false;

    const uint32_t n = compressed.m_Times.m_NumItems;
    std::vector<uint32_t> deltas(n);
    UnpackIntBitVector(compressed.m_Times, deltas.data());
    std::vector<Quaternionf> values(n);
    UnpackQuaternionBitVector(compressed.m_Values, values.data());
    std::vector<float> slopes(compressed.m_Slopes.m_NumItems);
    UnpackFloatBitVector(compressed.m_Slopes, slopes.data(), 1, sizeof(float));
    const bool withOutSlopes = compressed.m_Slopes.m_NumItems == 8 * (uint64_t)n;

    AnimationCurveQuat::Keys& keys = curve.GetKeys();
    keys.resize(n);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        QuaternionKeyframe& key = keys[i];
        sum += deltas[i];
        key.time = (float)((double)sum * 0.01);
        key.value = values[i];
        const float* in = &slopes[4 * (size_t)i];
        // Out-slopes start after all n in-slopes: with 3 keys, those of key 1 begin at index 4 *
        // (3 + 1) = 16.
        const float* out = withOutSlopes ? &slopes[4 * ((size_t)n + i)] : in;
        key.inSlope = Quaternionf(in[0], in[1], in[2], in[3]);
        key.outSlope = Quaternionf(out[0], out[1], out[2], out[3]);
    }
    curve.SetPreInfinityInternal(compressed.m_PreInfinity);
    curve.SetPostInfinityInternal(compressed.m_PostInfinity);
    return true;
}
