/*
 * Evaluates curves of floats, vectors and quaternions as cubic segments between keys, and edits
 * those keys. An evaluation outside the cached span finds the two keys around the time and stores
 * the segment's polynomial with the span it covers, so that later times in that span need no
 * search. m_Cache serves evaluation that follows the wrap modes, while m_ClampCache serves
 * evaluation that holds the end values. The searches need at least one key and keys sorted by
 * time; AddKey keeps that order by inserting at the place a binary search gives.
 */
#include "Runtime/Animation/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace
{
// Plus infinity has two uses here: as a slope it marks a stepped segment, and as the end of a
// cached span it means the span has no end.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kMinSegmentLength = 0.0001F;
constexpr float kMoveKeySnap = 0.00001F;

// Returns 0 when the divisor is 0.00001 or less in size, so two keys at almost the same time add
// no slope instead of a huge one.
float SafeDivide(float a, float b)
{
    return std::fabs(b) > 0.00001F ? a / b : 0.0F;
}

// Tests for plus infinity alone; minus infinity does not mark a step.
template<class T>
bool AnyComponentIsPlusInfinity(const T& v)
{
    for (int c = 0; c < CurveValue::Traits<T>::kComponents; ++c)
    {
        if (CurveValue::Traits<T>::At(v, c) == kInfinity)
            return true;
    }
    return false;
}

// Here s runs from 0 to 1 across the segment, and m0 and m1 are slopes per whole segment rather
// than per second. At s = 0 the result is p0 and at s = 1 it is p1. With flat slopes, p0 = 0 and
// p1 = 4, s = 0.5 gives 2.
float HermiteInterpolate(float s, float p0, float m0, float m1, float p1)
{
    float s2 = s * s;
    float s3 = s2 * s;
    return p0 * (2.0F * s3 - 3.0F * s2 + 1.0F) + m0 * (s3 - 2.0F * s2 + s) + m1 * (s3 - s2) +
           p1 * (-2.0F * s3 + 3.0F * s2);
}
} // namespace

// The floor makes negative times wrap upwards: for length 1, a time of -0.25 becomes 0.75. The
// length must not be zero.
float CurveRepeat(float t, float length)
{
    return t - std::floor(t / length) * length;
}

// Folds a repeat of twice the length back on itself. For length 1, a time of 1.25 gives 1 - 0.25 =
// 0.75, and -0.25 first repeats to 1.75 and then gives 0.25.
float CurvePingPong(float t, float length)
{
    return length - std::fabs(CurveRepeat(t, length * 2.0F) - length);
}

// Modes other than 2 and 4 become clamp. CurveWrapModeToScript returns 8 for clamp, so a script
// mode of 1 does not survive the round trip.
int CurveWrapModeFromScript(int scriptMode)
{
    if (scriptMode == 2)
        return kCurveRepeat;
    if (scriptMode == 4)
        return kCurvePingPong;
    return kCurveClamp;
}

int CurveWrapModeToScript(int storedMode)
{
    if (storedMode == kCurveRepeat)
        return 2;
    if (storedMode == kCurvePingPong)
        return 4;
    return 8;
}

template<class T>
AnimationCurveTpl<T>& AnimationCurveTpl<T>::operator=(const AnimationCurveTpl& other)
{
    if (this == &other)
        return *this;
    // The caches can be copied along because they describe the same keys and wrap modes that are
    // copied here.
    m_Cache = other.m_Cache;
    m_ClampCache = other.m_ClampCache;
    m_Curve.assign(other.m_Curve.begin(), other.m_Curve.end());
    m_PreInfinity = other.m_PreInfinity;
    m_PostInfinity = other.m_PostInfinity;
    return *this;
}

// The caches hold numbers computed from the keys and wrap modes. If either changed without this
// call, times inside the cached span would still give the old curve.
template<class T>
void AnimationCurveTpl<T>::InvalidateCache()
{
    m_Cache.Invalidate();
    m_ClampCache.Invalidate();
}

