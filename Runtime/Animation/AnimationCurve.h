#pragma once
// Keyframed curves: keys sorted by time, a cubic Hermite segment between neighbours and a wrap
// mode on each side. One float form and two vector forms (position/scale and rotation curves).
// Each curve remembers the cubic of the segment it evaluated last (one cache for Evaluate, one
// for EvaluateClamp), so consecutive evaluations in one segment cost one polynomial.

#include <cstdint>
#include <limits>

#include "Runtime/Numerics/Quaternion.h"
#include "Runtime/Numerics/Vector3.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace CurveValue
{
// A value of a curve seen as a row of floats; a rotation steps all of its components together.
template<class T> struct Traits;
template<> struct Traits<float>
{
    static constexpr int kComponents = 1;
    static constexpr bool kStepsTogether = false;
    static float Zero() { return 0.0F; }
    static float& At(float& v, int) { return v; }
    static float At(const float& v, int) { return v; }
};
template<> struct Traits<Vector3f>
{
    static constexpr int kComponents = 3;
    static constexpr bool kStepsTogether = false;
    static Vector3f Zero() { return Vector3f(0.0F, 0.0F, 0.0F); }
    static float& At(Vector3f& v, int i) { return v[i]; }
    static float At(const Vector3f& v, int i) { return v[i]; }
};
template<> struct Traits<Quaternionf>
{
    static constexpr int kComponents = 4;
    static constexpr bool kStepsTogether = true;
    static Quaternionf Zero() { return Quaternionf(0.0F, 0.0F, 0.0F, 0.0F); }
    static float& At(Quaternionf& v, int i) { return v[i]; }
    static float At(const Quaternionf& v, int i) { return v[i]; }
};
} // namespace CurveValue

template<class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl()
        : time(0.0F), value(CurveValue::Traits<T>::Zero()), inSlope(CurveValue::Traits<T>::Zero()),
          outSlope(CurveValue::Traits<T>::Zero()) {}
    KeyframeTpl(float t, const T& v)
        : time(t), value(v), inSlope(CurveValue::Traits<T>::Zero()), outSlope(CurveValue::Traits<T>::Zero()) {}

    // Every form is called "Keyframe" in type trees.
    static const char* GetTypeString() { return "Keyframe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
};

typedef KeyframeTpl<float> Keyframe;
typedef KeyframeTpl<Vector3f> Vector3Keyframe;
typedef KeyframeTpl<Quaternionf> QuaternionKeyframe;

static_assert(sizeof(Keyframe) == 16, "a key is four floats, copied bytewise to and from scripts");

// Wrap modes as curves store them (and files hold them).
enum CurveWrapMode
{
    kCurvePingPong = 0,
    kCurveRepeat = 1,
    kCurveClamp = 2,
};

// The scripting enumeration: 2 repeat, 4 ping-pong, everything else clamp (read back as 8).
int CurveWrapModeFromScript(int scriptMode);
int CurveWrapModeToScript(int storedMode);

