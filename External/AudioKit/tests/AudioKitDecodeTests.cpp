// Sounds from every origin and format: what the kit reports of them and what they play.

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "External/AudioKit/tests/AudioKitTestSupport.h"

using namespace AudioKit;
using namespace AudioKitTest;

namespace
{
// One row of the format table: what libsndfile is asked to write, and the container type and
// sample format the kit must then report.
struct FormatCase
{
    const char* name;
    int sfFormat;
    int type;
    int format;
    // Widens the length tolerances, since a lossy codec may return more frames than were encoded.
    bool lossy;
};

const FormatCase kFormats[] = {
    {"wav16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kTypeWAV, kFormatPCM16, false},
    {"wav8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, kTypeWAV, kFormatPCM8, false},
    {"wav24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, kTypeWAV, kFormatPCM24, false},
    {"wav32", SF_FORMAT_WAV | SF_FORMAT_PCM_32, kTypeWAV, kFormatPCM32, false},
    {"wavfloat", SF_FORMAT_WAV | SF_FORMAT_FLOAT, kTypeWAV, kFormatPCMFloat, false},
    {"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, kTypeAIFF, kFormatPCM16, false},
    {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, kTypeFLAC, kFormatPCM16, false},
    {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, kTypeOggVorbis, kFormatPCM16, true},
    {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, kTypeMPEG, kFormatPCM16, true},
};

// A stereo tone: left at +amplitude, right at -amplitude with a slow sine, so lossy codecs keep it.
std::vector<float> Tone(size_t frames, float amplitude)
{
    std::vector<float> out(frames * 2);
    for (size_t i = 0; i < frames; i++)
    {
        // At 22050 Hz a 441 Hz sine repeats every 50 frames. Frame 12 already reaches 0.998 of the
        // amplitude, so a peak search over a few periods finds nearly the full level.
        float v = amplitude * std::sin(2.0f * 3.14159265f * 441.0f * float(i) / 22050.0f);
        out[i * 2] = v;
        out[i * 2 + 1] = -v;
    }
    return out;
}

// Works on interleaved stereo only: it starts at the channel's index, 0 or 1, and steps by two. An
// empty mix gives 0.
float Peak(const std::vector<float>& frames, int channel)
{
    float peak = 0.0f;
    for (size_t i = channel; i < frames.size(); i += 2)
        peak = std::max(peak, std::fabs(frames[i]));
    return peak;
}
}

TEST(AudioKitDecode, EveryFormatInEveryLoadModeReportsItsLayoutAndPlays)
{
    const unsigned int modes[] = {kModeCreateSample, kModeCreateCompressedSample, kModeCreateStream};
    for (const FormatCase& c : kFormats)
    {
        std::vector<uint8_t> bytes = Encode(c.sfFormat, 2, 22050, Tone(22050, 0.5f));
        if (bytes.empty())
        {
            // A codec that cannot be written counts as a failure, but a non-fatal one, so the
            // remaining formats are still tried.
            ADD_FAILURE() << c.name << ": libsndfile cannot write it here";
            continue;
        }
        for (unsigned int mode : modes)
        {
            SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
            // A new system for each mode keeps an earlier tone, which lasts a second, out of the
            // peak measured here.
            MixedSystem kit;
            Sound* sound = kit.Create(bytes, mode | kMode2D);
            ASSERT_NE(nullptr, sound);
            int type = 0, format = 0, channels = 0, bits = 0;
            sound->getFormat(&type, &format, &channels, &bits);
            EXPECT_EQ(c.type, type);
            // A compressed sample stays encoded in memory, so it reports kFormatCompressed
            // whatever the table's format column says.
            EXPECT_EQ(mode == kModeCreateCompressedSample ? int(kFormatCompressed) : c.format, format);
            EXPECT_EQ(2, channels);
            float frequency = 0;
            sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
            EXPECT_EQ(22050.0f, frequency);
            unsigned int ms = 0, samples = 0;
            sound->getLength(&ms, kTimeMS);
            sound->getLength(&samples, kTimePCM);
            // Lossy codecs may pad the length by a frame of the codec.
            EXPECT_NEAR(22050.0, samples, c.lossy ? 2400 : 0);
            // The two tolerances belong together: 2400 frames at 22050 Hz are about 109 ms. A
            // lossless file may be off by the rounding to whole milliseconds.
            EXPECT_NEAR(1000.0, ms, c.lossy ? 110 : 1);

            Channel* channel = nullptr;
            ASSERT_EQ(kOK, kit.system->playSound(-1, sound, false, &channel));
            std::vector<float> mixed = kit.Mix(40);
            // Both sides peak at the encoded 0.5, because a centred stereo sound is not lowered by
            // 3 dB as a mono one is. The margin leaves room for codec loss and for resampling to
            // the output rate.
            EXPECT_NEAR(0.5f, Peak(mixed, 0), 0.06f);
            EXPECT_NEAR(0.5f, Peak(mixed, 1), 0.06f);
        }
    }
}

TEST(AudioKitDecode, TrackerModulePlaysAsStereoAtTheOutputRate)
{
    MixedSystem kit;
    for (unsigned int mode : {kModeCreateSample, kModeCreateStream})
    {
        Sound* sound = kit.Create(MakeModule(), mode);
        ASSERT_NE(nullptr, sound);
        int type = 0, channels = 0;
        sound->getFormat(&type, nullptr, &channels, nullptr);
        EXPECT_EQ(kTypeMOD, type);
        EXPECT_EQ(2, channels);
        unsigned int length = 0;
        sound->getLength(&length, kTimePCM);
        // Counted at the output rate, this is more than one second of music.
        EXPECT_GT(length, 44100u);
        Channel* channel = nullptr;
        ASSERT_EQ(kOK, kit.system->playSound(-1, sound, false, &channel));
        EXPECT_GT(Peak(kit.Mix(20), 0), 0.05f);
        // Released within the pass, so the stream's peak is measured without the sample before it.
        sound->release();
    }
}

TEST(AudioKitDecode, RawFilePartAndUnknownBytes)
{
    MixedSystem kit;
    // Raw 16-bit mono PCM inside a file at an offset.
    std::string path = TempPath("part.bin");
    // 16384 of 32768 is a level of 0.5, from which the expected mix below is worked out.
    std::vector<int16_t> pcm(4410, 16384);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite("JUNKJUNK", 1, 8, file);
    std::fwrite(pcm.data(), 2, pcm.size(), file);
    std::fclose(file);
    CreateSoundInfo info = {};
    info.recordSize = sizeof(info);
    // Skips the eight bytes of text. Read as PCM they would be four more samples ahead of the real
    // ones.
    info.fileOffset = 8;
    // The length counts bytes, not samples: 4410 samples of two bytes are 8820, and the kit must
    // turn that back into 4410 frames.
    info.length = unsigned(pcm.size() * 2);
    info.format = kFormatPCM16;
    info.channelCount = 1;
    info.defaultFrequency = 44100;
    Sound* sound = nullptr;
    ASSERT_EQ(kOK, kit.system->createSound(path.c_str(), kModeOpenRaw | kModeCreateSample, &info, &sound));
    unsigned int samples = 0;
    sound->getLength(&samples, kTimePCM);
    EXPECT_EQ(4410u, samples);
    Channel* channel = nullptr;
    kit.system->playSound(-1, sound, false, &channel);
    std::vector<float> mixed = kit.Mix(2);
    // A centred mono sound reaches each side at -3 dB.
    EXPECT_NEAR(0.5f * std::sqrt(0.5f), mixed[0], 1e-4f);
    std::remove(path.c_str());

    std::vector<uint8_t> noise(1000);
    // A fixed pattern rather than random data, so the bytes are the same on each run: 0, 221, 187
    // and so on, with no header at the front.
    for (size_t i = 0; i < noise.size(); i++)
        noise[i] = uint8_t(i * 7919 >> 3);
    info = {};
    info.length = unsigned(noise.size());
    EXPECT_EQ(kErrFormat, kit.system->createSound(reinterpret_cast<const char*>(noise.data()), kModeOpenMemory, &info, &sound));
    // A missing file has its own error, distinct from the one for bytes that no decoder
    // recognises.
    EXPECT_EQ(kErrFileNotFound, kit.system->createSound("/nonexistent/file.wav", kModeDefault, nullptr, &sound));
}

// The length a file's header claims is not trusted: a FLAC file whose stream information claims
// 2^36 - 1 frames but holds 4410 becomes a sample of the 4410 it holds.
TEST(AudioKitDecode, ASampleHoldsWhatItsFileHoldsWhateverItsHeaderClaims)
{
    MixedSystem kit;
    std::vector<uint8_t> flac = Encode(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, Tone(4410, 0.5f));
    // The byte offsets patched below count from this marker, so the test stops if the encoder put
    // anything ahead of it.
    ASSERT_EQ(0, std::memcmp(flac.data(), "fLaC", 4));
    // The stream information's 36-bit total of samples ends in its bytes 21 to 25.
    flac[21] |= 0x0F;
    for (int i = 22; i < 26; i++)
        flac[i] = 0xFF;
    CreateSoundInfo info = {};
    info.recordSize = sizeof(info);
    info.length = unsigned(flac.size());
    Sound* sound = nullptr;
    ASSERT_EQ(kOK, kit.system->createSound(reinterpret_cast<const char*>(flac.data()), kModeOpenMemory | kModeCreateSample, &info, &sound));
    unsigned int samples = 0;
    sound->getLength(&samples, kTimePCM);
    EXPECT_EQ(4410u, samples);
    sound->release();
}

namespace
{
// A download that has `arrived` of its bytes so far.
struct Feed
{
    // The complete content from the start; its size is what FeedOpen reports, however little has
    // arrived.
    std::vector<uint8_t> bytes;
    // Raised by the test to let more of the download in; it must not exceed the size of bytes.
    size_t arrived = 0;
    // The read cursor lives in the feed and not in a handle, so one feed serves one open sound at
    // a time. A seek may put it beyond what has arrived.
    unsigned int position = 0;
};

// The name is really the address of a Feed, which the tests pass to createSound in place of a
// path, so the feed must outlive the sound. Opening is refused until a first byte has arrived;
// after that the full size is reported, not the arrived part.
int FeedOpen(const char* name, int, unsigned int* size, void** handle, void** user)
{
    Feed* feed = reinterpret_cast<Feed*>(const_cast<char*>(name));
    if (feed->arrived == 0)
        return kErrNotReady;
    *size = unsigned(feed->bytes.size());
    *handle = feed;
    *user = nullptr;
    // A feed opened again after an earlier attempt must start from its first byte.
    feed->position = 0;
    return kOK;
}
// Nothing to free: the feed belongs to the test.
int FeedClose(void*, void*) { return kOK; }
// Copies what has arrived, up to the size asked for. With 4044 bytes arrived and the cursor at
// 4000, a request for 100 yields 44 bytes and kErrFileEOF. The next request yields none, and
// kErrNotReady as long as the download is incomplete.
int FeedRead(void* handle, void* buffer, unsigned int size, unsigned int* got, void*)
{
    Feed& feed = *static_cast<Feed*>(handle);
    // After a seek past the arrived bytes the unsigned subtraction below would wrap to a huge
    // count.
    if (feed.arrived < feed.position)
        return kErrNotReady;
    unsigned int n = std::min<unsigned int>(size, unsigned(feed.arrived - feed.position));
    std::memcpy(buffer, feed.bytes.data() + feed.position, n);
    feed.position += n;
    *got = n;
    // Getting nothing means "wait" only while bytes are still missing. From a complete download it
    // falls through to kErrFileEOF, which lets the sound end.
    if (n == 0 && feed.arrived < feed.bytes.size())
        return kErrNotReady;
    return n < size ? kErrFileEOF : kOK;
}
// Any position is accepted, even one that has not arrived; FeedRead answers for that.
int FeedSeek(void* handle, unsigned int position, void*)
{
    static_cast<Feed*>(handle)->position = position;
    return kOK;
}

// The creation record of a sound that reads a feed through the callbacks above.
CreateSoundInfo FeedInfo()
{
    // The length stays zero, because FeedOpen supplies the size.
    CreateSoundInfo info = {};
    info.recordSize = sizeof(info);
    info.userOpen = FeedOpen;
    info.userClose = FeedClose;
    info.userRead = FeedRead;
    info.userSeek = FeedSeek;
    return info;
}
}

TEST(AudioKitDecode, StreamThroughFileCallbacksWaitsForBytesThatHaveNotArrived)
{
    MixedSystem kit;
    Feed feed;
    feed.bytes = Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, Constant(44100, 2, 0.25f));
    CreateSoundInfo info = FeedInfo();
    Sound* sound = nullptr;
    // The refusal of FeedOpen comes out of createSound unchanged, and the same feed can be tried
    // again later.
    EXPECT_EQ(kErrNotReady, kit.system->createSound(reinterpret_cast<const char*>(&feed), kModeCreateStream, &info, &sound));

    // The header and the first 1000 frames have arrived.
    feed.arrived = 44 + 1000 * 4;
    ASSERT_EQ(kOK, kit.system->createSound(reinterpret_cast<const char*>(&feed), kModeCreateStream, &info, &sound));
    Channel* channel = nullptr;
    ASSERT_EQ(kOK, kit.system->playSound(-1, sound, false, &channel));
    // Eight blocks of 256 are 2048 frames, so the mix runs well past the 1000 that have arrived.
    std::vector<float> first = kit.Mix(8);
    EXPECT_NEAR(0.25f, first[0], 1e-3f);
    // Past the arrived bytes the stream is silent but goes on.
    EXPECT_EQ(0.0f, first[2 * 1500]);
    bool playing = false;
    EXPECT_EQ(kOK, channel->isPlaying(&playing));
    feed.arrived = feed.bytes.size();
    // The same channel picks the sound up again once the bytes are there, without a new playSound.
    std::vector<float> later = kit.Mix(2);
    EXPECT_NEAR(0.25f, later[0], 1e-3f);
}

// A WAV whose data chunk is empty and followed by another chunk: libsndfile reads no byte of
// it, so the bytes after the header are never reached. That is the end of the sound, not bytes
// still to come, from memory and from a download that is complete.
TEST(AudioKitDecode, AnEmptyDataChunkBeforeAnotherChunkIsASoundWithoutFrames)
{
    MixedSystem kit;
    std::vector<uint8_t> wav = Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, {});
    // The file must end in a data chunk of size zero, or the chunk appended next would not
    // directly follow it.
    ASSERT_EQ(0, std::memcmp(&wav[wav.size() - 8], "data\0\0\0\0", 8));
    const uint8_t list[] = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
    wav.insert(wav.end(), list, list + sizeof list);
    // The RIFF size is the file's length less eight. Writing its lowest byte is enough for so
    // small a file: 44 + 12 - 8 = 48.
    wav[4] = uint8_t(wav.size() - 8);

    for (unsigned int mode : {kModeCreateSample, kModeCreateStream})
    {
        SCOPED_TRACE(mode);
        Sound* sound = kit.Create(wav, mode);
        ASSERT_NE(nullptr, sound);
        // Starts at 1, so the zero below can only come from getLength.
        unsigned int samples = 1;
        sound->getLength(&samples, kTimePCM);
        EXPECT_EQ(0u, samples);
        sound->release();
    }

    Feed feed;
    feed.bytes = wav;
    // With everything arrived, FeedRead reports the end of the file and no longer asks to wait.
    feed.arrived = wav.size();
    CreateSoundInfo info = FeedInfo();
    Sound* sound = nullptr;
    ASSERT_EQ(kOK, kit.system->createSound(reinterpret_cast<const char*>(&feed), kModeCreateStream, &info, &sound));
    Channel* channel = nullptr;
    ASSERT_EQ(kOK, kit.system->playSound(-1, sound, false, &channel));
    kit.Mix(4);
    bool playing = true;
    // The result is not checked, since the handle of an ended channel is invalid by now; the flag
    // is still set to false.
    channel->isPlaying(&playing);
    EXPECT_FALSE(playing) << "the stream waits for bytes of a complete download";
    sound->release();
}

TEST(AudioKitDecode, LockGivesTheSampleBytesAndWrapsPastTheEnd)
{
    MixedSystem kit;
    std::vector<uint8_t> bytes = Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, Constant(100, 1, 0.0f));
    Sound* sound = kit.Create(bytes, kModeCreateSample);
    void *p1, *p2;
    unsigned int l1, l2;
    // 100 mono 16-bit frames are 200 bytes. Forty bytes from offset 180 are therefore split into
    // 20 up to the end and 20 from the start, which p2 points to.
    ASSERT_EQ(kOK, sound->lock(180, 40, &p1, &p2, &l1, &l2));
    EXPECT_EQ(20u, l1);
    EXPECT_EQ(20u, l2);
    void *q1, *q2;
    unsigned int m1, m2;
    // A second lock is refused while the first is held, even for a range that could be served.
    EXPECT_EQ(kErrAlreadyLocked, sound->lock(0, 2, &q1, &q2, &m1, &m2));
    int16_t* start = static_cast<int16_t*>(p2);
    // Ten samples fill the 20 bytes of the wrapped part, which are frames 0 to 9; 8192 of 32768 is
    // a level of 0.25.
    for (int i = 0; i < 10; i++)
        start[i] = 8192;
    ASSERT_EQ(kOK, sound->unlock(p1, p2, l1, l2));
    // Offset 200 is one past the last byte. Getting this error and not kErrAlreadyLocked also
    // shows that the unlock took effect.
    EXPECT_EQ(kErrInvalidParam, sound->lock(200, 2, &q1, &q2, &m1, &m2));

    Channel* channel = nullptr;
    kit.system->playSound(-1, sound, false, &channel);
    std::vector<float> mixed = kit.Mix(1);
    EXPECT_NEAR(0.25f * std::sqrt(0.5f), mixed[0], 1e-4f);
    // Frame 10 is the first one after the written part and keeps its silence.
    EXPECT_EQ(0.0f, mixed[2 * 10]);

    Sound* stream = kit.Create(bytes, kModeCreateStream);
    // A stream does not hold its whole sound as samples, so there is nothing to lock.
    EXPECT_EQ(kErrFormat, stream->lock(0, 2, &q1, &q2, &m1, &m2));
}