template<class T>
void AnimationCurveTpl<T>::GetRange(float& first, float& last) const
{
    // The inverted range lets callers merge ranges with min and max without testing for empty
    // curves.
    if (m_Curve.empty())
    {
        first = kInfinity;
        last = -kInfinity;
        return;
    }
    first = m_Curve[0].time;
    last = m_Curve.back().time;
}

// The search starts at the cached segment and looks three segments either way before it
// falls back to a binary search. It only reads the cache.
template<class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const
{
    const int n = (int)m_Curve.size();
    // Keys may have been removed since the index was stored, so it is brought back into range. The
    // curve must have at least one key.
    const int i = std::clamp(cache.index, 0, n - 1);
    if (m_Curve[i].time < t)
    {
        // The segment's start needs no test, since each failed step shows that t is at or past the
        // next key. With keys at 0, 1, 2, 3 and 4 and a cached index of 0, t = 2.5 is found at the
        // third step as segment 2 to 3, while t = 3.5 goes on to the binary search.
        for (int j = i; j < i + 3; ++j)
        {
            if (j + 1 < n && t < m_Curve[j + 1].time)
            {
                lhs = j;
                rhs = j + 1;
                return;
            }
        }
    }
    else
    {
        for (int j = i; j > i - 3; --j)
        {
            if (j >= 0 && t >= m_Curve[j].time)
            {
                lhs = j;
                rhs = std::min(j + 1, n - 1);
                return;
            }
        }
    }
    const Key* found = std::upper_bound(m_Curve.begin(), m_Curve.end(), t,
                                        [](float time, const Key& key) { return time < key.time; });
    // A time before the first key (only a not-a-number can get here) reads the first segment.
    int k = std::max((int)(found - m_Curve.begin()), 1);
    // At or after the last key both indexes name the last key, which gives a segment of zero
    // length.
    lhs = k - 1;
    rhs = std::min(k, n - 1);
}

// Turns one segment into four coefficients, from cubic down to constant, for the time elapsed
// since the left key. With a length of 2, values 0 and 4 and flat slopes they are -1, 3, 0 and 0:
// one second in gives 2, and two seconds in give 4.
template<class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    typedef CurveValue::Traits<T> V;
    const Key& left = m_Curve[lhs];
    const Key& right = m_Curve[rhs];
    cache.index = lhs;
    cache.time = left.time + timeOffset;
    cache.timeEnd = right.time + timeOffset;

    float dx = right.time - left.time;
    // Keeps the divisions below finite when both keys share a time, as they do when both indexes
    // name the last key.
    if (dx < kMinSegmentLength)
        dx = kMinSegmentLength;
    const float r = 1.0F / (dx * dx);
    // For types whose components step together, one infinite slope holds the whole value. For
    // other types each component is decided on its own below.
    const bool allStepped =
        V::kStepsTogether && (AnyComponentIsPlusInfinity(left.outSlope) || AnyComponentIsPlusInfinity(right.inSlope));
    for (int c = 0; c < V::kComponents; ++c)
    {
        const float m0 = V::At(left.outSlope, c);
        const float m1 = V::At(right.inSlope, c);
        const float p0 = V::At(left.value, c);
        const float dy = V::At(right.value, c) - p0;
        if (allStepped || m0 == kInfinity || m1 == kInfinity)
        {
            V::At(cache.coeff[0], c) = 0.0F;
            V::At(cache.coeff[1], c) = 0.0F;
            V::At(cache.coeff[2], c) = 0.0F;
        }
        else
        {
            V::At(cache.coeff[0], c) = ((dx * m0 + dx * m1 - dy - dy) * r) / dx;
            V::At(cache.coeff[1], c) = (dy + dy + dy - dx * m0 - dx * m0 - dx * m1) * r;
            V::At(cache.coeff[2], c) = m0;
        }
        // When the other three coefficients are zero, this one alone holds the left key's value
        // across the segment.
        V::At(cache.coeff[3], c) = p0;
    }
}

