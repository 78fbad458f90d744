// The mixer: levels through channels and groups, the DSP clock and delays,
// unit chains, 3D roll-off, reverbs, streams and the WAV writer.

#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <thread>

#include <gtest/gtest.h>

#include "External/AudioKit/tests/AudioKitTestSupport.h"

using namespace AudioKit;
using namespace AudioKitTest;

namespace
{
// The gain of a centred mono sound on each side, -3 dB or about 0.7071, so a level of 0.5 arrives
// as 0.3536.
const float kCentre = std::sqrt(0.5f);

// Each test gets a system of its own, so its DSP clock starts at zero and no channel of another
// test is in the mix.
class AudioKitMixer : public ::testing::Test
{
protected:
    MixedSystem kit;
    // One second of a constant mono level at 44.1 kHz.
    Sound* Level(float value, unsigned int mode = kModeCreateSample, size_t frames = 44100)
    {
        // Float samples store the level exactly, which allows the tight tolerances of these tests.
        return kit.Create(Encode(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100, Constant(frames, 1, value)), mode);
    }
    // Starting paused lets a test set volume, group or delay before the first frame is mixed.
    Channel* Play(Sound* sound, bool paused = false)
    {
        Channel* channel = nullptr;
        EXPECT_EQ(kOK, kit.system->playSound(-1, sound, paused, &channel));
        return channel;
    }
};

// The first frame whose left sample is not silent, or -1.
long FirstSound(const std::vector<float>& frames, int channels)
{
    // Looks at the left sample of each frame, so a sound that is only on the right is not found.
    // The index is divided by the channel count to give a frame.
    for (size_t i = 0; i < frames.size(); i += channels)
        if (std::fabs(frames[i]) > 1e-6f)
            return long(i / channels);
    return -1;
}
}