template<class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Key;
    typedef dynamic_array<Key> Keys;

    struct Cache
    {
        int index = 0;
        float time = std::numeric_limits<float>::infinity();
        float timeEnd = 0.0F;
        T coeff[4] = {CurveValue::Traits<T>::Zero(), CurveValue::Traits<T>::Zero(), CurveValue::Traits<T>::Zero(),
                      CurveValue::Traits<T>::Zero()};

        void Invalidate()
        {
            index = 0;
            time = std::numeric_limits<float>::infinity();
        }
    };

    AnimationCurveTpl() : m_Curve(kMemAnimation) {}
    AnimationCurveTpl(const AnimationCurveTpl& other) : m_Curve(kMemAnimation) { *this = other; }
    AnimationCurveTpl& operator=(const AnimationCurveTpl& other);

    // Full evaluation with both wrap modes, through the first cache. The cached segment is
    // evaluated inline: per-particle and per-frame callers hit it almost always.
    T Evaluate(float time)
    {
        if (m_Cache.time <= time && time < m_Cache.timeEnd)
            return EvaluateCache(m_Cache, time);
        return EvaluateOutsideCache(time);
    }
    // Clamped at both ends whatever the wrap modes, through the second cache (clip sampling).
    T EvaluateClamp(float time)
    {
        if (m_ClampCache.time <= time && time < m_ClampCache.timeEnd)
            return EvaluateCache(m_ClampCache, time);
        return EvaluateClampOutsideCache(time);
    }

    // Times of the first and last key; (+infinity, -infinity) without keys.
    void GetRange(float& first, float& last) const;

    // Inserts in time order; -1 when a key with exactly that time exists.
    int AddKey(const Key& key);
    // A key with zero slopes whose tangents (and its neighbours') are then smoothed.
    int AddKeySmooth(float time, const T& value);
    // Replaces a key, keeping the order; answers the key's new index. The key is never lost: a
    // time that another key already holds keeps the moved key's old time instead.
    int MoveKey(int index, const Key& key);
    void RemoveKeys(int first, int last);
    // Replaces every key by a copy of the range; the caller sorts and invalidates where needed.
    void SetKeys(const Key* first, const Key* last);
    void SmoothTangents(int index, float weight);
    void InvalidateCache();

    // In the scripting enumeration (see CurveWrapModeFromScript).
    void SetPreInfinity(int scriptMode);
    void SetPostInfinity(int scriptMode);
    int GetPreInfinity() const { return CurveWrapModeToScript(m_PreInfinity); }
    int GetPostInfinity() const { return CurveWrapModeToScript(m_PostInfinity); }
    // As stored (kCurvePingPong, kCurveRepeat, kCurveClamp).
    int GetPreInfinityInternal() const { return m_PreInfinity; }
    int GetPostInfinityInternal() const { return m_PostInfinity; }
    void SetPreInfinityInternal(int mode) { m_PreInfinity = mode; InvalidateCache(); }
    void SetPostInfinityInternal(int mode) { m_PostInfinity = mode; InvalidateCache(); }

    int GetKeyCount() const { return (int)m_Curve.size(); }
    const Key& GetKey(int index) const { return m_Curve[index]; }
    // Direct writes to keys must be followed by InvalidateCache.
    Key& GetKey(int index) { return m_Curve[index]; }
    Keys& GetKeys() { return m_Curve; }
    const Keys& GetKeys() const { return m_Curve; }

    // The cubic of the segment from key lhs to key rhs in u = time - that key's time, highest
    // power first (for callers that keep their own polynomial copy of a simple curve).
    void GetSegmentCoefficients(int lhs, int rhs, T coeff[4]) const
    {
        Cache cache;
        CalculateCacheData(cache, lhs, rhs, 0.0F);
        for (int i = 0; i < 4; ++i)
            coeff[i] = cache.coeff[i];
    }

    const Cache& GetCache() const { return m_Cache; }
    const Cache& GetClampCache() const { return m_ClampCache; }

    static const char* GetTypeString() { return "AnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void FindIndexForSampling(const Cache& cache, float time, int& lhs, int& rhs) const;
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;
    static void SetConstant(Cache& cache, float time, float timeEnd, const T& value);
    static T EvaluateCache(const Cache& cache, float time)
    {
        const float u = time - cache.time;
        return ((cache.coeff[0] * u + cache.coeff[1]) * u + cache.coeff[2]) * u + cache.coeff[3];
    }
    T EvaluateOutsideCache(float time);
    T EvaluateClampOutsideCache(float time);
    T EvaluateWithoutCache(float time) const;
    float WrapTime(float time) const;
    int FindSegment(float time) const;
    int InsertKeyAt(int index, const Key& key);

    Cache m_Cache;
    Cache m_ClampCache;
    Keys m_Curve;
    int32_t m_PreInfinity = kCurveClamp;
    int32_t m_PostInfinity = kCurveClamp;
};

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;

float CurveRepeat(float t, float length);
float CurvePingPong(float t, float length);

template<class T>
template<class TransferFunction>
void AnimationCurveTpl<T>::Transfer(TransferFunction& transfer)
{
    // A curve holds no object reference.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Curve, "m_Curve", kHideInEditorMask);
        transfer.TransferWithTypeString(m_PreInfinity, "m_PreInfinity", "int", kHideInEditorMask);
        transfer.TransferWithTypeString(m_PostInfinity, "m_PostInfinity", "int", kHideInEditorMask);
        if (transfer.IsReading())
            InvalidateCache();
    }
}