// Makes the cache return one value over the given span. The index is left as it was, so the next
// search still starts from the last segment found.
template<class T>
void AnimationCurveTpl<T>::SetConstant(Cache& cache, float time, float timeEnd, const T& value)
{
    cache.time = time;
    cache.timeEnd = timeEnd;
    cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = CurveValue::Traits<T>::Zero();
    cache.coeff[3] = value;
}

template<class T>
T AnimationCurveTpl<T>::EvaluateOutsideCache(float t)
{
    const int n = (int)m_Curve.size();
    // A single key gives its value at any time and an empty curve gives zero; neither case touches
    // the cache.
    if (n < 2)
        return n == 1 ? m_Curve[0].value : CurveValue::Traits<T>::Zero();

    const float first = m_Curve[0].time;
    const float last = m_Curve[n - 1].time;
    // A time exactly on the last key belongs here too, because the search further down covers
    // times before the last key. The span is open-ended, so all later times share it.
    if (t >= last && m_PostInfinity == kCurveClamp)
    {
        SetConstant(m_Cache, last, kInfinity, m_Curve[n - 1].value);
        return EvaluateCache(m_Cache, t);
    }
    if (t < first && m_PreInfinity == kCurveClamp)
    {
        // The span starts 1000 before the requested time, so moderately earlier times are also
        // answered from the cache.
        SetConstant(m_Cache, t - 1000.0F, first, m_Curve[0].value);
        return EvaluateCache(m_Cache, t);
    }
    int lhs = 0, rhs = 0;
    if (first <= t && t < last)
    {
        FindIndexForSampling(m_Cache, t, lhs, rhs);
        CalculateCacheData(m_Cache, lhs, rhs, 0.0F);
        return EvaluateCache(m_Cache, t);
    }

    const int mode = t < first ? m_PreInfinity : m_PostInfinity;
    if (mode == kCurveRepeat)
    {
        // The cache covers the copy of the segment in which t really lies.
        const float wrapped = first + CurveRepeat(t - first, last - first);
        FindIndexForSampling(m_Cache, wrapped, lhs, rhs);
        CalculateCacheData(m_Cache, lhs, rhs, t - wrapped);
        return EvaluateCache(m_Cache, t);
    }
    // Ping-pong runs every other copy backwards. The cache can shift a segment in time but not
    // mirror it, so this mode is computed anew at each call.
    return EvaluateWithoutCache(t);
}

// Ignores the wrap modes and holds the first and last values outside the keys. It has its own
// cache, so mixing both kinds of evaluation does not make them displace each other's segment.
template<class T>
T AnimationCurveTpl<T>::EvaluateClampOutsideCache(float t)
{
    const int n = (int)m_Curve.size();
    if (n == 0)
        return CurveValue::Traits<T>::Zero();
    const float first = m_Curve[0].time;
    const float last = m_Curve[n - 1].time;
    if (t > last)
        SetConstant(m_ClampCache, last, kInfinity, m_Curve[n - 1].value);
    else if (t < first)
        SetConstant(m_ClampCache, t - 1000.0F, first, m_Curve[0].value);
    else
    {
        int lhs = 0, rhs = 0;
        FindIndexForSampling(m_ClampCache, t, lhs, rhs);
        CalculateCacheData(m_ClampCache, lhs, rhs, 0.0F);
    }
    return EvaluateCache(m_ClampCache, t);
}

// Maps a time into the range of the keys by the wrap mode of the side it lies on; the curve must
// not be empty. Times on either end are returned as they are. For keys from 0 to 2 in ping-pong
// mode, 2.5 becomes 1.5.
template<class T>
float AnimationCurveTpl<T>::WrapTime(float t) const
{
    const float first = m_Curve[0].time;
    const float last = m_Curve.back().time;
    if (t < first && m_PreInfinity == kCurveClamp)
        return first;
    if (t > last && m_PostInfinity == kCurveClamp)
        return last;
    if (t >= first && t <= last)
        return t;
    const int mode = t < first ? m_PreInfinity : m_PostInfinity;
    if (mode == kCurvePingPong)
        return first + CurvePingPong(t - first, last - first);
    return first + CurveRepeat(t - first, last - first);
}

