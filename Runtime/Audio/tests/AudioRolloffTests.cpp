// Distance roll-off modes and curves, the pan-level and spread reads, and the curve repairs.

#include "Runtime/Audio/AudioSourceRolloff.h"
#include "Runtime/Audio/tests/AudioTestSupport.h"

// One source serves all the rows, so each row sets whatever the gain depends on. The scale is
// written straight into the manager's field, so AwakeFromLoad runs again before the gain is read.
TEST_F(AudioTest, RolloffGainByModeAndDistance)
{
    StartAudio();
    AudioSource& source = NewSource("rolloff", nullptr);
    struct Case
    {
        const char* name;
        int mode;
        float minDistance, maxDistance, scale, distance, gain;
    };
    // The logarithmic rows fit min / (min + scale * (distance - min)): at distance 4 with min 1,
    // scale 1 gives 1/4 and scale 2 gives 1 / (1 + 2 * 3) = 1/7. The linear row at 6 gives (11 -
    // 6) / (11 - 1) = 0.5. The custom rows read the default curve at distance / max, so 5 of 10
    // gives 0.5.
    const Case cases[] = {
        {"log inside min", 0, 1, 500, 1, 0.5f, 1.0f},
        {"log beyond min", 0, 1, 500, 1, 4, 0.25f},
        {"log scaled", 0, 1, 500, 2, 4, 1.0f / 7.0f},
        {"log min zero", 0, 0, 500, 1, 3, 0.0f},
        {"linear half", 1, 1, 11, 1, 6, 0.5f},
        {"linear inside", 1, 1, 11, 1, 0.5f, 1.0f},
        {"linear beyond", 1, 1, 11, 1, 20, 0.0f},
        {"linear no range", 1, 5, 5, 1, 20, 1.0f},
        {"custom start", 2, 1, 10, 1, 0, 1.0f},
        {"custom end", 2, 1, 10, 1, 10, 0.0f},
        {"custom half", 2, 1, 10, 1, 5, 0.5f},
        {"custom beyond clamps", 2, 1, 10, 1, 30, 0.0f},
        {"custom max zero", 2, 0, 0, 1, 3, 1.0f},
        {"other mode", 3, 1, 10, 1, 50, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The minimum goes first because SetMaxDistance does not go below the minimum in force: in
        // the "custom max zero" row a maximum of 0 set first would be held at 1, the previous
        // row's minimum.
        source.SetMinDistance(c.minDistance);
        source.SetMaxDistance(c.maxDistance);
        source.SetRolloffMode(c.mode);
        m_Audio->m_RolloffScale = c.scale;
        m_Audio->AwakeFromLoad(0);
        EXPECT_NEAR(c.gain, source.CalculateRolloffGain(c.distance), 1e-5f);
    }
}

// Main and one-shot channels both lead back to their source through the channel's user data, which
// is all the roll-off callback has to go by.
TEST_F(AudioTest, RolloffCallbackFindsTheSourceThroughTheChannel)
{
    StartAudio();
    AudioClip& clip = LoadClip(LevelWav(0.5f, 44100), 0, true);
    AudioSource& source = NewSource("owner", &clip);
    source.SetRolloffMode(1);
    source.SetMaxDistance(11);
    source.Play();
    source.PlayOneShot(clip, 1.0f);
    EXPECT_EQ(&source, AudioChannelGetSource(source.m_Channel));
    EXPECT_EQ(&source, AudioChannelGetSource(source.GetOneShots()[0]->channel));
    // The minimum distance is still the default, and the gain of 0.5 fits a minimum of 1: (11 - 6)
    // / (11 - 1).
    EXPECT_NEAR(0.5f, AudioRolloffCallback(source.GetOneShots()[0]->channel, 6.0f), 1e-5f);
    // With no source behind the channel the callback answers 0, which is silence, not full level.
    source.m_Channel->setUserData(nullptr);
    EXPECT_EQ(0.0f, AudioRolloffCallback(source.m_Channel, 1.0f));
}

TEST_F(AudioTest, PanLevelAndSpreadCurvesAreReadAtTheDistance)
{
    AnimationCurve oneKey;
    // A single key is a constant: neither its time of 0.7 nor a distance of a hundred times the
    // maximum changes the 0.3.
    oneKey.AddKey(Keyframe(0.7f, 0.3f));
    EXPECT_FLOAT_EQ(0.3f, EvaluateCurveAtDistance(oneKey, 1000.0f, 10.0f));
    // The last key lies at time 0.5, so with a maximum of 10 the curve ends at distance 5, and 9
    // is already past it.
    AnimationCurve twoKeys;
    twoKeys.AddKey(Keyframe(0.0f, 0.0f));
    twoKeys.AddKey(Keyframe(0.5f, 1.0f));
    // Beyond max distance x the last key's time the last key is read.
    EXPECT_FLOAT_EQ(1.0f, EvaluateCurveAtDistance(twoKeys, 9.0f, 10.0f));
    EXPECT_FLOAT_EQ(0.0f, EvaluateCurveAtDistance(twoKeys, 0.0f, 10.0f));

    StartAudio();
    AudioSource& source = NewSource("levels", nullptr);
    // SetPanLevel replaces the curve by one constant key and clamps the level to 0..1, so 1.5
    // becomes 1 and -1 becomes 0.
    source.SetPanLevel(1.5f);
    ASSERT_EQ(1, source.GetPanLevelCurve().GetKeyCount());
    EXPECT_EQ(1.0f, source.GetPanLevelCurve().GetKey(0).value);
    source.SetPanLevel(-1.0f);
    EXPECT_EQ(0.0f, source.GetPanLevelCurve().GetKey(0).value);
}

// The 3D update hands the curves' values to the kit as they are: a value in range arrives
// exactly, one out of range is refused by the kit, which keeps the level it had.
TEST_F(AudioTest, PanLevelAndSpreadReachTheKitAsTheCurvesGiveThem)
{
    StartAudio();
    NewListener("ear");
    AudioClip& clip = LoadClip(LevelWav(0.5f, 44100), 0, true);
    AudioSource& source = NewSource("curves", &clip, true);
    source.SetMaxDistance(10);
    // Both curves are edited in place through the references that the getters return, and both get
    // the same keys: 0.25 at the source and 1.5 at the maximum distance.
    for (AnimationCurve* curve : {&source.GetPanLevelCurve(), &source.GetSpreadCurve()})
    {
        *curve = AnimationCurve();
        curve->AddKey(Keyframe(0.0f, 0.25f));
        curve->AddKey(Keyframe(1.0f, 1.5f));
    }
    source.Play();
    // The order of the rows matters. At z 0 both curves give 0.25, which is a spread of 0.25 * 360
    // = 90 degrees. At z 20, past the maximum of 10, they give 1.5, which the kit refuses for
    // both, so the first row's levels must still stand.
    struct Case
    {
        float z;
        float panLevel, spread;
    } cases[] = {{0.0f, 0.25f, 90.0f}, {20.0f, 0.25f, 90.0f}};
    for (const Case& c : cases)
    {
        source.GetTransform().SetPosition(Vector3f(0, 0, c.z));
        Mix(1);
        float level = -1, spread = -1;
        ASSERT_EQ(AudioKit::kOK, source.m_Channel->get3DPanLevel(&level));
        ASSERT_EQ(AudioKit::kOK, source.m_Channel->get3DSpread(&spread));
        EXPECT_FLOAT_EQ(c.panLevel, level) << c.z;
        EXPECT_FLOAT_EQ(c.spread, spread) << c.z;
    }
}

TEST_F(AudioTest, DefaultCurvesAndTheirRepairs)
{
    StartAudio();
    AudioSource* fresh = NewTestObject<AudioSource>();
    // A constructed source has no roll-off keys until its consistency check.
    EXPECT_EQ(0, fresh->GetCustomRolloffCurve().GetKeyCount());
    EXPECT_EQ(1.0f, fresh->GetPanLevelCurve().GetKey(0).value);
    EXPECT_EQ(0.0f, fresh->GetSpreadCurve().GetKey(0).value);
    // Reset gives the roll-off curve its two keys; the key count is asserted first because the
    // next lines index both.
    fresh->Reset();
    ASSERT_EQ(2, fresh->GetCustomRolloffCurve().GetKeyCount());
    EXPECT_EQ(1.0f, fresh->GetCustomRolloffCurve().GetKey(0).value);
    EXPECT_EQ(1.0f, fresh->GetCustomRolloffCurve().GetKey(1).time);

    AnimationCurve loud;
    loud.AddKey(Keyframe(0.0f, 3.0f));
    fresh->SetCustomRolloffCurve(loud);
    // Written through the reference, so the bad value stays in the curve until CheckConsistency
    // clamps it to 0.
    fresh->GetSpreadCurve().GetKey(0).value = -2.0f;
    fresh->SetMinDistance(4.0f);
    fresh->SetMaxDistance(2.0f);
    // The maximum cannot be set below the minimum: asking for 2 with a minimum of 4 leaves 4.
    EXPECT_EQ(4.0f, fresh->GetMaxDistance());
    fresh->CheckConsistency();
    EXPECT_EQ(1.0f, fresh->GetCustomRolloffCurve().GetKey(0).value);
    EXPECT_EQ(0.0f, fresh->GetSpreadCurve().GetKey(0).value);
    EXPECT_FLOAT_EQ(4.000001f, fresh->GetMaxDistance());
    // This source was made without a game object, so the test destroys it itself.
    DestroyOneObject(fresh);
}