TEST_F(AudioKitMixer, LevelsThroughChannelAndGroups)
{
    // The settings of one run and the levels expected on each side for a source of 0.5.
    struct Case
    {
        const char* name;
        float channelVolume, pan, groupVolume, parentVolume;
        bool mute, paused;
        float left, right;
    };
    const Case cases[] = {
        {"centred", 1, 0, 1, 1, false, false, 0.5f * kCentre, 0.5f * kCentre},
        {"half volume", 0.5f, 0, 1, 1, false, false, 0.25f * kCentre, 0.25f * kCentre},
        {"hard left", 1, -1, 1, 1, false, false, 0.5f, 0.0f},
        {"hard right", 1, 1, 1, 1, false, false, 0.0f, 0.5f},
        {"nested groups", 1, 0, 0.5f, 0.5f, false, false, 0.125f * kCentre, 0.125f * kCentre},
        {"muted", 1, 0, 1, 1, true, false, 0, 0},
        {"paused", 1, 0, 1, 1, false, true, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Sound* sound = Level(0.5f);
        ChannelGroup *group = nullptr, *parent = nullptr;
        ASSERT_EQ(kOK, kit.system->createChannelGroup("group", &group));
        ASSERT_EQ(kOK, kit.system->createChannelGroup("parent", &parent));
        ASSERT_EQ(kOK, kit.master->addGroup(parent));
        // Makes the chain master, parent, group. The volumes along it multiply: in the nested case
        // 0.5 * 0.5 * 0.5 gives 0.125 before the centre gain.
        ASSERT_EQ(kOK, parent->addGroup(group));
        group->setVolume(c.groupVolume);
        parent->setVolume(c.parentVolume);
        // Held until the settings below are in place, so the first mixed frame already has the
        // final level.
        Channel* channel = Play(sound, true);
        channel->setChannelGroup(group);
        channel->setVolume(c.channelVolume);
        channel->setPan(c.pan);
        channel->setMute(c.mute);
        // Comes last because, except in the paused case, this is what starts the sound.
        channel->setPaused(c.paused);
        std::vector<float> mixed = kit.Mix(1);
        EXPECT_NEAR(c.left, mixed[0], 1e-5f);
        EXPECT_NEAR(c.right, mixed[1], 1e-5f);
        // The sound lasts a second and only one block was mixed. Left alive, it would add to the
        // level of the next case.
        sound->release();
        group->release();
        parent->release();
    }
}

TEST_F(AudioKitMixer, GroupWithoutParentIsMixedBesideTheMaster)
{
    Sound* sound = Level(0.5f);
    ChannelGroup* loose = nullptr;
    kit.system->createChannelGroup(nullptr, &loose);
    kit.master->setVolume(0.0f);
    Channel* channel = Play(sound);
    channel->setChannelGroup(loose);
    // The master's units never see it.
    EXPECT_EQ(0.0f, kit.Mix(1)[0]);
    ChannelGroup* parent = nullptr;
    // Having no parent is a normal answer, not an error: the call succeeds and gives null.
    EXPECT_EQ(kOK, loose->getParentGroup(&parent));
    EXPECT_EQ(nullptr, parent);
    // A group inside itself would make the tree of groups a loop, so this is refused.
    EXPECT_EQ(kErrInvalidParam, loose->addGroup(loose));
}

// Every sound source has a dry and a wet group of its own, nearly all of them silent at a time:
// only a group that sounds holds a mix buffer, and a silent one costs no mixing memory.
TEST_F(AudioKitMixer, SilentGroupsHoldNoMixBuffer)
{
    auto heapInUse = [] {
        // Large blocks are mapped outside the heap and counted in hblkhd, so both figures are
        // needed to see every kind of buffer.
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    std::vector<ChannelGroup*> groups(400);
    for (ChannelGroup*& group : groups)
    {
        ASSERT_EQ(kOK, kit.system->createChannelGroup("source", &group));
        ASSERT_EQ(kOK, kit.master->addGroup(group));
    }
    Sound* sound = Level(0.5f);
    // Of the 400 groups just this one gets a sound, and before anything is mixed.
    Play(sound)->setChannelGroup(groups[200]);
    // Measured after the groups and the sound exist, so the growth is that of mixing alone. It
    // includes the returned block of 256 * 2 * 4 = 2048 bytes, far below the limit.
    const size_t before = heapInUse();
    std::vector<float> mixed = kit.Mix(1);
    const size_t grown = heapInUse() - before;
    EXPECT_NEAR(0.5f * kCentre, mixed[0], 1e-5f);
    // A buffer for each group would be 400 blocks of 256 stereo frames, 800 KB.
    EXPECT_LT(grown, 100u * 1024) << grown << " bytes for one block";
    sound->release();
    for (ChannelGroup* group : groups)
        group->release();
}

TEST_F(AudioKitMixer, EndedChannelHandleTurnsInvalidAndLoopingOneGoesOn)
{
    // 300 frames end inside the second block of 256, so four blocks see one channel finish and the
    // other wrap.
    Sound* shortSound = Level(0.5f, kModeCreateSample, 300);
    Channel* once = Play(shortSound);
    Channel* looped = Play(shortSound, true);
    looped->setMode(kModeLoopNormal);
    looped->setPaused(false);
    std::vector<float> mixed = kit.Mix(4);
    bool playing = true;
    // The call fails but still writes false, so a caller that looks only at the flag gets the
    // right answer.
    EXPECT_EQ(kErrInvalidHandle, once->isPlaying(&playing));
    EXPECT_FALSE(playing);
    EXPECT_EQ(kErrInvalidHandle, once->getPaused(&playing));
    EXPECT_EQ(kOK, looped->isPlaying(&playing));
    EXPECT_TRUE(playing);
    // Frame 400: only the looping channel sounds.
    EXPECT_NEAR(0.5f * kCentre, mixed[2 * 400], 1e-5f);
    EXPECT_EQ(kOK, looped->stop());
    // Stopping invalidates the handle at once; no block has to be mixed in between.
    EXPECT_EQ(kErrInvalidHandle, looped->stop());
    // A new play reuses the voice with a new generation: the old handles stay invalid.
    Channel* again = Play(shortSound);
    EXPECT_NE(again, looped);
    EXPECT_EQ(kErrInvalidHandle, looped->setVolume(1.0f));
}

TEST_F(AudioKitMixer, ChannelFrequencyResamples)
{
    Sound* sound = Level(0.5f, kModeCreateSample, 512);
    Channel* channel = Play(sound, true);
    // Half the output rate, so each source frame covers two output frames.
    channel->setFrequency(22050.0f);
    channel->setPaused(false);
    std::vector<float> mixed = kit.Mix(5);
    // Half speed: 512 frames last 1024 output frames.
    EXPECT_NEAR(0.5f * kCentre, mixed[2 * 1020], 1e-5f);
    // A few frames past the end at 1024, to stay clear of the edge where the resampler runs out of
    // input.
    EXPECT_EQ(0.0f, mixed[2 * 1030]);
}

TEST_F(AudioKitMixer, DelayedStartsCountFromTheDSPClock)
{
    Sound* sound = Level(0.5f);
    // Moves the clock off zero, to 3 * 256 = 768, so a delay wrongly counted from the channel's
    // start or from zero would show.
    kit.Mix(3);
    // Keeps a block from being mixed between reading the clock and setting the start, which would
    // make the start time stale.
    kit.system->lockDSP();
    unsigned int high = 0, low = 0;
    kit.system->getDSPClock(&high, &low);
    EXPECT_EQ(0u, high);
    EXPECT_EQ(3u * kit.blockLength, low);
    Channel* channel = Play(sound, true);
    // The delay is an absolute clock time: 768 + 300 = 1068. The next mix begins at 768, so the
    // sound enters at its frame 300, in the middle of the second block.
    channel->setDelay(kDelayDSPClockStart, high, low + 300);
    channel->setPaused(false);
    kit.system->unlockDSP();
    std::vector<float> mixed = kit.Mix(3);
    EXPECT_EQ(300, FirstSound(mixed, 2));
    // A start far ahead across the 32-bit boundary waits.
    Channel* later = Play(sound);
    // The high word counts units of 2^32 frames, so this start is some 27 hours away at 44.1 kHz.
    later->setDelay(kDelayDSPClockStart, 1, 0);
    unsigned int h = 0, l = 0;
    later->getDelay(kDelayDSPClockStart, &h, &l);
    EXPECT_EQ(1u, h);
    EXPECT_EQ(0u, l);
}

namespace
{
// A DSP read callback. The length is in frames and the samples are interleaved, so the loop covers
// length times channels floats; zero reports success.
int HalveBlock(DSPState*, float* in, float* out, unsigned int length, int inChannels, int)
{
    for (unsigned int i = 0; i < length * unsigned(inChannels); i++)
        out[i] = in[i] * 0.5f;
    return 0;
}
}

TEST_F(AudioKitMixer, UnitsOnAGroupProcessItsMixUnlessBypassed)
{
    Sound* sound = Level(0.5f);
    ChannelGroup* group = nullptr;
    kit.system->createChannelGroup("wet", &group);
    kit.master->addGroup(group);
    DSPDescription description = {};
    description.read = HalveBlock;
    DSP* halve = nullptr;
    ASSERT_EQ(kOK, kit.system->createDSP(&description, &halve));
    ASSERT_EQ(kOK, group->addDSP(halve, nullptr));
    // A unit sits in one chain at a time. It has to be removed from the first before another can
    // take it.
    EXPECT_EQ(kErrDSPConnection, kit.master->addDSP(halve, nullptr));
    Channel* channel = Play(sound);
    channel->setChannelGroup(group);
    EXPECT_NEAR(0.25f * kCentre, kit.Mix(1)[0], 1e-5f);
    // Bypass leaves the unit in the chain and passes the mix through unchanged, so the level
    // returns to 0.5 before the centre gain.
    halve->setBypass(true);
    EXPECT_NEAR(0.5f * kCentre, kit.Mix(1)[0], 1e-5f);
    halve->setBypass(false);
    halve->remove();
    // Starts at -1, so a zero shows that the call wrote its answer.
    int count = -1;
    group->getNumDSPs(&count);
    EXPECT_EQ(0, count);
    EXPECT_NEAR(0.5f * kCentre, kit.Mix(1)[0], 1e-5f);

    // A unit played as a channel's sound produces its output there.
    description.read = [](DSPState*, float*, float* out, unsigned int length, int, int outChannels) {
        // Needs no input and fills every output channel, as a source at the head of a channel
        // must.
        for (unsigned int i = 0; i < length * unsigned(outChannels); i++)
            out[i] = 0.125f;
        return 0;
    };
    DSP* generator = nullptr;
    kit.system->createDSP(&description, &generator);
    // Silences the first sound, so the generator is measured alone.
    channel->stop();
    Channel* played = nullptr;
    ASSERT_EQ(kOK, kit.system->playDSP(-1, generator, false, &played));
    // The generator's 0.125 arrives without the centre gain that a mono sound would get.
    EXPECT_NEAR(0.125f, kit.Mix(1)[0], 1e-5f);
}

TEST_F(AudioKitMixer, ReverbUnitAndZoneLeaveATail)
{
    // Only 64 frames long, so it is over within the first block and whatever sounds much later
    // must be reverberation.
    Sound* click = Level(0.8f, kModeCreateSample, 64);
    DSP* reverb = nullptr;
    ASSERT_EQ(kOK, kit.system->createDSPByType(kDSPTypeSFXReverb, &reverb));
    reverb->setParameter(kReverbRoom, 0.0f);
    reverb->setParameter(kReverbDecayTime, 2.0f);
    float room = -1;
    reverb->getParameter(kReverbRoom, &room);
    EXPECT_EQ(0.0f, room);
    ChannelGroup* wet = nullptr;
    kit.system->createChannelGroup("wet", &wet);
    kit.master->addGroup(wet);
    wet->addDSP(reverb, nullptr);
    Play(click)->setChannelGroup(wet);
    std::vector<float> mixed = kit.Mix(40);
    float tail = 0.0f;
    // Index 2 * 4000 is frame 4000, about 90 ms in and long after the click; 40 blocks give 10240
    // frames to search.
    for (size_t i = 2 * 4000; i < mixed.size(); i++)
        tail = std::max(tail, std::fabs(mixed[i]));
    EXPECT_GT(tail, 1e-3f);
    // Must be gone before the zone is tested, because the pass outside the zone expects exact
    // silence.
    reverb->release();

    // A 3D reverb acts only while the listener is within its distances.
    Reverb* zone = nullptr;
    ASSERT_EQ(kOK, kit.system->createReverb(&zone));
    ReverbProperties properties = {};
    properties.room = -1000;
    properties.decayTime = 2.0f;
    properties.decayHFRatio = 0.5f;
    properties.diffusion = 100;
    zone->setProperties(&properties);
    Vector at = {100, 0, 0};
    // Centred at x = 100 with distances 5 and 10, so a listener at 0 is far outside and one at 100
    // is at the very centre.
    zone->set3DAttributes(&at, 5, 10);
    zone->setActive(true);
    // The outside pass has to come first: a tail left over from the inside pass would break its
    // comparison with exact zero.
    for (bool inside : {false, true})
    {
        Vector listener = {inside ? 100.0f : 0.0f, 0, 0};
        kit.system->set3DListenerAttributes(0, &listener, nullptr, nullptr, nullptr);
        // Lets the listener's move take effect and earlier sound run out before the click is
        // played.
        kit.Mix(40);
        Play(click);
        std::vector<float> out = kit.Mix(40);
        float zoneTail = 0.0f;
        for (size_t i = 2 * 4000; i < out.size(); i++)
            zoneTail = std::max(zoneTail, std::fabs(out[i]));
        if (inside)
            EXPECT_GT(zoneTail, 1e-3f);
        else
            EXPECT_EQ(0.0f, zoneTail);
    }
}

namespace
{
// The roll-off callback is a plain function without captures, so it reports to the test through
// globals. They are atomic because a mixer may call it from another thread.
std::atomic<int> gRolloffCalls{0};
std::atomic<float> gLastDistance{0};
// Answers 0.5 only if the channel it is given returns user data. The mixed level thus also proves
// that the callback can use the channel handle.
float HalfGain(Channel* channel, float distance)
{
    gRolloffCalls++;
    gLastDistance = distance;
    void* user = nullptr;
    channel->getUserData(&user);
    return user ? 0.5f : 0.0f;
}
}

TEST_F(AudioKitMixer, ThreeDChannelsAskTheRolloffCallbackAndPanByDirection)
{
    kit.system->set3DRolloffCallback(HalfGain);
    Sound* sound = Level(0.5f, kModeCreateSample | kMode3D | kModeCustomRolloff);
    Channel* channel = Play(sound, true);
    int owner = 1;
    // Any non-null address will do, as the callback tests for presence and does not read the
    // value.
    channel->setUserData(&owner);
    // The listener is at the origin, so the distance is the root of 9 + 16, which is 5.
    Vector position = {3, 0, 4};
    EXPECT_EQ(kOK, channel->set3DAttributes(&position, nullptr));
    channel->set3DPanLevel(0.0f);
    channel->setPaused(false);
    std::vector<float> mixed = kit.Mix(1);
    EXPECT_GT(gRolloffCalls.load(), 0);
    EXPECT_FLOAT_EQ(5.0f, gLastDistance.load());
    // Pan level 0: a plain 2D sound.
    EXPECT_NEAR(0.5f * kCentre, mixed[0], 1e-5f);

    channel->set3DPanLevel(1.0f);
    Vector right = {10, 0, 0};
    channel->set3DAttributes(&right, nullptr);
    mixed = kit.Mix(1);
    EXPECT_NEAR(0.0f, mixed[0], 1e-5f);
    // A sound fully to the right leaves the left silent, and the callback's gain halves the
    // source: 0.5 * 0.5 = 0.25.
    EXPECT_NEAR(0.25f, mixed[1], 1e-5f);

    // Without custom roll-off the kit's inverse roll-off applies: min 1, distance 10 gives 0.1.
    Sound* plain = Level(0.5f, kModeCreateSample | kMode3D);
    Channel* other = Play(plain, true);
    // The channel with custom roll-off is still sounding and would add to the level measured next.
    channel->stop();
    Vector ahead = {0, 0, 10};
    other->set3DAttributes(&ahead, nullptr);
    other->setPaused(false);
    mixed = kit.Mix(1);
    // Straight ahead is centred, so 0.5 * 0.1 = 0.05 is split between the sides with the centre
    // gain.
    EXPECT_NEAR(0.05f * kCentre, mixed[0], 1e-4f);
    // A channel that plays a 2D sound has no position to set.
    EXPECT_EQ(kErrNeeds3D, Play(Level(0.1f))->set3DAttributes(&ahead, nullptr));
}

namespace
{
// What the user callbacks record. Each sound finds its own counter through its user data.
struct Counter
{
    int reads = 0;
    unsigned int lastPosition = 99;
};
// Fills the buffer with a constant 0.25. The size is in bytes, so a quarter of it is the number of
// floats.
int CountingRead(Sound* sound, void* data, unsigned int bytes)
{
    void* user = nullptr;
    sound->getUserData(&user);
    static_cast<Counter*>(user)->reads++;
    float* out = static_cast<float*>(data);
    for (unsigned int i = 0; i < bytes / 4; i++)
        out[i] = 0.25f;
    return 0;
}
int CountingSetPosition(Sound* sound, int, unsigned int position, int)
{
    void* user = nullptr;
    sound->getUserData(&user);
    static_cast<Counter*>(user)->lastPosition = position;
    return 0;
}
}

TEST_F(AudioKitMixer, UserSoundsAskTheirPCMCallbacks)
{
    for (bool stream : {false, true})
    {
        SCOPED_TRACE(stream ? "stream" : "sample");
        Counter counter;
        CreateSoundInfo info = {};
        info.recordSize = sizeof(info);
        // Two channels of 4410 frames at four bytes a sample, 35280 bytes in all.
        info.length = 2 * 4410 * 4;
        info.channelCount = 2;
        info.defaultFrequency = 44100;
        info.format = kFormatPCMFloat;
        info.pcmReadCallback = CountingRead;
        info.pcmSetPositionCallback = CountingSetPosition;
        // Has to be in the record and not set afterwards, because a sample calls the read callback
        // while it is still being created.
        info.userData = &counter;
        Sound* sound = nullptr;
        ASSERT_EQ(kOK, kit.system->createSound("user", kModeOpenUser | (stream ? unsigned(kModeCreateStream) : 0u), &info, &sound));
        int readsAtCreation = counter.reads;
        // Turns the count into 0 or 1, since the number of calls is up to the kit: a sample reads
        // its content on creation, a stream has read nothing yet.
        EXPECT_EQ(stream ? 0 : 1, readsAtCreation > 0 ? 1 : 0);
        unsigned int samples = 0;
        sound->getLength(&samples, kTimePCM);
        EXPECT_EQ(4410u, samples);
        Play(sound);
        std::vector<float> mixed = kit.Mix(2);
        EXPECT_NEAR(0.25f, mixed[0], 1e-5f);
        if (stream)
            EXPECT_GT(counter.reads, 0);
        else
            EXPECT_EQ(readsAtCreation, counter.reads);
        // The counter is local to this pass, so the sound that points to it must go first.
        sound->release();
    }
}

TEST_F(AudioKitMixer, StreamPlaysOnOneChannelAtATime)
{
    Sound* stream = Level(0.5f, kModeCreateStream);
    Channel* first = Play(stream);
    kit.Mix(2);
    // A stream has a single read position, so a second play takes it over and ends the first
    // channel.
    Channel* second = Play(stream);
    bool playing = false;
    EXPECT_EQ(kErrInvalidHandle, first->isPlaying(&playing));
    EXPECT_EQ(kOK, second->isPlaying(&playing));
    unsigned int position = 99;
    kit.Mix(1);
    second->getPosition(&position, kTimePCM);
    // The new play starts from the beginning: one block gives 256. Going on from the first channel
    // would give 768.
    EXPECT_EQ(kit.blockLength, position);
}

namespace
{
// Shared between the mixer's thread, which runs the callback, and the test's thread, hence atomic.
std::atomic<bool> gInRead{false};
std::atomic<int> gReadsAfterRelease{0};
std::atomic<bool> gReleased{false};
// Marks the time it is inside the callback and sleeps there for 2 ms, so that the release is
// likely to fall in the middle of a block. Calls that begin after the release has returned are
// counted.
int SlowRead(DSPState*, float* in, float* out, unsigned int length, int channels, int)
{
    gInRead = true;
    if (gReleased)
        gReadsAfterRelease++;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    gInRead = false;
    return 0;
}
}

TEST(AudioKitRealtime, ReleasingAUnitWaitsForTheBlockThatRunsIt)
{
    System* system = nullptr;
    ASSERT_EQ(kOK, System_Create(&system));
    // This output mixes by itself in real time, without calls to update, so the unit runs while
    // the test does something else.
    system->setOutput(kOutputNoSound);
    system->setDSPBufferSize(256, 4);
    ASSERT_EQ(kOK, system->init(8, 0, nullptr));
    ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    DSPDescription description = {};
    description.read = SlowRead;
    DSP* unit = nullptr;
    system->createDSP(&description, &unit);
    master->addDSP(unit, nullptr);
    // The limit makes a mixer that never calls the unit fail the test instead of hanging it.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!gInRead && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_TRUE(gInRead.load());
    // Must not return while the callback is running, or a caller could free data that the callback
    // still uses.
    unit->release();
    // Set only after the release has returned, so a block that was finishing during it is not
    // counted.
    gReleased = true;
    EXPECT_FALSE(gInRead.load());
    // Time for several more blocks of 256 frames, about 6 ms each at 44.1 kHz, in which a unit
    // left in the chain would be called.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(0, gReadsAfterRelease.load());
    system->release();
}

TEST(AudioKitWavWriter, MixedRunIsWrittenAsFloatWav)
{
    std::string path = TempPath("mix.wav");
    {
        // Lives in a scope of its own, so the writer is closed and the file complete before it is
        // read back.
        MixedSystem kit(kOutputWavWriterNRT, path, 512);
        Sound* sound = kit.Create(Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, Constant(1000, 2, 0.5f)), kModeCreateSample);
        Channel* channel = nullptr;
        // Play, delay and resume are set under one lock, so no block can be mixed with only part
        // of them done.
        kit.system->lockDSP();
        kit.system->playSound(-1, sound, true, &channel);
        // The clock of a new system is at zero, so 700 is also the frame in the file. With blocks
        // of 512 it lies 188 frames into the second one.
        channel->setDelay(kDelayDSPClockStart, 0, 700);
        channel->setPaused(false);
        kit.system->unlockDSP();
        kit.Mix(4);
        int rate = 0;
        kit.system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(44100, rate);
    }
    int channels = 0, rate = 0;
    std::vector<float> frames = ReadWav(path, &channels, &rate);
    EXPECT_EQ(2, channels);
    EXPECT_EQ(44100, rate);
    // Four blocks of 512 stereo frames, 4096 floats: the file holds the whole run, including the
    // silence before and after the sound.
    ASSERT_EQ(size_t(4 * 512 * 2), frames.size());
    EXPECT_EQ(700, FirstSound(frames, 2));
    EXPECT_NEAR(0.5f, frames[2 * 700], 1e-4f);
    // The sound covers frames 700 to 1699. Its last frame is checked on the right side and the one
    // after it must be silent.
    EXPECT_NEAR(0.5f, frames[2 * 1699 + 1], 1e-4f);
    EXPECT_EQ(0.0f, frames[2 * 1700]);
    std::remove(path.c_str());
}

TEST(AudioKitSystemSetup, SettingsBeforeAndAfterInit)
{
    System* system = nullptr;
    ASSERT_EQ(kOK, System_Create(&system));
    int drivers = -1;
    system->setOutput(kOutputNoSound);
    EXPECT_EQ(kOK, system->getNumDrivers(&drivers));
    // An output without hardware still offers one driver, so code that picks from the list works
    // without a sound card.
    EXPECT_EQ(1, drivers);
    EXPECT_EQ(kOK, system->setSpeakerMode(kSpeaker5Point1));
    EXPECT_EQ(kOK, system->setSoftwareFormat(48000));
    EXPECT_EQ(kErrInvalidParam, system->setDSPBufferSize(0, 4));
    ASSERT_EQ(kOK, system->init(16, 0, nullptr));
    int rate = 0, outputs = 0;
    system->getSoftwareFormat(&rate, nullptr, &outputs, nullptr, nullptr, nullptr);
    EXPECT_EQ(48000, rate);
    // 5.1 stands for six speakers, and the speaker mode chosen before init decides this count.
    EXPECT_EQ(6, outputs);
    // The speaker mode is fixed while the system runs; after the close below the same call
    // succeeds.
    EXPECT_EQ(kErrInitialized, system->setSpeakerMode(kSpeakerStereo));
    // A code outside the known ones still gets a text.
    EXPECT_STREQ("Unknown error.", ResultString(12345));
    EXPECT_EQ(kOK, system->close());
    EXPECT_EQ(kOK, system->setSpeakerMode(kSpeakerStereo));
    // Closing is not releasing: the same system can be set up and started again.
    ASSERT_EQ(kOK, system->init(16, 0, nullptr));
    system->release();
}