template<class T>
T AnimationCurveTpl<T>::EvaluateWithoutCache(float t) const
{
    typedef CurveValue::Traits<T> V;
    const float wrapped = WrapTime(t);
    int lhs = 0, rhs = 0;
    // The cache serves just as a starting point for the search and is not changed, which keeps
    // this method const.
    FindIndexForSampling(m_Cache, wrapped, lhs, rhs);
    const Key& left = m_Curve[lhs];
    const Key& right = m_Curve[rhs];
    if (AnyComponentIsPlusInfinity(left.outSlope) || AnyComponentIsPlusInfinity(right.inSlope))
        return left.value;

    const float dx = right.time - left.time;
    // Two keys at the same time would divide by zero; position and slopes are then zero, which
    // yields the left key's value.
    const float s = dx != 0.0F ? (wrapped - left.time) / dx : 0.0F;
    T result = V::Zero();
    for (int c = 0; c < V::kComponents; ++c)
    {
        // Key slopes are per unit of time, so they are scaled by the segment length for the 0 to 1
        // range of the interpolation.
        const float m0 = dx != 0.0F ? dx * V::At(left.outSlope, c) : 0.0F;
        const float m1 = dx != 0.0F ? dx * V::At(right.inSlope, c) : 0.0F;
        V::At(result, c) = HermiteInterpolate(s, V::At(left.value, c), m0, m1, V::At(right.value, c));
    }
    return result;
}

template<class T>
int AnimationCurveTpl<T>::InsertKeyAt(int index, const Key& key)
{
    // Key arrays are sized exactly.
    m_Curve.reserve(m_Curve.size() + 1);
    m_Curve.insert(m_Curve.begin() + index, key);
    return index;
}

// Inserts the key in time order and returns its index, or -1 without changing the keys when one
// already has exactly that time.
template<class T>
int AnimationCurveTpl<T>::AddKey(const Key& key)
{
    InvalidateCache();
    const Key* found = std::lower_bound(m_Curve.begin(), m_Curve.end(), key.time,
                                        [](const Key& k, float time) { return k.time < time; });
    if (found != m_Curve.end() && found->time == key.time)
        return -1;
    return InsertKeyAt((int)(found - m_Curve.begin()), key);
}

template<class T>
int AnimationCurveTpl<T>::AddKeySmooth(float time, const T& value)
{
    const int r = AddKey(Key(time, value));
    if (r == -1)
        return -1;
    // A neighbor's slope depends on the keys beside it, so the keys before and after the new one
    // are smoothed again as well.
    if (r > 0)
        SmoothTangents(r - 1, 0.0F);
    SmoothTangents(r, 0.0F);
    if (r + 1 < GetKeyCount())
        SmoothTangents(r + 1, 0.0F);
    return r;
}

// Returns the index of the key that starts the segment around t, or -1 when t is on or outside the
// end keys. An empty curve also gives -1, because its range is inverted. With keys at 0, 1 and 2,
// t = 1.5 gives 1, while t = 1 gives 0, the segment ending there.
template<class T>
int AnimationCurveTpl<T>::FindSegment(float t) const
{
    float first, last;
    GetRange(first, last);
    if (t <= first || t >= last)
        return -1;
    const Key* found = std::lower_bound(m_Curve.begin(), m_Curve.end(), t,
                                        [](const Key& k, float time) { return k.time < time; });
    const int k = (int)(found - m_Curve.begin());
    return std::clamp(k - 1, 0, GetKeyCount() - 2);
}

