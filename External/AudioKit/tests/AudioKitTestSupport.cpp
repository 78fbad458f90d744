/*
 * Builds sound data in memory for tests, reads mixed output back, and drives an AudioKit system
 * block by block. Encode lets libsndfile write into a byte vector through callbacks, while
 * MakeModule lays out a tracker file by hand. MixedSystem starts a system and hangs a BlockCapture
 * unit on its master group; its Mix calls update, the unit's callback appends the passing samples,
 * and Take hands them over under the DSP lock. The unit has to be detached before the system is
 * released.
 */
#include "External/AudioKit/tests/AudioKitTestSupport.h"

#include <sndfile.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

namespace AudioKitTest
{
namespace
{
// Stands in for a file: the callbacks share one offset for reading and writing, and get this
// object through their user pointer.
struct Buffer
{
    std::vector<uint8_t> bytes;
    sf_count_t position = 0;
};

SF_VIRTUAL_IO WriterIO()
{
    SF_VIRTUAL_IO io = {};
    io.get_filelen = [](void* user) -> sf_count_t { return sf_count_t(static_cast<Buffer*>(user)->bytes.size()); };
    io.seek = [](sf_count_t offset, int whence, void* user) -> sf_count_t {
        Buffer& b = *static_cast<Buffer*>(user);
        // Any other whence counts from the end: offset -4 in 100 bytes gives 96.
        b.position = whence == SEEK_SET ? offset : whence == SEEK_CUR ? b.position + offset : sf_count_t(b.bytes.size()) + offset;
        return b.position;
    };
    io.read = [](void* ptr, sf_count_t count, void* user) -> sf_count_t {
        Buffer& b = *static_cast<Buffer*>(user);
        // At offset 96 of 100 bytes a request for 10 yields 4. The outer max turns an offset
        // beyond the end into 0 instead of a negative count.
        sf_count_t n = std::max<sf_count_t>(0, std::min<sf_count_t>(count, sf_count_t(b.bytes.size()) - b.position));
        std::memcpy(ptr, b.bytes.data() + b.position, size_t(n));
        b.position += n;
        return n;
    };
    io.write = [](const void* ptr, sf_count_t count, void* user) -> sf_count_t {
        Buffer& b = *static_cast<Buffer*>(user);
        // Grows only when the write passes the end, so seeking back to rewrite a header keeps the
        // data after it.
        if (size_t(b.position + count) > b.bytes.size())
            b.bytes.resize(size_t(b.position + count));
        std::memcpy(b.bytes.data() + b.position, ptr, size_t(count));
        b.position += count;
        return count;
    };
    io.tell = [](void* user) -> sf_count_t { return static_cast<Buffer*>(user)->position; };
    return io;
}
}

std::vector<uint8_t> Encode(int sfFormat, int channels, int rate, const std::vector<float>& frames)
{
    Buffer buffer;
    SF_VIRTUAL_IO io = WriterIO();
    SF_INFO info = {};
    info.channels = channels;
    info.samplerate = rate;
    info.format = sfFormat;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &buffer);
    if (!file)
        return {};
    // libsndfile counts frames, not floats: 512 stereo floats are 256 frames.
    sf_writef_float(file, frames.data(), sf_count_t(frames.size() / channels));
    // Closing completes the header, so the bytes are complete only after this call.
    sf_close(file);
    return buffer.bytes;
}

std::vector<uint8_t> MakeModule()
{
    const int sampleLength = 2048;
    // Title, 31 sample headers of 30 bytes, two song bytes, 128 order entries and the tag make
    // 1084 bytes. Zero filling leaves the unused samples empty and every order entry at pattern 0.
    std::vector<uint8_t> mod(20 + 31 * 30 + 2 + 128 + 4, 0);
    std::memcpy(mod.data(), "kit test", 8);
    uint8_t* sample = mod.data() + 20;
    std::memcpy(sample, "square", 6);
    // Length is stored in 16-bit words, high byte first: 2048 bytes are 1024 words, stored as 4
    // and 0.
    sample[22] = uint8_t((sampleLength / 2) >> 8);
    sample[23] = uint8_t((sampleLength / 2) & 0xFF);
    sample[24] = 0;
    sample[25] = 64;
    sample[28] = 0;
    sample[29] = 1;
    uint8_t* song = mod.data() + 20 + 31 * 30;
    song[0] = 1;
    song[1] = 127;
    std::memcpy(song + 2 + 128, "M.K.", 4);
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    // Row 0, channel 0: sample 1 at period 428 (C-2).
    pattern[0] = 0x01;
    // 428 is 0x1AC, split into 0x01 and 0xAC; the high half of the next byte carries the sample
    // number.
    pattern[1] = 0xAC;
    pattern[2] = 0x10;
    mod.insert(mod.end(), pattern.begin(), pattern.end());
    // Signed 8-bit samples, 16 low then 16 high, give a 32-sample cycle that fits 64 times.
    for (int i = 0; i < sampleLength; i++)
        mod.push_back(uint8_t(int8_t((i / 16) % 2 ? 100 : -100)));
    return mod;
}

