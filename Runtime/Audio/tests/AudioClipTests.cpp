// Clips read from their serialized form in every load type and format; their
// kit sounds, stream instances and sample access.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "Runtime/Audio/tests/AudioTestSupport.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
// An interleaved 440 Hz sine of amplitude 0.5, the same in each channel. The phase is worked out
// for 44100 frames a second, so callers encode it at that rate.
std::vector<float> Tone(size_t frames, int channels)
{
    std::vector<float> out(frames * channels);
    for (size_t i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++)
            out[i * channels + c] = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * float(i) / 44100.0f);
    return out;
}
}

// Each of the five formats goes through the three load types: encoded, loaded, checked for its
// layout and then played, so a clip that reports well but sounds wrong fails too.
TEST_F(AudioTest, ClipsInEveryLoadTypeAndFormatReportTheirLayout)
{
    StartAudio();
    struct Format
    {
        const char* name;
        int sfFormat;
        int type;
        bool lossy;
    };
    const Format formats[] = {
        {"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, AudioKit::kTypeWAV, false},
        {"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, AudioKit::kTypeAIFF, false},
        {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, AudioKit::kTypeFLAC, false},
        {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, AudioKit::kTypeOggVorbis, true},
        {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, AudioKit::kTypeMPEG, true},
    };
    for (const Format& f : formats)
        for (int loadType : {0, 1, 2})
        {
            SCOPED_TRACE(std::string(f.name) + " load type " + std::to_string(loadType));
            std::vector<uint8_t> bytes = AudioKitTest::Encode(f.sfFormat, 2, 44100, Tone(22050, 2));
            ASSERT_FALSE(bytes.empty());
            AudioClip& clip = LoadClip(bytes, loadType);
            ASSERT_NE(0u, clip.GetSampleCount());
            EXPECT_EQ(f.type, clip.m_Type);
            EXPECT_EQ(44100, clip.GetFrequency());
            EXPECT_EQ(2, clip.GetChannelCount());
            // For lossy formats 2400 frames, about 0.054 s, may be gained or lost, which the 0.06
            // s allowed on the next line covers; lossless counts must match exactly.
            EXPECT_NEAR(22050.0, clip.GetSampleCount(), f.lossy ? 2400 : 0);
            EXPECT_NEAR(0.5, clip.GetLengthSeconds(), f.lossy ? 0.06 : 0.001);
            // A decoded or compressed sample lets its encoded bytes go; a stream from memory keeps reading them.
            bool streamType = f.type == AudioKit::kTypeOggVorbis || f.type == AudioKit::kTypeFLAC;
            EXPECT_EQ(loadType == 1 && streamType, clip.IsStream());
            EXPECT_EQ(clip.IsStream(), !clip.GetAudioData().empty());
            AudioSource& source = NewSource("player", &clip);
            source.Play();
            EXPECT_NEAR(0.5f, PeakLevel(Mix(20)), 0.06f);
            // A source left alive could still be sounding and add its tone to the next round's
            // peak.
            DestroyObjectWithComponents(&source.GetGameObject(), true);
        }
    AudioClip& module = LoadClip(AudioKitTest::MakeModule(), 0);
    EXPECT_EQ(AudioKit::kTypeMOD, module.m_Type);
    EXPECT_EQ(2, module.GetChannelCount());
}

TEST_F(AudioTest, CreateModesFollowOriginAndLoadType)
{
    StartAudio();
    struct Case
    {
        int loadType;
        int type;
        bool threeD;
        unsigned int mode;
    };
    // Rows that differ only in threeD differ in two bits, 0x10 when true and 0x08 when false.
    // Against the load type 0 row of the same threeD, load type 1 adds 0x200 for MPEG and MOD, and
    // 0x80 for Ogg Vorbis.
    const Case cases[] = {
        {0, AudioKit::kTypeWAV, true, 0x4008852}, {0, AudioKit::kTypeWAV, false, 0x400884A},
        {1, AudioKit::kTypeMPEG, true, 0x4008A52}, {1, AudioKit::kTypeMOD, false, 0x4008A4A},
        {1, AudioKit::kTypeOggVorbis, true, 0x40088D2}, {1, AudioKit::kTypeOggVorbis, false, 0x40088CA},
    };
    for (const Case& c : cases)
    {
        AudioClip* clip = NewTestObject<AudioClip>();
        clip->m_Stream = c.loadType;
        clip->m_Type = c.type;
        clip->m_3D = c.threeD;
        EXPECT_EQ(c.mode, clip->GetCreateMode()) << c.loadType << " " << c.type;
        AudioKit::CreateSoundInfo info = clip->FillCreateSoundInfo();
        EXPECT_EQ(136, info.recordSize);
        EXPECT_EQ(clip, info.userData);
        DestroyOneObject(clip);
    }
    AudioClip* script = NewTestObject<AudioClip>();
    script->InitScriptClip("script", 100, 2, 22050, true, true);
    // The same bits as the 3D Ogg Vorbis row, except 0x400 in place of 0x800.
    EXPECT_EQ(0x40084D2u, script->GetCreateMode());
    script->InitScriptClip("script", 100, 2, 22050, false, false);
    EXPECT_EQ(0x400844Au, script->GetCreateMode());
    // In bytes: 100 frames of 2 channels at 4 bytes a sample make 800.
    EXPECT_EQ(100u * 2 * 4, script->FillCreateSoundInfo().length);
}

TEST_F(AudioTest, StreamedLoadTypeReadsTheStreamedResourceFileOrFallsBackToItsBytes)
{
    StartAudio();
    std::vector<uint8_t> wav = LevelWav(0.25f, 4410);
    std::string resource = AudioKitTest::TempPath("clip.resS");
    {
        std::ofstream out(resource, std::ios::binary);
        // Four bytes ahead of the WAV make its offset nonzero, so a read that ignored the offset
        // would meet PAD! instead of the RIFF header.
        out << "PAD!";
        out.write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    }
    // The clip's fields with its bytes left in the image: "ri_size", "ri_offset".
    AudioClip* model = NewTestObject<AudioClip>();
    model->m_Stream = 2;
    std::vector<uint8_t> bytes = WriteObject(*model);
    DestroyOneObject(model);
    // Written with no data: the (empty) array's size is the last field; put the place there.
    bytes.resize(bytes.size() - 4);
    // The size takes the dropped count's place and the offset of 4 follows, each as four bytes
    // with the low one first.
    for (uint32_t v : {uint32_t(wav.size()), uint32_t(4)})
        for (int b = 0; b < 4; b++)
            bytes.push_back(uint8_t(v >> (8 * b)));
    ResourceImage streamed(resource, true);
    ResourceImage* images[kResourceImageCount] = {nullptr, nullptr, &streamed};
    MemoryCacheReader reader(bytes);
    BinaryReadTransfer transfer(reader, 0, bytes.size(), kReadWriteFromSerializedFile);
    transfer.SetResourceImages(images);
    AudioClip* clip = NewTestObject<AudioClip>();
    clip->TransferVirtual(transfer);
    clip->AwakeFromLoad(0);
    // No bytes in the clip, yet it streams and knows its length: the samples come from the file.
    EXPECT_TRUE(clip->GetAudioData().empty());
    EXPECT_TRUE(clip->IsStream());
    EXPECT_EQ(4410u, clip->GetSampleCount());
    AudioSource& source = NewSource("streamed", clip);
    source.Play();
    // 0.25 times the square root of one half is about 0.177, the equal-power share of a sound
    // split evenly between two speakers.
    EXPECT_NEAR(0.25f * std::sqrt(0.5f), PeakLevel(Mix(4)), 1e-3f);
    std::remove(resource.c_str());

    // Without a streamed image the same load type is a sample made from its own bytes.
    AudioClip& inMemory = LoadClip(wav, 2);
    EXPECT_FALSE(inMemory.IsStream());
    EXPECT_EQ(4410u, inMemory.GetSampleCount());
}

// A playing stream has one read position, so three sources on one clip need three streams. A
// fourth play, after all have ended, must take an idle one and leave the count at 3.
TEST_F(AudioTest, SimultaneousPlaysOfAStreamEachGetAStreamAndIdleOnesAreReused)
{
    StartAudio();
    // 2000 frames last about 45 ms, short enough for the three plays to end within the Mix below.
    AudioClip& clip = LoadClip(AudioKitTest::Encode(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 44100, Tone(2000, 1)), 1);
    ASSERT_TRUE(clip.IsStream());
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 3; i++)
    {
        sources.push_back(&NewSource("s" + std::to_string(i), &clip));
        sources.back()->Play();
    }
    EXPECT_EQ(3u, clip.GetStreamInstanceCount());
    Mix(12);
    for (AudioSource* source : sources)
        EXPECT_FALSE(source->IsPlaying());
    sources[0]->Play();
    EXPECT_EQ(3u, clip.GetStreamInstanceCount());
    EXPECT_TRUE(sources[0]->IsPlaying());
}

TEST_F(AudioTest, GetAndSetDataConvertTheClipsSamples)
{
    StartAudio();
    // A stereo 16-bit clip of 1000 frames: left 0.5, right -0.25.
    std::vector<float> frames(2000);
    for (size_t i = 0; i < 1000; i++)
        frames[i * 2] = 0.5f, frames[i * 2 + 1] = -0.25f;
    AudioClip& clip = LoadClip(AudioKitTest::Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, frames), 0);
    std::vector<float> out(1000, 9.0f);
    // The length is in frames: 1000 floats of stereo are 500, so out[999] is the right sample of
    // frame 499.
    clip.GetData(out.data(), int(out.size() / 2), 0);
    EXPECT_FLOAT_EQ(0.5f, out[0]);
    EXPECT_FLOAT_EQ(-0.25f, out[999]);

    // Written near the end, the data continues from the clip's start.
    std::vector<float> marks(20, 1.0f);
    // Frames 995 to 999 take the first five and frames 0 to 4 the other five.
    clip.SetData(marks.data(), 10, 995);
    std::vector<float> start(4);
    clip.GetData(start.data(), 2, 0);
    // A 16-bit sample holds 1.0 as 32767, which reads back as about 0.99997, hence the tolerance.
    EXPECT_NEAR(1.0f, start[0], 1e-4f);
    std::vector<float> wrapped(20);
    clip.GetData(wrapped.data(), 10, 995);
    for (float v : wrapped)
        EXPECT_NEAR(1.0f, v, 1e-4f);

    m_Log.Clear();
    // The clip holds 1000 frames, so 500 of these 1500 do not fit and the message counts them.
    std::vector<float> tooLong(2 * 1500, 0.0f);
    clip.SetData(tooLong.data(), 1500, 0);
    EXPECT_TRUE(m_Log.Contains("Data too long to fit the audioclip: . 500 sample(s) discarded")) << m_Log.All();

    // Streams refuse both copies.
    AudioClip& stream = LoadClip(AudioKitTest::Encode(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 44100, Tone(1000, 1)), 1);
    m_Log.Clear();
    stream.SetData(marks.data(), 10, 0);
    stream.GetData(marks.data(), 10, 0);
    EXPECT_TRUE(m_Log.Has("Cannot set data on streamed sample", kError));
    EXPECT_TRUE(m_Log.Has("Cannot get data from streamed sample", kError));
}