template<class T>
int AnimationCurveTpl<T>::MoveKey(int index, const Key& key)
{
    const float oldTime = m_Curve[index].time;
    // The key is taken out first, so that it cannot collide with itself when its time is
    // unchanged. The returned index may differ from the one passed in.
    RemoveKeys(index, index + 1);

    Key moved = key;
    const int n = GetKeyCount();
    const int s = FindSegment(moved.time);
    if (s >= 0)
    {
        auto near = [&](int i) { return std::fabs(m_Curve[i].time - moved.time) < kMoveKeySnap; };
        // A time within 0.00001 of a nearby key is refused and the old time kept, while the new
        // value and slopes still apply. With other keys at 0, 1 and 2, moving a key from 0.5 to
        // 1.000005 leaves it at 0.5.
        bool snapped = (s > 0 && near(std::min(s - 1, n - 1))) || near(std::min(s, n - 1)) ||
                       (s + 1 < n && near(std::min(s + 1, n - 1))) || near(n - 1);
        if (snapped)
            moved.time = oldTime;
    }
    int result = AddKey(moved);
    if (result != -1)
        return result;

    // The time is taken (the first or last key's, which the snap above does not cover): the key
    // keeps its old time rather than being lost.
    moved.time = oldTime;
    result = AddKey(moved);
    if (result != -1)
        return result;
    // Old and new times both taken (keys set with equal times): keep the key beside its twin.
    const Key* found = std::lower_bound(m_Curve.begin(), m_Curve.end(), moved.time,
                                        [](const Key& k, float time) { return k.time < time; });
    return InsertKeyAt((int)(found - m_Curve.begin()), moved);
}

// Removes the keys from first up to but not including last.
template<class T>
void AnimationCurveTpl<T>::RemoveKeys(int first, int last)
{
    InvalidateCache();
    m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
}

// Takes the keys as given, without sorting or checking them, so the caller must pass them in time
// order.
template<class T>
void AnimationCurveTpl<T>::SetKeys(const Key* first, const Key* last)
{
    m_Curve.assign(first, last);
}

// Sets both slopes of a key from its neighbors. The first and last keys use the slope of their one
// segment, and a curve with fewer than two keys is left alone.
template<class T>
void AnimationCurveTpl<T>::SmoothTangents(int index, float weight)
{
    const int n = GetKeyCount();
    if (n < 2)
        return;
    Key& key = m_Curve[index];
    T slope;
    if (index == 0)
        slope = (m_Curve[1].value - m_Curve[0].value) / (m_Curve[1].time - m_Curve[0].time);
    else if (index == n - 1)
        slope = (key.value - m_Curve[index - 1].value) / (key.time - m_Curve[index - 1].time);
    else
    {
        typedef CurveValue::Traits<T> V;
        const Key& previous = m_Curve[index - 1];
        const Key& next = m_Curve[index + 1];
        slope = V::Zero();
        for (int c = 0; c < V::kComponents; ++c)
        {
            float s1 = SafeDivide(V::At(key.value, c) - V::At(previous.value, c), key.time - previous.time);
            float s2 = SafeDivide(V::At(next.value, c) - V::At(key.value, c), next.time - key.time);
            // Weight 0 averages the two sides, so slopes of 1 and 3 give 2. Weight 1 uses the
            // segment before the key alone, and -1 the one after it.
            V::At(slope, c) = s1 * ((weight + 1.0F) * 0.5F) + s2 * ((1.0F - weight) * 0.5F);
        }
    }
    key.inSlope = slope;
    key.outSlope = slope;
    InvalidateCache();
}

// Takes the script's number for the mode, not the stored one. The cache may hold a span beyond the
// keys that was built under the old mode, so it is dropped.
template<class T>
void AnimationCurveTpl<T>::SetPreInfinity(int scriptMode)
{
    m_PreInfinity = CurveWrapModeFromScript(scriptMode);
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::SetPostInfinity(int scriptMode)
{
    m_PostInfinity = CurveWrapModeFromScript(scriptMode);
    InvalidateCache();
}

// The member templates are defined in this source file, so a further value type needs its own line
// here before other files can link against it.
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