std::vector<float> ReadWav(const std::string& path, int* channels, int* rate)
{
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // On failure channels and rate stay unwritten, so callers should check for an empty result
    // first.
    if (!file)
        return {};
    std::vector<float> frames(size_t(info.frames) * info.channels);
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    *channels = info.channels;
    *rate = info.samplerate;
    return frames;
}

std::vector<float> Constant(size_t frames, int channels, float value)
{
    return std::vector<float>(frames * channels, value);
}

// Process id and test name keep parallel runs from sharing a file; outside a running test the name
// part is "x".
std::string TempPath(const std::string& name)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string dir = ::testing::TempDir();
    return dir + "/audiokit-" + std::to_string(getpid()) + "-" + (test ? test->name() : "x") + "-" + name;
}

void BlockCapture::Attach(AudioKit::System* system, AudioKit::ChannelGroup* group)
{
    // Releases an earlier unit and drops its samples, so attaching again starts empty.
    Detach();
    m_System = system;
    AudioKit::DSPDescription description = {};
    description.read = &BlockCapture::Capture;
    // The static callback finds its object through this pointer, so the object must stay at one
    // address while attached.
    description.userData = this;
    EXPECT_EQ(AudioKit::kOK, system->createDSP(&description, &m_Unit));
    EXPECT_EQ(AudioKit::kOK, group->addDSP(m_Unit, nullptr));
}

void BlockCapture::Detach()
{
    if (m_Unit)
        m_Unit->release();
    m_Unit = nullptr;
    m_System = nullptr;
    m_Captured.clear();
}

int BlockCapture::Capture(AudioKit::DSPState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    void* user = nullptr;
    state->instance->getUserData(&user);
    BlockCapture& self = *static_cast<BlockCapture*>(user);
    self.m_Captured.insert(self.m_Captured.end(), in, in + size_t(length) * inChannels);
    // Passes the input on unchanged, so capturing does not alter the mix.
    std::memcpy(out, in, sizeof(float) * length * inChannels);
    return 0;
}

std::vector<float> BlockCapture::Take()
{
    if (!m_System)
        return {};
    // Capture appends to the same vector during mixing, so the swap that empties it happens under
    // the lock.
    m_System->lockDSP();
    std::vector<float> result;
    result.swap(m_Captured);
    m_System->unlockDSP();
    return result;
}

MixedSystem::MixedSystem(int output, const std::string& wavPath, unsigned int length) : blockLength(length)
{
    using namespace AudioKit;
    EXPECT_EQ(kOK, System_Create(&system));
    EXPECT_EQ(kOK, system->setOutput(output));
    if (!wavPath.empty())
    {
        EXPECT_EQ(kOK, system->setOutputFile(wavPath.c_str()));
    }
    EXPECT_EQ(kOK, system->setDSPBufferSize(blockLength, 4));
    EXPECT_EQ(kOK, system->init(32, 0, nullptr));
    EXPECT_EQ(kOK, system->getMasterChannelGroup(&master));
    m_Capture.Attach(system, master);
}

MixedSystem::~MixedSystem()
{
    // The member's own destructor would run only after the release below; by then this call has
    // left it nothing to do.
    m_Capture.Detach();
    system->release();
}

std::vector<float> MixedSystem::Mix(int blocks)
{
    // Discards samples left from earlier updates, so the result covers only the blocks asked for
    // here.
    m_Capture.Take();
    for (int i = 0; i < blocks; i++)
        system->update();
    return m_Capture.Take();
}

AudioKit::Sound* MixedSystem::Create(const std::vector<uint8_t>& bytes, unsigned int mode)
{
    AudioKit::CreateSoundInfo info = {};
    info.recordSize = sizeof(info);
    // The first argument of createSound is the data itself here, so its size has to travel
    // separately.
    info.length = unsigned(bytes.size());
    AudioKit::Sound* sound = nullptr;
    EXPECT_EQ(AudioKit::kOK, system->createSound(reinterpret_cast<const char*>(bytes.data()),
                                                  mode | AudioKit::kModeOpenMemory | AudioKit::kModeSoftware, &info, &sound));
    return sound;
}
}