TEST_F(AudioTest, ThirtyTwoBitIntegerSamplesKeepTheirSignAndRoundTrip)
{
    StartAudio();
    AudioClip& clip = LoadClip(LevelWav(0.5f, 64, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_32), 0);
    ASSERT_EQ(AudioKit::kFormatPCM32, clip.m_Format);
    std::vector<float> data(64);
    clip.GetData(data.data(), 64, 0);
    EXPECT_NEAR(0.5f, data[0], 1e-6f);
    // Out-of-range values are clamped into the width instead of wrapping.
    std::vector<float> loud = {1.5f, -2.0f, 1.0f, -1.0f};
    // Each value is clamped and then scaled by 2147483648, so 1.5 and 1.0 both end at 2147483647.
    // Without the upper limit they would pass the largest 32-bit value and could come back
    // negative.
    clip.SetData(loud.data(), 4, 0);
    clip.GetData(data.data(), 4, 0);
    EXPECT_NEAR(1.0f, data[0], 1e-6f);
    EXPECT_NEAR(-1.0f, data[1], 1e-6f);
    EXPECT_NEAR(1.0f, data[2], 1e-6f);
    EXPECT_GT(data[2], 0.0f);
}

// A WAV file whose header no sound can be made of: the clip stays silent in every load type,
// and one error names it, however often a source then tries to play it.
TEST_F(AudioTest, AClipWhoseDataMakesNoSoundLogsOneErrorNamingIt)
{
    StartAudio();
    struct Case
    {
        const char* name;
        size_t offset;   // of the patched header field
        std::vector<uint8_t> bytes;
    };
    // The header fields are little-endian. Offset 22 is the channel count and offset 16 the length
    // of the format chunk, where the bytes 0, 0, 0, 0x80 read as 0x80000000, or 2147483648.
    const Case cases[] = {
        { "no channels", 22, { 0, 0 } },
        { "65535 channels", 22, { 0xFF, 0xFF } },
        { "a 2 GB format chunk", 16, { 0, 0, 0, 0x80 } },
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> wav = LevelWav(0.5f, 4410);
        // The offsets hold only if the format chunk comes right after the 12-byte RIFF header.
        ASSERT_EQ(0, std::memcmp(wav.data() + 12, "fmt ", 4));
        std::copy(c.bytes.begin(), c.bytes.end(), wav.begin() + long(c.offset));
        for (int loadType = 0; loadType <= 2; loadType++)
        {
            // Names the case as well as the load type, so counting log entries by name finds this
            // round's alone.
            const std::string name = std::string("damaged, ") + c.name + ", load type " + std::to_string(loadType);
            SCOPED_TRACE(name);
            m_Log.Clear();
            AudioClip& clip = LoadClip(wav, loadType, false, name);
            EXPECT_EQ(0u, clip.GetSampleCount());
            AudioSource& source = NewSource("source", &clip);
            for (int play = 0; play < 3; play++)
            {
                source.Play();
                Mix(1);
            }
            // One entry names the clip and the log holds one in all, so neither loading nor the
            // three plays added another.
            EXPECT_EQ(1, m_Log.Count(name)) << m_Log.All();
            EXPECT_EQ(1u, m_Log.Entries().size()) << m_Log.All();
            const LogCapture::Entry entry = m_Log.Find(name);
            EXPECT_EQ(kError, entry.mode & kError);
            EXPECT_EQ(clip.GetInstanceID(), entry.instanceID);
            // The source refers to the clip, so it goes first.
            DestroyObjectWithComponents(&source.GetGameObject());
            DestroyOneObject(&clip);
        }
    }
}

