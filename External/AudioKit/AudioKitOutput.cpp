#include "External/AudioKit/AudioKitOutput.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "External/AudioKit/AudioKit.h"

namespace AudioKit
{
namespace
{
class NoSoundOutput : public Output
{
public:
    int Open(int, int, unsigned int, int) override { return kOK; }
    int Write(const float*, unsigned int) override { return kOK; }
    void Close() override {}
};

void PutLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = uint8_t(v >> (8 * i));
}
void PutLE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// 32-bit float WAV; the sizes in the header are brought up to date after each block.
class WavWriterOutput : public Output
{
public:
    explicit WavWriterOutput(std::string path) : m_Path(std::move(path)) {}
    ~WavWriterOutput() override { Close(); }

    int Open(int sampleRate, int channels, unsigned int, int) override
    {
        m_File = std::fopen(m_Path.c_str(), "wb");
        if (!m_File)
            return kErrFileNotFound;
        m_Channels = channels;
        m_Rate = sampleRate;
        m_DataBytes = 0;
        WriteHeader();
        return kOK;
    }

    int Write(const float* interleaved, unsigned int frames) override
    {
        if (!m_File)
            return kErrOutputInit;
        size_t count = size_t(frames) * m_Channels;
        std::fwrite(interleaved, sizeof(float), count, m_File);
        m_DataBytes += uint32_t(count * sizeof(float));
        WriteHeader();
        std::fseek(m_File, 0, SEEK_END);
        std::fflush(m_File);
        return kOK;
    }

    void Close() override
    {
        if (!m_File)
            return;
        WriteHeader();
        std::fclose(m_File);
        m_File = nullptr;
    }

private:
    void WriteHeader()
    {
        uint8_t h[44];
        std::memcpy(h, "RIFF", 4);
        PutLE32(h + 4, 36 + m_DataBytes);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        PutLE32(h + 16, 16);
        PutLE16(h + 20, 3);
        PutLE16(h + 22, uint16_t(m_Channels));
        PutLE32(h + 24, uint32_t(m_Rate));
        PutLE32(h + 28, uint32_t(m_Rate * m_Channels * 4));
        PutLE16(h + 32, uint16_t(m_Channels * 4));
        PutLE16(h + 34, 32);
        std::memcpy(h + 36, "data", 4);
        PutLE32(h + 40, m_DataBytes);
        std::fseek(m_File, 0, SEEK_SET);
        std::fwrite(h, 1, sizeof(h), m_File);
    }

    std::string m_Path;
    std::FILE* m_File = nullptr;
    int m_Channels = 2;
    int m_Rate = 44100;
    uint32_t m_DataBytes = 0;
};

// Queues each mixed block in a ring of OpenAL buffers on one source.
class OpenALOutput : public Output
{
public:
    ~OpenALOutput() override { Close(); }

    int Open(int sampleRate, int channels, unsigned int blockFrames, int blockCount) override
    {
        m_Device = alcOpenDevice(nullptr);
        if (!m_Device)
            return kErrOutputInit;
        m_Context = alcCreateContext(m_Device, nullptr);
        if (!m_Context || !alcMakeContextCurrent(m_Context))
        {
            Close();
            return kErrOutputInit;
        }
        m_Format = FormatFor(channels);
        if (m_Format == 0)
        {
            Close();
            return kErrFormat;
        }
        m_Channels = channels;
        m_Rate = sampleRate;
        alGenSources(1, &m_Source);
        m_Buffers.resize(blockCount < 2 ? 2 : blockCount);
        alGenBuffers(ALsizei(m_Buffers.size()), m_Buffers.data());
        if (alGetError() != AL_NO_ERROR)
        {
            Close();
            return kErrOutputCreateBuffer;
        }
        m_Free = m_Buffers;
        return kOK;
    }

    int Write(const float* interleaved, unsigned int frames) override
    {
        if (!m_Context)
            return kErrOutputInit;
        alcMakeContextCurrent(m_Context);
        while (m_Free.empty())
        {
            ALint processed = 0;
            alGetSourcei(m_Source, AL_BUFFERS_PROCESSED, &processed);
            while (processed-- > 0)
            {
                ALuint buffer = 0;
                alSourceUnqueueBuffers(m_Source, 1, &buffer);
                m_Free.push_back(buffer);
            }
            if (m_Free.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ALuint buffer = m_Free.back();
        m_Free.pop_back();
        alBufferData(buffer, m_Format, interleaved, ALsizei(frames * m_Channels * sizeof(float)), m_Rate);
        alSourceQueueBuffers(m_Source, 1, &buffer);
        ALint state = 0;
        alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING)
            alSourcePlay(m_Source);
        return alGetError() == AL_NO_ERROR ? kOK : kErrOutputInit;
    }

    void Close() override
    {
        if (m_Context)
        {
            alcMakeContextCurrent(m_Context);
            if (m_Source)
            {
                alSourceStop(m_Source);
                alSourcei(m_Source, AL_BUFFER, 0);
                alDeleteSources(1, &m_Source);
                m_Source = 0;
            }
            if (!m_Buffers.empty())
                alDeleteBuffers(ALsizei(m_Buffers.size()), m_Buffers.data());
            m_Buffers.clear();
            m_Free.clear();
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(m_Context);
            m_Context = nullptr;
        }
        if (m_Device)
        {
            alcCloseDevice(m_Device);
            m_Device = nullptr;
        }
    }

    bool PacesItself() const override { return true; }

private:
    static ALenum FormatFor(int channels)
    {
        const char* name = channels == 1 ? "AL_FORMAT_MONO_FLOAT32"
                           : channels == 2 ? "AL_FORMAT_STEREO_FLOAT32"
                           : channels == 4 ? "AL_FORMAT_QUAD32"
                           : channels == 6 ? "AL_FORMAT_51CHN32"
                           : channels == 8 ? "AL_FORMAT_71CHN32"
                                           : nullptr;
        return name ? alGetEnumValue(name) : 0;
    }

    ALCdevice* m_Device = nullptr;
    ALCcontext* m_Context = nullptr;
    ALuint m_Source = 0;
    ALenum m_Format = 0;
    int m_Channels = 2;
    int m_Rate = 44100;
    std::vector<ALuint> m_Buffers;
    std::vector<ALuint> m_Free;
};
}

std::unique_ptr<Output> CreateNoSoundOutput() { return std::make_unique<NoSoundOutput>(); }
std::unique_ptr<Output> CreateWavWriterOutput(const std::string& path) { return std::make_unique<WavWriterOutput>(path); }
std::unique_ptr<Output> CreateOpenALOutput() { return std::make_unique<OpenALOutput>(); }

int CountOpenALDevices()
{
    const ALCchar* list = nullptr;
    if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT"))
        list = alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
    if (!list)
        return 0;
    int count = 0;
    for (const ALCchar* p = list; *p; p += std::strlen(p) + 1)
        count++;
    return count;
}
}
