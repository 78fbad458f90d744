/*
 * Carries mixed float blocks to one of three destinations: nowhere, a WAV file or an OpenAL
 * device. A caller opens an output, writes blocks of interleaved frames and closes it; for the
 * file and the device, closing twice is harmless and the destructor closes too. The file output
 * stops for good at its first error, while the OpenAL one makes Write wait for a free buffer and
 * so runs at the speed of playback.
 */
#include "External/AudioKit/AudioKitOutput.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "External/AudioKit/AudioKit.h"

namespace AudioKit
{
namespace
{
// Write returns at once, so nothing here holds the caller to real time.
class NoSoundOutput : public Output
{
public:
    int Open(int, int, unsigned int, int) override { return kOK; }
    int Write(const float*, unsigned int) override { return kOK; }
    void Close() override {}
};

// Shifts fix the byte order whatever the host's: 0x12345678 is stored as 78 56 34 12.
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

// 32-bit float WAV; the sizes in the header are brought up to date after each block. A write
// that fails (a full disk) ends the writing: the file keeps the whole frames written, its header
// says so, and Failure tells why.
class WavWriterOutput : public Output
{
public:
    explicit WavWriterOutput(std::string path) : m_Path(std::move(path)) {}
    ~WavWriterOutput() override { Close(); }

    int Open(int sampleRate, int channels, unsigned int, int) override
    {
        m_File = open(m_Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_File < 0)
            return kErrFileNotFound;
        m_Channels = channels;
        m_Rate = sampleRate;
        m_DataBytes = 0;
        m_Error = 0;
        // Written before any audio, so that a file closed right away is still a valid WAV with no
        // frames.
        if (!WriteHeader())
        {
            Close();
            return kErrFileBad;
        }
        return kOK;
    }

    int Write(const float* interleaved, unsigned int frames) override
    {
        if (m_File < 0)
            return kErrOutputInit;
        // Once a write has failed, later blocks are refused, or they would follow a gap in the
        // sound.
        if (m_Error != 0)
            return kErrFileBad;
        const size_t bytes = size_t(frames) * m_Channels * sizeof(float);
        size_t written = 0;
        const bool whole = WriteAt(interleaved, bytes, kHeaderBytes + m_DataBytes, written);
        // Partly written blocks count too; KeepWholeFrames needs the true end to trim from.
        m_DataBytes += uint32_t(written);
        // The header follows the data, so it does not announce bytes that have yet to be written.
        if (whole && WriteHeader())
            return kOK;
        KeepWholeFrames();
        return kErrFileBad;
    }

    void Close() override
    {
        if (m_File < 0)
            return;
        if (m_Error == 0 && !WriteHeader())
            KeepWholeFrames();
        // close can report a delayed write error; it is recorded only if no earlier reason exists.
        // m_Error outlives the close, so Failure can still be asked afterwards.
        if (close(m_File) != 0 && m_Error == 0)
            m_Error = errno;
        m_File = -1;
    }

    std::string Failure() const override { return m_Error != 0 ? std::strerror(m_Error) : std::string(); }

private:
    // 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header.
    static const size_t kHeaderBytes = 44;

    // False after a failed write, its reason kept; written counts what reached the file.
    bool WriteAt(const void* data, size_t length, uint64_t offset, size_t& written)
    {
        written = 0;
        // pwrite may take only a part of the bytes, so the loop goes on from where it stopped, and
        // a signal's interruption is simply retried.
        while (written < length)
        {
            const ssize_t put = pwrite(m_File, static_cast<const char*>(data) + written, length - written, off_t(offset + written));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
            {
                // The first reason wins. A return of zero sets no errno, so it is recorded as a
                // full disk.
                if (m_Error == 0)
                    m_Error = put < 0 ? errno : ENOSPC;
                return false;
            }
            written += size_t(put);
        }
        return true;
    }

    // After a failed write: a part of a frame is cut off and the header tells the frames there.
    void KeepWholeFrames()
    {
        const uint32_t frameBytes = uint32_t(m_Channels * sizeof(float));
        // A stereo frame has 8 bytes: of 1027 bytes, 3 are dropped and 1024 stay.
        m_DataBytes -= m_DataBytes % frameBytes;
        if (ftruncate(m_File, off_t(kHeaderBytes + m_DataBytes)) == 0)
            WriteHeader();
    }

    bool WriteHeader()
    {
        uint8_t h[kHeaderBytes];
        std::memcpy(h, "RIFF", 4);
        // The RIFF size leaves out its own first 8 bytes, hence 36 and not 44; 1024 stereo frames
        // give 8192 + 36 = 8228.
        PutLE32(h + 4, 36 + m_DataBytes);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        PutLE32(h + 16, 16);
        // Format code 3 marks IEEE float samples.
        PutLE16(h + 20, 3);
        PutLE16(h + 22, uint16_t(m_Channels));
        PutLE32(h + 24, uint32_t(m_Rate));
        PutLE32(h + 28, uint32_t(m_Rate * m_Channels * 4));
        PutLE16(h + 32, uint16_t(m_Channels * 4));
        PutLE16(h + 34, 32);
        std::memcpy(h + 36, "data", 4);
        PutLE32(h + 40, m_DataBytes);
        size_t written = 0;
        return WriteAt(h, sizeof(h), 0, written);
    }

    std::string m_Path;
    int m_File = -1;
    int m_Error = 0;
    int m_Channels = 2;
    int m_Rate = 44100;
    // Also the place of the next block, counted from the end of the header.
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
        // Looked up only now because AL calls need a current context. Zero, as for 3 channels,
        // counts as unsupported.
        m_Format = FormatFor(channels);
        if (m_Format == 0)
        {
            Close();
            return kErrFormat;
        }
        m_Channels = channels;
        m_Rate = sampleRate;
        alGenSources(1, &m_Source);
        // At least two buffers, so that one can be filled while another plays.
        m_Buffers.resize(blockCount < 2 ? 2 : blockCount);
        alGenBuffers(ALsizei(m_Buffers.size()), m_Buffers.data());
        // AL holds its first error until it is read, so one check covers both calls that generate
        // names.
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
        // The current context is shared by the whole process, so it is set again before the AL
        // calls.
        alcMakeContextCurrent(m_Context);
        // Played buffers are taken back only when none is free; until the device finishes one, the
        // thread sleeps in short steps.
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
        // alBufferData copies the samples, so the caller may reuse its block after Write returns.
        alBufferData(buffer, m_Format, interleaved, ALsizei(frames * m_Channels * sizeof(float)), m_Rate);
        alSourceQueueBuffers(m_Source, 1, &buffer);
        ALint state = 0;
        alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
        // True for the first block, and again after the queue ran dry, when the source stops by
        // itself.
        if (state != AL_PLAYING)
            alSourcePlay(m_Source);
        return alGetError() == AL_NO_ERROR ? kOK : kErrOutputInit;
    }

    // Also cleans up after an Open that failed halfway, so each part is checked first. The order
    // matters: buffers cannot be deleted while attached to a source, and AL objects must go before
    // their context, and the context before its device.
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
            // A context must not be current when it is destroyed.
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
    // The float formats belong to extensions, so their values are asked for by name at run time.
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
    // Buffers not queued on the source, ready to be filled.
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
    // The names lie one after another, each ended by a zero, with an empty name closing the list:
    // "A\0B\0\0" counts as 2.
    for (const ALCchar* p = list; *p; p += std::strlen(p) + 1)
        count++;
    return count;
}
}
