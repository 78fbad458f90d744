/*
 * Checks a clip's time range, its round trip through serialization with and without compression,
 * and the packed form of rotation curves. The clip tests write one object and read the bytes into
 * another, while the record tests call the compress and decompress functions directly to compare
 * step counts and bit widths. The corruption test does both: it spoils single fields of a record,
 * then damages the written bytes of a clip and looks for an emptied curve and a logged error.
 * Expected times use the decoder's own double product, so they can be compared exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/tests/AnimationTestSupport.h"
#include "Runtime/Serialize/TransferNameConversions.h"

namespace
{
// Each key holds the identity rotation, so tests that use the record unchanged vary only in path,
// times and infinity modes.
QuaternionCurve RotationRecord(const std::string& path, std::vector<float> times, int pre = kCurveClamp,
                               int post = kCurveClamp)
{
    QuaternionCurve record;
    record.path = path;
    std::vector<QuaternionKeyframe> keys;
    for (float t : times)
        keys.push_back(QuaternionKeyframe(t, Quaternionf(0, 0, 0, 1)));
    record.curve.SetKeys(keys.data(), keys.data() + keys.size());
    record.curve.SetPreInfinityInternal(pre);
    record.curve.SetPostInfinityInternal(post);
    return record;
}

std::vector<uint32_t> Unpacked(const PackedBitVectorInt& vector)
{
    std::vector<uint32_t> items(vector.m_NumItems);
    UnpackIntBitVector(vector, items.data());
    return items;
}

class AnimationClipTest : public AnimationTest
{
};
} // namespace

TEST_F(AnimationClipTest, RangeOfCurvesAndEvents)
{
    float start, stop;
    // With neither curves nor events the range is a full second, unlike the untouched object at
    // the end of this test.
    AnimationClip& empty = NewClip("empty");
    empty.GetRange(start, stop);
    EXPECT_EQ(start, 0.0F);
    EXPECT_EQ(stop, 1.0F);

    AnimationClip& events = NewClip("events");
    AddEvent(events, 0.5F, "a");
    AddEvent(events, 2.0F, "b");
    events.GetRange(start, stop);
    EXPECT_EQ(start, 0.5F);
    EXPECT_EQ(stop, 2.0F);

    // A single key gives a zero-length range at its own time and does not fall back to [0, 1].
    AnimationClip& single = NewClip("single");
    AddPositionCurve(single, "", VectorLine({{3.0F, Vector3f(1, 1, 1)}}));
    single.GetRange(start, stop);
    EXPECT_EQ(start, 3.0F);
    EXPECT_EQ(stop, 3.0F);

    // Never loaded: the constructor's range stands.
    AnimationClip* fresh = NewTestObject<AnimationClip>();
    fresh->GetRange(start, stop);
    EXPECT_EQ(start, 0.0F);
    EXPECT_EQ(stop, 0.0F);
    DestroyOneObject(fresh);
}

TEST_F(AnimationClipTest, PlainClipRoundTrip)
{
    AnimationClip& clip = NewClip("walk");
    AddRotationCurve(clip, "Arm", RotationSteps({{0.0F, Quaternionf(0, 0, 0, 1)}, {1.0F, Quaternionf(0, 1, 0, 0)}}));
    AddPositionCurve(clip, "", VectorLine({{0.0F, Vector3f(0, 0, 0)}, {2.0F, Vector3f(2, 4, 6)}}));
    AddFloatCurve(clip, "Arm", ClassID(AnimatedProbe), "m_Value", FloatLine({{0, 1}, {1, 2}}));
    AddEvent(clip, 0.25F, "Step");
    clip.GetEvents()[0].intParameter = 7;
    clip.SetWrapMode(kWrapRepeat);
    clip.SetSampleRate(30.0F);
    clip.SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));

    // Starts under a different name, so the final name check can pass only if the name came from
    // the written bytes.
    AnimationClip& copy = NewClip("copy");
    ReadObject(copy, WriteObject(clip));
    ASSERT_EQ(copy.GetRotationCurves().size(), 1u);
    EXPECT_EQ(copy.GetRotationCurves()[0].path, "Arm");
    EXPECT_EQ(copy.GetRotationCurves()[0].curve.GetKey(1).value, Quaternionf(0, 1, 0, 0));
    // Time 1 is halfway between the keys at 0 and 2, so the straight line gives half of (2, 4, 6).
    EXPECT_EQ(copy.GetPositionCurves()[0].curve.EvaluateClamp(1.0F), Vector3f(1, 2, 3));
    EXPECT_EQ(copy.GetFloatCurves()[0].attribute, "m_Value");
    EXPECT_EQ(copy.GetFloatCurves()[0].classID, ClassID(AnimatedProbe));
    ASSERT_EQ(copy.GetEvents().size(), 1u);
    EXPECT_EQ(copy.GetEvents()[0].functionName, "Step");
    EXPECT_EQ(copy.GetEvents()[0].intParameter, 7);
    EXPECT_EQ(copy.GetWrapMode(), kWrapRepeat);
    EXPECT_EQ(copy.GetSampleRate(), 30.0F);
    EXPECT_EQ(copy.GetBounds(), AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    EXPECT_EQ(std::string(copy.GetName()), "walk");
}

TEST_F(AnimationClipTest, CompressedClipReadsBackQuantised)
{
    AnimationClip& clip = NewClip("compressed");
    clip.SetCompressed(true);
    QuaternionCurve record = RotationRecord("Spine/Arm", {0.0F, 0.5F, 1.26F}, kCurvePingPong, kCurveRepeat);
    // Normalized because the packed form drops one component and rebuilds it from the unit length.
    record.curve.GetKey(1).value = NormalizeSafe(Quaternionf(0.3F, -0.2F, 0.1F, 0.9F));
    record.curve.GetKey(2).value = Quaternionf(0, 0, 0, -1);
    // Changing the in-slope alone makes the two sets differ, so 3 keys store 24 slopes instead of
    // 12.
    record.curve.GetKey(1).inSlope = Quaternionf(1, 0, 0, 0);
    clip.GetRotationCurves().push_back(record);

    AnimationClip& copy = NewClip("copy");
    ReadObject(copy, WriteObject(clip));
    ASSERT_EQ(copy.GetRotationCurves().size(), 1u);
    const QuaternionCurve& read = copy.GetRotationCurves()[0];
    EXPECT_EQ(read.path, "Spine/Arm");
    EXPECT_EQ(read.curve.GetPreInfinityInternal(), kCurvePingPong);
    EXPECT_EQ(read.curve.GetPostInfinityInternal(), kCurveRepeat);
    ASSERT_EQ(read.curve.GetKeyCount(), 3);
    // 0.5 s is 50 steps; the second difference is 76, which brings the sum for key 2 to 126.
    EXPECT_EQ(read.curve.GetKey(1).time, (float)(50 * 0.01));
    EXPECT_EQ(read.curve.GetKey(2).time, (float)(126 * 0.01));
    // The coarsest component has 9 bits over [-1, 1], a step of 2/511 or about 0.0039, so the
    // tolerance covers one step of truncation.
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(read.curve.GetKey(1).value[c], record.curve.GetKey(1).value[c], 0.005F) << c;
    // Here w is the omitted component: its size comes from the square root and its minus sign from
    // the header bit.
    EXPECT_NEAR(read.curve.GetKey(2).value.w, -1.0F, 1e-5F);
    // In- and out-slopes differ at key 1: both stored, so the out-slope stays 0.
    EXPECT_NEAR(read.curve.GetKey(1).inSlope.x, 1.0F, 1e-6F);
    EXPECT_NEAR(read.curve.GetKey(1).outSlope.x, 0.0F, 1e-6F);
}

TEST_F(AnimationClipTest, CompressedRecordEdgeCases)
{
    // Items are the stored time differences. The first case has steps 0, 50 and 126, hence 0, 50,
    // 76, and 76 fits in 7 bits. A lone key at 0 needs no bits. In the last case the key at -1
    // shifts both times, so they decode as 0 and 2 and not as -1 and 1.
    struct Case
    {
        std::vector<float> times;
        std::vector<uint32_t> items;
        int bitSize;
        std::vector<float> decoded;
    } cases[] = {
        {{0.0F, 0.5F, 1.26F}, {0, 50, 76}, 7, {0.0F, 0.5F, (float)(126 * 0.01)}},
        {{0.0F}, {0}, 0, {0.0F}},
        {{-1.0F, 1.0F}, {0, 200}, 8, {0.0F, 2.0F}},
    };
    for (const Case& c : cases)
    {
        CompressedAnimationCurve compressed;
        CompressQuaternionCurve(compressed, RotationRecord("p", c.times));
        EXPECT_EQ(Unpacked(compressed.m_Times), c.items);
        EXPECT_EQ(compressed.m_Times.m_BitSize, c.bitSize);
        if (c.bitSize == 0)
            EXPECT_TRUE(compressed.m_Times.m_Data.empty());
        // All slopes zero (and equal): range 0, only the in-slopes stored.
        EXPECT_EQ(compressed.m_Slopes.m_Range, 0.0F);
        // Four per key, the layout without out-slopes; the decoder then reuses each in-slope as
        // the out-slope, which is checked below.
        EXPECT_EQ(compressed.m_Slopes.m_NumItems, 4 * c.times.size());
        QuaternionCurve back;
        ASSERT_TRUE(DecompressQuaternionCurve(compressed, back));
        for (size_t i = 0; i < c.decoded.size(); ++i)
        {
            EXPECT_EQ(back.curve.GetKey((int)i).time, c.decoded[i]);
            EXPECT_NEAR(back.curve.GetKey((int)i).value.w, 1.0F, 1e-5F);
            // With w omitted, x is the 9-bit component: 0 is stored as 255 and reads back as
            // 255/255.5 - 1, about -0.002, which is within one step.
            EXPECT_NEAR(back.curve.GetKey((int)i).value.x, 0.0F, 2.0F / 511.0F);
            EXPECT_EQ(back.curve.GetKey((int)i).outSlope, Quaternionf(0, 0, 0, 0));
        }
    }

    PackedBitVectorQuat quats;
    // These differ only in the sign of w, so the sign bit tells their headers apart; each takes 4
    // bytes, which puts the second header at byte 4.
    Quaternionf values[] = {Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, -1)};
    PackQuaternionBitVector(quats, values, 2);
    EXPECT_EQ(quats.m_Data[0] & 7, 3);      // index 3, sign 0
    EXPECT_EQ((quats.m_Data[4] & 7), 7);    // index 3, sign 1
}

TEST_F(AnimationClipTest, CorruptCompressedRecordsAreRefused)
{
    CompressedAnimationCurve good;
    CompressQuaternionCurve(good, RotationRecord("p", {0.0F, 0.5F}));
    // Each entry breaks one requirement of the two-key record, which properly has 2 quaternions in
    // 8 bytes and 8 slopes.
    struct Case
    {
        const char* what;
        std::function<void(CompressedAnimationCurve&)> spoil;
    } cases[] = {
        {"bit size above 32", [](CompressedAnimationCurve& c) { c.m_Times.m_BitSize = 40; }},
        {"time data too short", [](CompressedAnimationCurve& c) { c.m_Times.m_Data.clear(); }},
        {"more quaternions than keys", [](CompressedAnimationCurve& c) { c.m_Values.m_NumItems = 3; }},
        {"quaternion data too short", [](CompressedAnimationCurve& c) { c.m_Values.m_Data.resize(5); }},
        {"slope count neither 4n nor 8n", [](CompressedAnimationCurve& c) { c.m_Slopes.m_NumItems = 5; }},
        {"huge count without data", [](CompressedAnimationCurve& c) {
             // Zero-bit items need no data, so the time vector passes its own check. The mismatch
             // with the 2 quaternions is what refuses the record, before any array of this size is
             // allocated.
             c.m_Times.m_NumItems = 0x40000000;
             c.m_Times.m_BitSize = 0;
         }},
    };
    for (const Case& c : cases)
    {
        // A fresh copy for each case keeps the damage of one from hiding the effect of the next.
        CompressedAnimationCurve bad = good;
        c.spoil(bad);
        // Begins with three keys and another path, so the checks can see both the emptying and the
        // path taken from the refused record.
        QuaternionCurve out = RotationRecord("old", {0.0F, 1.0F, 2.0F});
        EXPECT_FALSE(DecompressQuaternionCurve(bad, out)) << c.what;
        EXPECT_EQ(out.curve.GetKeyCount(), 0) << c.what;
        EXPECT_EQ(out.path, "p") << c.what;
    }

    // Through the clip's reader: the bad curve is emptied and named in an error.
    AnimationClip& clip = NewClip("bad");
    clip.SetCompressed(true);
    clip.GetRotationCurves().push_back(RotationRecord("Arm", {0.0F, 1.0F}));
    std::vector<uint8_t> bytes = WriteObject(clip);
    AnimationClip::CompressedCurves compressed;
    // Compressed separately to learn which time bytes and bit size to look for in the written
    // object.
    clip.CompressRotationCurves(compressed);
    // Spoil the stored bit size of the times (the first byte after the time data, aligned).
    const std::vector<uint8_t> timeData = compressed[0].m_Times.m_Data;
    // Looks for a length, the time data, padding to 4 bytes and the bit size. Steps 0 and 100 take
    // 7 bits each, 14 in total, so the data is 2 bytes long and the bit size lies 4 + 4 = 8 bytes
    // after the start of the length.
    for (size_t i = 0; i + timeData.size() + 4 < bytes.size(); ++i)
    {
        if (std::equal(timeData.begin(), timeData.end(), bytes.begin() + i + 4) &&
            bytes[i] == timeData.size() && bytes[i + 4 + ((timeData.size() + 3) & ~3u)] == compressed[0].m_Times.m_BitSize)
        {
            // 200 exceeds the limit of 32 bits, so the record is refused whatever its data length.
            bytes[i + 4 + ((timeData.size() + 3) & ~3u)] = 200;
            break;
        }
    }
    AnimationClip& copy = NewClip("copy");
    ReadObject(copy, bytes);
    ASSERT_EQ(copy.GetRotationCurves().size(), 1u);
    // The curve entry itself survives without keys, so the list keeps its size although the
    // rotation data is lost.
    EXPECT_EQ(copy.GetRotationCurves()[0].curve.GetKeyCount(), 0);
    EXPECT_TRUE(m_Log.Contains("the compressed rotation curve 'Arm' is corrupt"));
}

TEST_F(AnimationClipTest, NegativeKeysLogOnceWhenCompressed)
{
    // The second case is negative too, but so slightly that no message is expected.
    struct Case
    {
        float firstTime;
        bool logs;
    } cases[] = {{-0.5F, true}, {-0.000005F, false}};
    for (const Case& c : cases)
    {
        // Without this the second case would still count the message logged by the first.
        m_Log.Clear();
        AnimationClip& clip = NewClip("neg");
        clip.SetCompressed(true);
        clip.GetRotationCurves().push_back(RotationRecord("a", {c.firstTime, 1.0F}));
        // Two curves have the negative key, yet one message is expected, which shows that logging
        // is per clip and not per curve.
        clip.GetRotationCurves().push_back(RotationRecord("b", {c.firstTime, 1.0F}));
        // The bytes are not needed; writing is what triggers the message.
        WriteObject(clip);
        EXPECT_EQ(m_Log.Count("contains negative time keys"), c.logs ? 1 : 0) << c.firstTime;
        if (c.logs)
        {
            const LogCapture::Entry entry = m_Log.Find("contains negative time keys");
            EXPECT_EQ("Runtime/Animation/AnimationClip", entry.file);
            EXPECT_EQ(995, entry.line);
            EXPECT_EQ(kLog, entry.mode);
            EXPECT_EQ(clip.GetInstanceID(), entry.instanceID);
        }
    }
    // The table is keyed by type and field name, and the entry for m_Compressed must list
    // m_UseCompression as a convertible name.
    const AllowedNameConversions& renames = GetAllowedNameConversions();
    auto found = renames.find(std::make_pair("AnimationClip", "m_Compressed"));
    ASSERT_NE(found, renames.end());
    EXPECT_EQ(found->second.count("m_UseCompression"), 1u);
}

// Single precision rounds log2(d + 1) down to a whole number for some large d (2^24 among them),
// which would leave the time one bit short and read it back as 0.
TEST_F(AnimationClipTest, LargeTimeStepsKeepEveryBit)
{
    // Times 100, the inputs come to 16777216 and 2097152 steps once the float product is rounded.
    // A power of two 2^k takes k + 1 bits, hence the widths 25 and 22.
    struct Case
    {
        float secondTime;
        uint32_t step;
        int bitSize;
    } cases[] = {{167772.16F, 1u << 24, 25}, {20971.52F, 1u << 21, 22}};
    for (const Case& c : cases)
    {
        CompressedAnimationCurve compressed;
        CompressQuaternionCurve(compressed, RotationRecord("p", {0.0F, c.secondTime}));
        EXPECT_EQ(compressed.m_Times.m_BitSize, c.bitSize) << c.step;
        EXPECT_EQ(Unpacked(compressed.m_Times), (std::vector<uint32_t>{0, c.step}));
        QuaternionCurve back;
        ASSERT_TRUE(DecompressQuaternionCurve(compressed, back));
        // Compares against the step count and not the input time, since decoding multiplies whole
        // steps by 0.01 in double before narrowing to float.
        EXPECT_EQ(back.curve.GetKey(1).time, (float)(c.step * 0.01)) << c.step;
    }
}