// A WAV file whose data chunk is empty, alone or before another chunk: in every load type the
// clip says once that it has no sound data (not that its data has yet to arrive).
TEST_F(AudioTest, AClipWithAnEmptyDataChunkSaysItHasNoSoundData)
{
    StartAudio();
    const std::vector<uint8_t> empty = LevelWav(0.5f, 0);
    std::vector<uint8_t> beforeList = empty;
    // A complete LIST chunk: its name, a length of 4 with the low byte first, and 4 bytes of
    // content.
    const uint8_t list[] = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
    beforeList.insert(beforeList.end(), list, list + sizeof list);
    // The RIFF size counts what follows the first 8 bytes and must grow with the added chunk.
    // Writing its low byte is enough for a file under 264 bytes.
    beforeList[4] = uint8_t(beforeList.size() - 8);
    const std::pair<const char*, const std::vector<uint8_t>*> cases[] = {
        { "empty data chunk", &empty },
        { "empty data chunk, then a list chunk", &beforeList },
    };
    for (const auto& c : cases)
        for (int loadType = 0; loadType <= 2; loadType++)
        {
            const std::string name = std::string(c.first) + ", load type " + std::to_string(loadType);
            SCOPED_TRACE(name);
            m_Log.Clear();
            AudioClip& clip = LoadClip(*c.second, loadType, false, name);
            EXPECT_EQ(0u, clip.GetSampleCount());
            AudioSource& source = NewSource("source", &clip);
            source.Play();
            Mix(1);
            // Must stop here on failure, since the next line reads the first entry.
            ASSERT_EQ(1u, m_Log.Entries().size()) << m_Log.All();
            const LogCapture::Entry entry = m_Log.Entries()[0];
            EXPECT_EQ("The audio clip \"" + name + "\" has no sound data\n", entry.message);
            EXPECT_EQ(kError, entry.mode & kError);
            EXPECT_EQ(clip.GetInstanceID(), entry.instanceID);
            DestroyObjectWithComponents(&source.GetGameObject());
            DestroyOneObject(&clip);
        }
}
