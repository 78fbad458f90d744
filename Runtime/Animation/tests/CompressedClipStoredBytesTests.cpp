#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Animation/tests/AnimationTestSupport.h"
#include "tests/fixtures/GoldenBytes.h"

namespace
{
// Curves of one to many keys, some starting before 0, some with out-slopes unlike their
// in-slopes, with rotations whose largest component is each of the four in turn.
QuaternionCurve SpreadCurve(GoldenSpread& spread, int keyCount, float firstTime, bool distinctOutSlopes)
{
    QuaternionCurve record;
    record.path = "Root/Bone" + std::to_string(keyCount);
    std::vector<QuaternionKeyframe> keys;
    float time = firstTime;
    for (int i = 0; i < keyCount; ++i)
    {
        Quaternionf q(spread.Next(-0.6F, 0.6F), spread.Next(-0.6F, 0.6F), spread.Next(-0.6F, 0.6F),
                      spread.Next(-0.6F, 0.6F));
        q[i % 4] = i % 2 ? -0.9F : 0.9F;
        QuaternionKeyframe key(time, NormalizeSafe(q));
        for (int c = 0; c < 4; ++c)
        {
            key.inSlope[c] = spread.Next(-4.0F, 7.0F);
            key.outSlope[c] = distinctOutSlopes ? spread.Next(-3.0F, 2.0F) : key.inSlope[c];
        }
        keys.push_back(key);
        time += spread.Next(0.0F, 2.5F);
    }
    record.curve.SetKeys(keys.data(), keys.data() + keys.size());
    record.curve.SetPreInfinityInternal(kCurvePingPong);
    record.curve.SetPostInfinityInternal(kCurveRepeat);
    return record;
}

class CompressedClipStoredBytes : public AnimationTest
{
};
} // namespace

// The stored form of compressed rotation curves as the engine wrote it before: clips written
// by earlier builds must keep loading, and new ones must read the same.
TEST_F(CompressedClipStoredBytes, ClipWritesTheBytesOfEarlierBuilds)
{
    GoldenSpread spread(11);
    AnimationClip& clip = NewClip("golden");
    clip.SetCompressed(true);
    clip.GetRotationCurves().push_back(SpreadCurve(spread, 1, 0.0F, false));
    clip.GetRotationCurves().push_back(SpreadCurve(spread, 7, -0.75F, false));
    clip.GetRotationCurves().push_back(SpreadCurve(spread, 23, 0.3F, true));
    ExpectGoldenBytes(WriteObject(clip), std::string(ORVEX_ANIMATION_FIXTURES) + "/compressed-clip.bin");
}
