/*
 * Pins down how keyframed curves evaluate, edit their keys and serialize, by comparing results
 * with values worked out by hand. Small builders make a curve from keys and wrap modes, and the
 * tests then call it and look at both the result and the cached segment behind it. Evaluation goes
 * through two caches, one for Evaluate and one for EvaluateClamp, so many checks read a cache's
 * start time: infinity there means that nothing is cached. Key edits, wrap changes and loading
 * must leave the caches empty, while a write through the reference from GetKey needs an explicit
 * InvalidateCache. The last group checks the byte layout, a damaged key count and the declared
 * type tree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
// Plays two roles below: as a slope it marks a stepped segment, and as a cache's start time it
// marks an empty cache.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Slopes default to 0, so a key made from time and value alone is flat on both sides, and two such
// keys blend with an S-shaped ease, not a straight line.
Keyframe Key(float time, float value, float inSlope = 0.0F, float outSlope = 0.0F)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

// The Internal setters take the kCurve constants directly. SetPreInfinity and SetPostInfinity take
// the script numbers instead and translate them, so the two pairs can't be swapped here. The keys
// vector ends with this call, so the returned curve has to hold its own copy of them.
AnimationCurve MakeCurve(std::vector<Keyframe> keys, int pre = kCurveClamp, int post = kCurveClamp)
{
    AnimationCurve curve;
    curve.SetKeys(keys.data(), keys.data() + keys.size());
    curve.SetPreInfinityInternal(pre);
    curve.SetPostInfinityInternal(post);
    return curve;
}

// Keys (0, 0) and (2, 4) with slopes 1 at both: the cubic between them is
// v(u) = -0.5u^3 + 1.5u^2 + u, so v(0.5) = 0.8125, v(1) = 2, v(1.5) = 3.1875.
AnimationCurve TwoKeys(int pre, int post)
{
    return MakeCurve({Key(0, 0, 1, 1), Key(2, 4, 1, 1)}, pre, post);
}

// Gives the times in stored order, so comparing the result with a list checks the sorting and the
// key count at once.
std::vector<float> KeyTimes(const AnimationCurve& curve)
{
    std::vector<float> times;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        times.push_back(curve.GetKey(i).time);
    return times;
}
} // namespace

TEST(AnimationCurveEvaluate, WrapModesAgainstHandWorkedValues)
{
    // Out-of-range times fold back into [0, 2]. Repeat takes the remainder: 5.5 becomes 1.5, and
    // -0.5 also becomes 1.5, giving 3.1875. Ping-pong has a period of 4 and mirrors its second
    // half: 3 becomes 1, and 4.5 becomes 0.5, giving 0.8125. The last three rows mix the modes to
    // show that a time before the first key obeys only the pre mode and a time after the last key
    // only the post mode.
    struct Case
    {
        int pre, post;
        float time, expected;
    } cases[] = {
        {kCurveClamp, kCurveClamp, 0.5F, 0.8125F},
        {kCurveClamp, kCurveClamp, 1.0F, 2.0F},
        {kCurveClamp, kCurveClamp, 2.0F, 4.0F},
        {kCurveClamp, kCurveClamp, 7.0F, 4.0F},
        {kCurveClamp, kCurveClamp, -3.0F, 0.0F},
        {kCurveRepeat, kCurveRepeat, 2.0F, 0.0F},   // the last key's time repeats to the first key
        {kCurveRepeat, kCurveRepeat, 5.0F, 2.0F},
        {kCurveRepeat, kCurveRepeat, 5.5F, 3.1875F},
        {kCurveRepeat, kCurveRepeat, -1.0F, 2.0F},
        {kCurveRepeat, kCurveRepeat, -0.5F, 3.1875F},
        {kCurvePingPong, kCurvePingPong, 2.0F, 4.0F},
        {kCurvePingPong, kCurvePingPong, 3.0F, 2.0F},
        {kCurvePingPong, kCurvePingPong, 4.5F, 0.8125F},
        {kCurvePingPong, kCurvePingPong, -1.0F, 2.0F},
        {kCurvePingPong, kCurveClamp, -1.0F, 2.0F},
        {kCurveClamp, kCurvePingPong, -1.0F, 0.0F},
        {kCurveRepeat, kCurveClamp, 3.0F, 4.0F},
    };
    for (const Case& c : cases)
    {
        // A new curve for each row starts with an empty cache, so the first call has to find the
        // segment and the second can reuse it.
        AnimationCurve curve = TwoKeys(c.pre, c.post);
        EXPECT_NEAR(curve.Evaluate(c.time), c.expected, 1e-5F)
            << "pre " << c.pre << " post " << c.post << " at " << c.time;
        // Again, now through whatever the first call cached.
        EXPECT_NEAR(curve.Evaluate(c.time), c.expected, 1e-5F)
            << "cached, pre " << c.pre << " post " << c.post << " at " << c.time;
    }
}

TEST(AnimationCurveEvaluate, FewKeysAndExactKeyTimes)
{
    // With no keys the value is 0 and the range is inverted, from plus to minus infinity. A caller
    // that merges ranges by minimum and maximum can therefore include an empty curve without
    // changing the result.
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(3.0F), 0.0F);
    float first, last;
    empty.GetRange(first, last);
    EXPECT_EQ(first, kInf);
    EXPECT_EQ(last, -kInf);

    // A single key spans no time, so there is nothing to repeat or mirror: its value comes back
    // whatever the wrap modes are.
    AnimationCurve one = MakeCurve({Key(1, 7)}, kCurveRepeat, kCurvePingPong);
    for (float t : {-5.0F, 1.0F, 100.0F})
        EXPECT_EQ(one.Evaluate(t), 7.0F);

    // The middle key has different slopes on its two sides and a value that a float holds exactly.
    // A time exactly on a key must return that value without rounding, hence the exact
    // comparisons.
    AnimationCurve three = MakeCurve({Key(0, 0, 3, 3), Key(1, 5.25F, -2, 7), Key(2, 1, 1, 1)});
    EXPECT_EQ(three.Evaluate(1.0F), 5.25F);
    EXPECT_EQ(three.EvaluateClamp(1.0F), 5.25F);
    EXPECT_EQ(three.EvaluateClamp(2.0F), 1.0F);
    EXPECT_EQ(three.EvaluateClamp(9.0F), 1.0F);
    EXPECT_EQ(three.EvaluateClamp(-9.0F), 0.0F);
}

TEST(AnimationCurveEvaluate, SteppedSegmentsOnlyForPlusInfinity)
{
    // An infinite slope on either end of a segment holds the left key's value until the right
    // key's time: 1.9 still reads 1, and 2.0 reads 4.
    AnimationCurve outStep = MakeCurve({Key(0, 1, 0, kInf), Key(2, 4)});
    EXPECT_EQ(outStep.Evaluate(1.9F), 1.0F);
    EXPECT_EQ(outStep.Evaluate(2.0F), 4.0F);
    AnimationCurve inStep = MakeCurve({Key(0, 1), Key(2, 4, kInf, 0)});
    // Here the infinite slope sits on the right key's incoming side, and the segment still holds
    // the left value.
    EXPECT_EQ(inStep.Evaluate(1.0F), 1.0F);
    // Ping-pong goes through the uncached Hermite path, which steps as well.
    AnimationCurve pingPong = MakeCurve({Key(0, 1, 0, kInf), Key(2, 4)}, kCurvePingPong, kCurvePingPong);
    // Time 3 mirrors to 1, inside the stepped segment, so the left value 1 is expected.
    EXPECT_EQ(pingPong.Evaluate(3.0F), 1.0F);

    // Minus infinity isn't taken as a step, so the slope enters the cubic. The check asks only
    // that the left value isn't held; a NaN result would satisfy it too, since NaN compares
    // unequal to everything.
    AnimationCurve minusInfinity = MakeCurve({Key(0, 1, 0, -kInf), Key(2, 4)});
    EXPECT_NE(minusInfinity.Evaluate(1.0F), 1.0F);
}

TEST(AnimationCurveEvaluate, CacheIntervals)
{
    // Pre-clamp caches the constant over [t - 1000, first); a time further out refills it.
    AnimationCurve curve = TwoKeys(kCurveClamp, kCurveClamp);
    // The interval begins 1000 before the requested time, -1 - 1000 = -1001, and ends at the first
    // key. Time -500 lies inside it and leaves it alone, while -2000 lies outside and moves the
    // start to -3000.
    curve.Evaluate(-1.0F);
    EXPECT_EQ(curve.GetCache().time, -1001.0F);
    EXPECT_EQ(curve.GetCache().timeEnd, 0.0F);
    curve.Evaluate(-500.0F);
    EXPECT_EQ(curve.GetCache().time, -1001.0F);
    EXPECT_EQ(curve.Evaluate(-2000.0F), 0.0F);
    EXPECT_EQ(curve.GetCache().time, -3000.0F);

    // Repeat fills the cache for the copy of the segment the time lies in.
    AnimationCurve repeat = TwoKeys(kCurveRepeat, kCurveRepeat);
    // Time 5 falls in the third copy of the two-second curve, so the cached interval is [4, 6) in
    // unwrapped time, not [0, 2).
    repeat.Evaluate(5.0F);
    EXPECT_EQ(repeat.GetCache().time, 4.0F);
    EXPECT_EQ(repeat.GetCache().timeEnd, 6.0F);

    // Ping-pong leaves the cache alone.
    AnimationCurve pingPong = TwoKeys(kCurvePingPong, kCurvePingPong);
    // The start time is still infinity after an evaluation, which shows that this path neither
    // fills nor needs the cache.
    pingPong.Evaluate(3.0F);
    EXPECT_EQ(pingPong.GetCache().time, kInf);

    // Two keys at one time: the segment's cached interval is empty and reads the left key.
    AnimationCurve twins = MakeCurve({Key(1, 1), Key(1, 3), Key(2, 5)});
    EXPECT_EQ(twins.Evaluate(1.0F), 1.0F);
    EXPECT_EQ(twins.GetCache().time, twins.GetCache().timeEnd);

    // The two caches are independent.
    AnimationCurve both = TwoKeys(kCurveRepeat, kCurveRepeat);
    // Evaluate caches the repeated copy starting at 4. EvaluateClamp then caches the plain segment
    // starting at 0, and the first entry must survive that.
    both.Evaluate(5.0F);
    EXPECT_NEAR(both.EvaluateClamp(1.0F), 2.0F, 1e-6F);
    EXPECT_EQ(both.GetCache().time, 4.0F);
    EXPECT_EQ(both.GetClampCache().time, 0.0F);
}

TEST(AnimationCurveEvaluate, SegmentSearchFromAnyCachedSegment)
{
    // A straight line through 40 keys: every segment gives back the time, whichever way the
    // search walks from the cached segment (near forward, near backward, far jumps).
    std::vector<Keyframe> keys;
    // A slope of 2 at each key matches the line through the values, which are twice the key times,
    // so the cubic reduces to 2t and any wrong segment pairing would show up.
    for (int i = 0; i < 40; ++i)
        keys.push_back(Key((float)i, (float)i * 2.0F, 2.0F, 2.0F));
    AnimationCurve curve = MakeCurve(keys);
    // The order of the times matters, because each search starts where the last one ended: 0.5 to
    // 1.5 moves one segment on, 3.25 to 2.75 one back, and 0.25 to 38.5 jumps across nearly the
    // whole curve. Times 39 and 0 are the end keys themselves.
    for (float t : {0.5F, 1.5F, 3.25F, 2.75F, 0.25F, 38.5F, 37.5F, 12.125F, 11.0F, 39.0F, 0.0F, 20.5F, 17.5F})
    {
        EXPECT_NEAR(curve.Evaluate(t), t * 2.0F, 1e-4F) << t;
        EXPECT_NEAR(curve.EvaluateClamp(t), t * 2.0F, 1e-4F) << t;
    }
}

TEST(AnimationCurveEvaluate, VectorFormsClampPerComponentAndRotationsStepTogether)
{
    AnimationCurveVec3 position;
    Vector3Keyframe a(0.0F, Vector3f(0, 0, 0));
    Vector3Keyframe b(2.0F, Vector3f(4, 4, 4));
    // Each component gets its own case: x steps because of the infinite slope, y has slopes of 1
    // and z is flat. A step in x must not freeze y or z.
    a.outSlope = Vector3f(kInf, 1, 0);
    b.inSlope = Vector3f(0, 1, 0);
    Vector3Keyframe keys[] = {a, b};
    position.SetKeys(keys, keys + 2);
    Vector3f mid = position.EvaluateClamp(1.0F);
    EXPECT_EQ(mid.x, 0.0F);                 // stepped
    EXPECT_NEAR(mid.y, 2.0F, 1e-6F);         // slopes 1: the hand-worked cubic
    EXPECT_NEAR(mid.z, 2.0F, 1e-6F);         // slopes 0: -u^3 + 3u^2 at 1
    // Beyond either end the nearest key is returned whole, even though x is stepped in between.
    EXPECT_EQ(position.EvaluateClamp(5.0F), Vector3f(4, 4, 4));
    EXPECT_EQ(position.EvaluateClamp(-1.0F), Vector3f(0, 0, 0));

    AnimationCurveQuat rotation;
    QuaternionKeyframe r0(0.0F, Quaternionf(0, 0, 0, 1));
    QuaternionKeyframe r1(1.0F, Quaternionf(0, 1, 0, 0));
    // Only z has an infinite slope, yet the whole rotation is held at the first key. Stepping a
    // single component would mix parts of two rotations.
    r0.outSlope = Quaternionf(0, 0, kInf, 0);
    QuaternionKeyframe rkeys[] = {r0, r1};
    rotation.SetKeys(rkeys, rkeys + 2);
    EXPECT_EQ(rotation.EvaluateClamp(0.5F), Quaternionf(0, 0, 0, 1));
    // Not normalised: the caller does that.
    rotation.GetKey(0).outSlope = Quaternionf(0, 0, 0, 0);
    // The slope was changed through the reference from GetKey, which the curve can't notice.
    // Without this call the next evaluation could still use the cached stepped segment.
    rotation.InvalidateCache();
    // With flat slopes the midpoint is the plain average, (0, 0.5, 0, 0.5), whose length is about
    // 0.707 and not 1.
    Quaternionf half = rotation.EvaluateClamp(0.5F);
    EXPECT_NEAR(half.y, 0.5F, 1e-6F);
    EXPECT_NEAR(half.w, 0.5F, 1e-6F);
}

TEST(AnimationCurveKeys, AddKeyAndSmoothTangents)
{
    AnimationCurve curve = MakeCurve({Key(0, 0), Key(2, 4)});
    // Fills the cache, so that the check after AddKey can tell whether it was dropped.
    curve.Evaluate(1.0F);
    // A time that is already taken is refused with -1 and the old key keeps its value 4. The cache
    // is emptied even though no key was added.
    EXPECT_EQ(curve.AddKey(Key(2, 9)), -1);
    EXPECT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(1).value, 4.0F);
    EXPECT_EQ(curve.GetCache().time, kInf);

    // The keys are now (0, 0), (1, 1) and (2, 4), with slopes of 1 and 3 between them. The end
    // keys take the slope of their only neighbour, and the middle key takes the average, (1 + 3) /
    // 2 = 2.
    EXPECT_EQ(curve.AddKeySmooth(1.0F, 1.0F), 1);
    // The storage grows to exactly the number of keys, with no spare room.
    EXPECT_EQ(curve.GetKeys().capacity(), 3u);
    const float expected[] = {1.0F, 2.0F, 3.0F};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(curve.GetKey(i).inSlope, expected[i]) << i;
        EXPECT_EQ(curve.GetKey(i).outSlope, expected[i]) << i;
    }
    EXPECT_EQ(curve.AddKeySmooth(1.0F, 8.0F), -1);

    // Weight leans the inner slope towards the left (1) or right (-1) neighbour.
    curve.SmoothTangents(1, 1.0F);
    EXPECT_EQ(curve.GetKey(1).outSlope, 1.0F);
    curve.SmoothTangents(1, -1.0F);
    EXPECT_EQ(curve.GetKey(1).outSlope, 3.0F);

    // The range is half-open: indices 0 and 1 go and the key at time 2 stays.
    curve.RemoveKeys(0, 2);
    EXPECT_EQ(KeyTimes(curve), std::vector<float>({2.0F}));
    curve.SmoothTangents(0, 0.0F);  // fewer than two keys: nothing
    // The slope of 3 is left over from the smoothing done while this key still had a neighbour.
    EXPECT_EQ(curve.GetKey(0).outSlope, 3.0F);
}

TEST(AnimationCurveKeys, MoveKeyNeverLosesTheKey)
{
    // Key 1 is moved each time. When the new time is free the key is re-sorted, so 2.5 puts it at
    // index 2. When the time is taken, or nearly so, the key stays at time 1 but still takes the
    // new value 42.
    struct Case
    {
        float newTime;
        int expectedIndex;
        std::vector<float> expectedTimes;
    } cases[] = {
        {2.5F, 2, {0, 2, 2.5F, 3}},
        {-1.0F, 0, {-1, 0, 2, 3}},
        {2.000005F, 1, {0, 1, 2, 3}},  // within 0.00001 of a neighbour: keeps its time
        {2.0F, 1, {0, 1, 2, 3}},        // onto an inner key
        {3.0F, 1, {0, 1, 2, 3}},        // onto the last key
        {0.0F, 1, {0, 1, 2, 3}},        // onto the first key
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = MakeCurve({Key(0, 0), Key(1, 1), Key(2, 2), Key(3, 3)});
        // The returned index is where the key is after the move, and callers must use it in place
        // of the old one.
        int index = curve.MoveKey(1, Key(c.newTime, 42.0F));
        EXPECT_EQ(index, c.expectedIndex) << c.newTime;
        EXPECT_EQ(KeyTimes(curve), c.expectedTimes) << c.newTime;
        EXPECT_EQ(curve.GetKey(index).value, 42.0F) << c.newTime;
    }

    // Old and new times both held by other keys: the key still stays.
    AnimationCurve twins = MakeCurve({Key(0, 0), Key(1, 1), Key(1, 2), Key(3, 3)});
    // Time 3 belongs to the last key, and time 1 is also held by the key's twin. The index isn't
    // compared with a number, only used to find the key, so the order of the twins is left open.
    int index = twins.MoveKey(1, Key(3, 42.0F));
    EXPECT_EQ(twins.GetKeyCount(), 4);
    EXPECT_EQ(twins.GetKey(index).value, 42.0F);
    EXPECT_EQ(twins.GetKey(index).time, 1.0F);
}

TEST(AnimationCurveKeys, ScriptWrapModes)
{
    // Scripts use 2 for repeat and 4 for ping-pong. Other numbers become clamp, which reads back
    // as 8, so setting 1, 0 or -3 doesn't return what was set.
    struct Case
    {
        int set, stored, read;
    } cases[] = {{2, kCurveRepeat, 2}, {4, kCurvePingPong, 4}, {8, kCurveClamp, 8}, {1, kCurveClamp, 8},
                 {0, kCurveClamp, 8}, {-3, kCurveClamp, 8}};
    for (const Case& c : cases)
    {
        // Starting from repeat on both sides means that a stored clamp can only have come from the
        // setters.
        AnimationCurve curve = TwoKeys(kCurveRepeat, kCurveRepeat);
        curve.Evaluate(1.0F);
        curve.SetPreInfinity(c.set);
        // Checked before the post mode is set, so that the pre setter alone has to empty the
        // cache. Cached intervals depend on the wrap mode and would be wrong after a change.
        EXPECT_EQ(curve.GetCache().time, kInf);
        curve.SetPostInfinity(c.set);
        EXPECT_EQ(curve.GetPreInfinityInternal(), c.stored) << c.set;
        EXPECT_EQ(curve.GetPostInfinityInternal(), c.stored) << c.set;
        EXPECT_EQ(curve.GetPreInfinity(), c.read) << c.set;
        EXPECT_EQ(curve.GetPostInfinity(), c.read) << c.set;
    }
}

TEST(AnimationCurveKeys, CopyOwnsItsKeys)
{
    AnimationCurve curve = TwoKeys(kCurveRepeat, kCurvePingPong);
    // Time -3 lies in the repeated copy [-4, -2), which is why the copied curve's cache starts at
    // -4: the cache is copied along with the keys.
    curve.Evaluate(-3.0F);
    AnimationCurve copy(curve);
    // Changes the original after the copy was made; shared key storage would show 100 in the copy.
    curve.GetKey(0).value = 100.0F;
    EXPECT_EQ(copy.GetKey(0).value, 0.0F);
    EXPECT_EQ(copy.GetCache().time, -4.0F);
    EXPECT_EQ(copy.GetPostInfinityInternal(), kCurvePingPong);
    EXPECT_EQ(copy.GetKeys().get_memory_label(), kMemAnimation);
}

TEST(AnimationCurveTransfer, BinaryRoundTripAndLayout)
{
    AnimationCurve curve = MakeCurve({Key(0, 1, 2, 3), Key(1.5F, -1, 0, kInf)}, kCurvePingPong, kCurveRepeat);
    std::vector<uint8_t> bytes;
    {
        MemoryCacheWriter writer(bytes);
        BinaryWriteTransfer transfer(writer, 0);
        transfer.Transfer(curve, "curve");
        transfer.CompleteWriting();
    }
    // The layout is a count of 4 bytes, two keys of four floats each, then the two wrap modes: 4 +
    // 32 + 4 + 4 = 44. This is an ASSERT because the fixed offsets below would read past a shorter
    // buffer.
    ASSERT_EQ(bytes.size(), 4u + 2 * 16 + 4 + 4);
    int32_t count, pre, post;
    float keyFloats[8];
    std::memcpy(&count, &bytes[0], 4);
    std::memcpy(keyFloats, &bytes[4], 32);
    std::memcpy(&pre, &bytes[36], 4);
    std::memcpy(&post, &bytes[40], 4);
    EXPECT_EQ(count, 2);
    // A key is stored as time, value, in slope, out slope, so index 1 is the first value, index 4
    // the second key's time and index 7 its out slope.
    EXPECT_EQ(keyFloats[1], 1.0F);
    EXPECT_EQ(keyFloats[4], 1.5F);
    EXPECT_EQ(keyFloats[7], kInf);
    EXPECT_EQ(pre, kCurvePingPong);
    EXPECT_EQ(post, kCurveRepeat);

    // The target begins with other keys and a filled cache, so loading has to replace the keys and
    // drop the cache, not merely fill an empty curve.
    AnimationCurve read = MakeCurve({Key(0, 50), Key(9, 60)});
    read.Evaluate(4.0F);
    {
        MemoryCacheReader reader(bytes);
        BinaryReadTransfer transfer(reader, 0, bytes.size(), 0);
        transfer.Transfer(read, "curve");
        EXPECT_EQ(transfer.EndReading(), bytes.size());
    }
    EXPECT_EQ(read.GetCache().time, kInf);
    EXPECT_EQ(read.GetClampCache().time, kInf);
    EXPECT_EQ(KeyTimes(read), std::vector<float>({0.0F, 1.5F}));
    EXPECT_EQ(read.GetKeys().capacity(), 2u);
    EXPECT_EQ(read.GetPreInfinityInternal(), kCurvePingPong);
    // A comparison of the raw bytes also covers the slopes, including the infinite one, without
    // any rounding allowance.
    EXPECT_EQ(std::memcmp(read.GetKeys().data(), curve.GetKeys().data(), 2 * sizeof(Keyframe)), 0);
}

TEST(AnimationCurveTransfer, TruncatedInputGivesNoKeys)
{
    // A count far beyond the bytes that follow is refused rather than allocated.
    std::vector<uint8_t> bytes = {0xFF, 0xFF, 0xFF, 0x0F, 1, 2, 3, 4};
    // Read as little-endian, the first four bytes give a count of 268435455 keys. At 16 bytes each
    // that would be about 4 GB, while only 4 bytes follow.
    AnimationCurve read;
    MemoryCacheReader reader(bytes);
    BinaryReadTransfer transfer(reader, 0, bytes.size(), 0);
    transfer.Transfer(read, "curve");
    EXPECT_EQ(read.GetKeyCount(), 0);
}

TEST(AnimationCurveTransfer, TypeTreeOfEachForm)
{
    // The three blocks below fill these trees by position, so the order of the rows has to match
    // the float, vector and quaternion curves.
    struct Case
    {
        const char* valueType;
        TypeTree tree;
    } cases[3] = {{"float", {}}, {"Vector3f", {}}, {"Quaternionf", {}}};
    {
        AnimationCurve c;
        TypeTreeTransfer t(cases[0].tree, 0);
        t.Transfer(c, "curve");
    }
    {
        AnimationCurveVec3 c;
        TypeTreeTransfer t(cases[1].tree, 0);
        t.Transfer(c, "curve");
    }
    {
        AnimationCurveQuat c;
        TypeTreeTransfer t(cases[2].tree, 0);
        t.Transfer(c, "curve");
    }
    for (Case& c : cases)
    {
        const TypeTree& root = c.tree;
        EXPECT_EQ(root.m_Type, "AnimationCurve");
        EXPECT_EQ(root.m_Version, 2);
        std::vector<std::string> names;
        for (const TypeTree& child : root.m_Children)
            names.push_back(child.m_Type + " " + child.m_Name);
        EXPECT_EQ(names, std::vector<std::string>({"vector m_Curve", "int m_PreInfinity", "int m_PostInfinity"}));
        // Comparing with the whole mask requires all its bits to be set; a plain non-zero test
        // would pass with only some of them.
        for (const TypeTree& child : root.m_Children)
            EXPECT_EQ(child.m_MetaFlag & kHideInEditorMask, kHideInEditorMask) << child.m_Name;
        // The path goes through the array inside the vector to its element. It has to be found
        // before its fields can be read, hence the ASSERT.
        const TypeTree* key = root.FindChild("m_Curve.Array.data");
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->m_Type, "Keyframe");
        std::vector<std::string> keyFields;
        for (const TypeTree& child : key->m_Children)
            keyFields.push_back(child.m_Type + " " + child.m_Name);
        // Only the value and its two slopes change type with the curve; the time stays a float in
        // all three.
        const std::string v = c.valueType;
        EXPECT_EQ(keyFields,
                  std::vector<std::string>({"float time", v + " value", v + " inSlope", v + " outSlope"}));
    }
}
