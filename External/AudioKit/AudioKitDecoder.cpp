/*
 * Turns a sound request into PCM frames. OpenByteSource puts memory, part of a file or the
 * caller's callbacks behind one byte interface, and OpenDecoder sets a decoder on top: headerless
 * PCM if the request is raw, libxmp for a suggested module type, otherwise libsndfile and then
 * libxmp. Opening fills in type, format, channels, rate and length; after that Read delivers
 * floats and ReadNative the decoder's own sample format. A short read carries a result that tells
 * the end of the data (kErrFileEOF) from bytes that are still on their way (kErrNotReady).
 */
#include "External/AudioKit/AudioKitDecoder.h"

#include <sndfile.h>
#include <xmp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "External/AudioKit/AudioKitInternal.h"

namespace AudioKit
{
namespace
{
// Reads from shared bytes; holding the shared pointer keeps them alive as long as the source,
// whatever happens to the request.
class MemorySource : public ByteSource
{
public:
    explicit MemorySource(std::shared_ptr<const std::vector<uint8_t>> bytes) : m_Bytes(std::move(bytes)) {}
    int64_t Size() override { return int64_t(m_Bytes->size()); }
    int Read(void* buffer, unsigned int size, unsigned int* got) override
    {
        size_t left = m_Position < m_Bytes->size() ? m_Bytes->size() - m_Position : 0;
        size_t n = std::min<size_t>(size, left);
        // An empty vector may have a null data pointer, which memcpy must not be given even for a
        // length of 0.
        if (n)
            std::memcpy(buffer, m_Bytes->data() + m_Position, n);
        m_Position += n;
        *got = unsigned(n);
        // The last bytes come together with kErrFileEOF: asking for 100 with 30 left gives got 30
        // and kErrFileEOF. A read that ends exactly at the end still answers kOK.
        return n < size ? kErrFileEOF : kOK;
    }
    int Seek(int64_t position) override
    {
        // The end itself is a valid position; a read from there gives no bytes.
        if (position < 0 || size_t(position) > m_Bytes->size())
            return kErrFileCouldNotSeek;
        m_Position = size_t(position);
        return kOK;
    }
    int64_t Tell() override { return int64_t(m_Position); }

private:
    std::shared_ptr<const std::vector<uint8_t>> m_Bytes;
    size_t m_Position = 0;
};

// A part of a file: offset and length (0: to the end).
class FileSource : public ByteSource
{
public:
    ~FileSource() override
    {
        if (m_File)
            std::fclose(m_File);
    }
    int Open(const std::string& path, uint64_t offset, uint64_t length)
    {
        m_File = std::fopen(path.c_str(), "rb");
        if (!m_File)
            return kErrFileNotFound;
        std::fseek(m_File, 0, SEEK_END);
        int64_t fileSize = std::ftell(m_File);
        // An offset equal to the file size passes and gives an empty part. On failure the file
        // stays open until the destructor closes it.
        if (int64_t(offset) > fileSize)
            return kErrFileBad;
        m_Offset = int64_t(offset);
        // The part is cut to what the file holds: with 1000 bytes and offset 200, a length of 900
        // becomes 800, and so does a length of 0.
        m_Size = length ? std::min<int64_t>(int64_t(length), fileSize - m_Offset) : fileSize - m_Offset;
        // Moves the file from its end, where the size was measured, to the start of the part.
        return Seek(0);
    }
    int64_t Size() override { return m_Size; }
    int Read(void* buffer, unsigned int size, unsigned int* got) override
    {
        int64_t left = m_Size - m_Position;
        // The limit is the end of the part, not of the file, so data that follows the part is not
        // handed out.
        size_t n = size_t(std::clamp<int64_t>(left, 0, size));
        n = n ? std::fread(buffer, 1, n, m_File) : 0;
        m_Position += int64_t(n);
        *got = unsigned(n);
        return n < size ? kErrFileEOF : kOK;
    }
    int Seek(int64_t position) override
    {
        if (position < 0 || position > m_Size)
            return kErrFileCouldNotSeek;
        m_Position = position;
        // Positions outside this class count from the start of the part; only here is the part's
        // offset added.
        return std::fseek(m_File, long(m_Offset + position), SEEK_SET) == 0 ? kOK : kErrFileCouldNotSeek;
    }
    int64_t Tell() override { return m_Position; }

private:
    std::FILE* m_File = nullptr;
    int64_t m_Offset = 0;
    int64_t m_Size = 0;
    int64_t m_Position = 0;
};

// The user's file callbacks. The first bytes are kept, so that decoders that
// look back at the header can do so on a source that cannot seek.
class CallbackSource : public ByteSource
{
public:
    explicit CallbackSource(const DecoderRequest& request) : m_Request(request) {}
    ~CallbackSource() override
    {
        // Close is called only after a successful open, since before that there is no handle to
        // give back.
        if (m_Opened && m_Request.close)
            m_Request.close(m_Handle, m_UserData);
    }
    int Open()
    {
        if (!m_Request.open || !m_Request.read)
            return kErrInvalidParam;
        unsigned int size = 0;
        int result = m_Request.open(static_cast<const char*>(m_Request.name), 0, &size, &m_Handle, &m_UserData);
        if (result != kOK)
            return result;
        m_Opened = true;
        m_Size = size;
        return kOK;
    }
    int64_t Size() override { return m_Size; }
    // Serves what it can from the kept head and the rest from the callback. With a head of 4096
    // bytes and a position of 4000, a read of 200 copies 96 bytes from the head and asks the
    // callback for 104.
    int Read(void* buffer, unsigned int size, unsigned int* got) override
    {
        *got = 0;
        uint8_t* out = static_cast<uint8_t*>(buffer);
        // From the kept head first.
        if (m_Position < int64_t(m_Head.size()))
        {
            size_t n = std::min<size_t>(size, m_Head.size() - size_t(m_Position));
            std::memcpy(out, m_Head.data() + m_Position, n);
            m_Position += int64_t(n);
            *got = unsigned(n);
            if (n == size)
                return kOK;
        }
        // The source is moved only when bytes are really needed from it and it stands elsewhere.
        // After a look back at the header, reading on from the head's end needs no seek, which is
        // what lets a source without a seek callback work.
        if (m_SourcePosition != m_Position)
        {
            int seek = m_Request.seek ? m_Request.seek(m_Handle, unsigned(m_Position), m_UserData) : kErrFileCouldNotSeek;
            if (seek != kOK)
                return seek;
            m_SourcePosition = m_Position;
        }
        unsigned int read = 0;
        int result = m_Request.read(m_Handle, out + *got, size - *got, &read, m_UserData);
        // The head grows only when the read continued exactly at its end, so it stays an unbroken
        // copy of the first bytes. It stops at kHeadBytes: with 60000 kept, a read of 10000 adds
        // 5536.
        if (m_Position == int64_t(m_Head.size()) && m_Head.size() < kHeadBytes)
            m_Head.insert(m_Head.end(), out + *got, out + *got + std::min<size_t>(read, kHeadBytes - m_Head.size()));
        m_Position += read;
        m_SourcePosition += read;
        *got += read;
        // Bytes that did arrive are delivered as a success with a short count; the next read that
        // gets nothing reports kErrNotReady.
        if (result == kErrNotReady && *got > 0)
            return kOK;
        return result;
    }
    int Seek(int64_t position) override
    {
        if (position < 0)
            return kErrFileCouldNotSeek;
        // Within the head, or where the source already stands, only the logical position changes
        // and no callback runs. Read brings the source into line later if it has to.
        if (position <= int64_t(m_Head.size()) || position == m_SourcePosition)
        {
            m_Position = position;
            return kOK;
        }
        int result = m_Request.seek ? m_Request.seek(m_Handle, unsigned(position), m_UserData) : kErrFileCouldNotSeek;
        if (result == kOK)
            m_Position = m_SourcePosition = position;
        return result;
    }
    int64_t Tell() override { return m_Position; }
    // Lets SndfileDecoder::Starved take a short read for late data instead of the end.
    bool MayStillArrive() override { return true; }

private:
    static const size_t kHeadBytes = 65536;
    DecoderRequest m_Request;
    void* m_Handle = nullptr;
    void* m_UserData = nullptr;
    bool m_Opened = false;
    int64_t m_Size = 0;
    int64_t m_Position = 0;
    // Where the user's handle stands. It differs from m_Position while reads are served from the
    // head.
    int64_t m_SourcePosition = 0;
    std::vector<uint8_t> m_Head;
};

// libsndfile over a byte source.
class SndfileDecoder : public Decoder
{
public:
    explicit SndfileDecoder(std::unique_ptr<ByteSource> source) : m_Source(std::move(source)) {}
    ~SndfileDecoder() override
    {
        // Runs before the members are destroyed, so m_Source is still there if libsndfile calls
        // back while closing.
        if (m_File)
            sf_close(m_File);
    }

    // Hands libsndfile this object as the user pointer of its callbacks, so the decoder must stay
    // at the same address from here until it is destroyed.
    bool Open()
    {
        SF_VIRTUAL_IO io = {};
        io.get_filelen = [](void* user) -> sf_count_t { return static_cast<SndfileDecoder*>(user)->m_Source->Size(); };
        io.seek = [](sf_count_t offset, int whence, void* user) -> sf_count_t {
            ByteSource& s = *static_cast<SndfileDecoder*>(user)->m_Source;
            sf_count_t target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? s.Tell() + offset : s.Size() + offset;
            if (s.Seek(target) != kOK)
                return -1;
            return s.Tell();
        };
        io.read = [](void* ptr, sf_count_t count, void* user) -> sf_count_t {
            SndfileDecoder& d = *static_cast<SndfileDecoder*>(user);
            unsigned int got = 0;
            int result = d.m_Source->Read(ptr, unsigned(count), &got);
            // libsndfile only sees a byte count and takes a short one for the end of the file. The
            // reason is kept here so that Read and Finish can tell late bytes from the end.
            d.m_NotReady = result == kErrNotReady;
            return got;
        };
        io.write = [](const void*, sf_count_t, void*) -> sf_count_t { return 0; };
        io.tell = [](void* user) -> sf_count_t { return static_cast<SndfileDecoder*>(user)->m_Source->Tell(); };
        // libsndfile wants the format field to be zero when it opens a file for reading.
        SF_INFO info = {};
        m_File = sf_open_virtual(&io, SFM_READ, &info, this);
        // A file that opened but has no usable channels or rate is refused too; the destructor
        // closes it.
        if (!m_File || info.channels <= 0 || info.samplerate <= 0)
            return false;
        channels = info.channels;
        rate = info.samplerate;
        m_FileFrames = info.frames;
        lengthFrames = info.frames > 0 ? uint64_t(info.frames) : 0;
        switch (info.format & SF_FORMAT_TYPEMASK)
        {
        case SF_FORMAT_WAV: case SF_FORMAT_WAVEX: case SF_FORMAT_RF64: type = kTypeWAV; break;
        case SF_FORMAT_AIFF: type = kTypeAIFF; break;
        case SF_FORMAT_FLAC: type = kTypeFLAC; break;
        case SF_FORMAT_OGG: type = kTypeOggVorbis; break;
        case SF_FORMAT_MPEG: type = kTypeMPEG; break;
        default: type = kTypeUnknown; break;
        }
        // The native format follows the file's sample coding. Codings without a case here, such as
        // Vorbis, are read as 16-bit.
        switch (info.format & SF_FORMAT_SUBMASK)
        {
        case SF_FORMAT_PCM_S8: case SF_FORMAT_PCM_U8: format = kFormatPCM8; break;
        case SF_FORMAT_PCM_24: format = kFormatPCM24; break;
        case SF_FORMAT_PCM_32: format = kFormatPCM32; break;
        case SF_FORMAT_FLOAT: case SF_FORMAT_DOUBLE: format = kFormatPCMFloat; break;
        default: format = kFormatPCM16; break;
        }
        return true;
    }

    int Read(float* out, unsigned int frames, unsigned int* got) override
    {
        // A read that libsndfile serves without asking for bytes would otherwise leave the answer
        // of an earlier one in the flag.
        m_NotReady = false;
        sf_count_t n = sf_readf_float(m_File, out, frames);
        *got = n > 0 ? unsigned(n) : 0;
        if (*got == frames)
            return kOK;
        return m_NotReady || Starved() ? kErrNotReady : kErrFileEOF;
    }

    int ReadNative(uint8_t* out, unsigned int frames, unsigned int* got) override
    {
        if (format == kFormatPCM16)
            return Finish(sf_readf_short(m_File, reinterpret_cast<short*>(out), frames), frames, got);
        if (format == kFormatPCMFloat)
            return Finish(sf_readf_float(m_File, reinterpret_cast<float*>(out), frames), frames, got);
        // The other formats go through 32-bit integers, in which libsndfile puts the sample into
        // the top bits, whatever its width.
        std::vector<int> ints(size_t(frames) * channels);
        sf_count_t n = sf_readf_int(m_File, ints.data(), frames);
        size_t count = size_t(std::max<sf_count_t>(n, 0)) * channels;
        for (size_t i = 0; i < count; i++)
        {
            // For v = 0x12345678, 8-bit output keeps 0x12, as a signed value even if the file's
            // samples are unsigned, and 24-bit output writes 0x56, 0x34, 0x12, lowest byte first.
            int v = ints[i];
            if (format == kFormatPCM8)
                out[i] = uint8_t(int8_t(v >> 24));
            else if (format == kFormatPCM24)
                for (int b = 0; b < 3; b++)
                    out[i * 3 + b] = uint8_t(uint32_t(v) >> (8 + 8 * b));
            else
                std::memcpy(out + i * 4, &v, 4);
        }
        return Finish(n, frames, got);
    }

    int Seek(uint64_t frame) override { return sf_seek(m_File, sf_count_t(frame), SEEK_SET) < 0 ? kErrFileCouldNotSeek : kOK; }

private:
    // Turns libsndfile's frame count into the count and result of a read; a negative count becomes
    // 0 frames.
    int Finish(sf_count_t n, unsigned int frames, unsigned int* got)
    {
        *got = n > 0 ? unsigned(n) : 0;
        return *got == frames ? kOK : m_NotReady || Starved() ? kErrNotReady : kErrFileEOF;
    }

    // A short read before the end the source announced: the bytes have not arrived. Bytes that
    // are all there cannot be late, and once the frames the file counts are read the rest is
    // other chunks (after an empty data chunk libsndfile reads none of them).
    bool Starved()
    {
        if (!m_Source->MayStillArrive() || m_Source->Tell() >= m_Source->Size())
            return false;
        // A seek by 0 from the current place moves nothing and returns the current frame.
        return sf_seek(m_File, 0, SEEK_CUR) < m_FileFrames;
    }

    std::unique_ptr<ByteSource> m_Source;
    sf_count_t m_FileFrames = 0;
    SNDFILE* m_File = nullptr;
    bool m_NotReady = false;
};

// Tracker modules rendered by libxmp as 16-bit stereo.
class ModuleDecoder : public Decoder
{
public:
    // Undoes Open in reverse order. The flags record how far it got, so a decoder whose Open
    // failed halfway is also taken down correctly.
    ~ModuleDecoder() override
    {
        if (m_Context)
        {
            if (m_Started)
                xmp_end_player(m_Context);
            if (m_Loaded)
                xmp_release_module(m_Context);
            xmp_free_context(m_Context);
        }
    }

    // Loads the module and starts the player at the given rate, so the output needs no fixed rate
    // from the file itself.
    bool Open(std::vector<uint8_t> bytes, int sampleRate)
    {
        m_Bytes = std::move(bytes);
        m_Context = xmp_create_context();
        if (!m_Context || m_Bytes.empty())
            return false;
        if (xmp_load_module_from_memory(m_Context, m_Bytes.data(), long(m_Bytes.size())) != 0)
            return false;
        m_Loaded = true;
        if (xmp_start_player(m_Context, sampleRate, 0) != 0)
            return false;
        m_Started = true;
        xmp_module_info module;
        xmp_get_module_info(m_Context, &module);
        std::string kind = module.mod ? module.mod->type : "";
        // libxmp describes the tracker in text, so the type is found by searching for words in it;
        // text that matches none counts as MOD.
        type = kind.find("Impulse") != std::string::npos   ? kTypeIT
               : kind.find("Fast") != std::string::npos    ? kTypeXM
               : kind.find("Scream Tracker 3") != std::string::npos ? kTypeS3M
                                                            : kTypeMOD;
        xmp_frame_info frame;
        xmp_get_frame_info(m_Context, &frame);
        channels = 2;
        rate = sampleRate;
        format = kFormatPCM16;
        // The total time is in milliseconds. 90000 ms at 44100 Hz is 3969000 frames, and the
        // product before the division no longer fits a signed 32-bit int, hence the 64-bit
        // arithmetic.
        lengthFrames = uint64_t(frame.total_time) * uint64_t(sampleRate) / 1000;
        return true;
    }

    int Read(float* out, unsigned int frames, unsigned int* got) override
    {
        std::vector<int16_t> pcm(size_t(frames) * 2);
        // Frames are interleaved stereo, so each one read gives two samples to scale; dividing by
        // 32768 maps them to -1 up to just below 1.
        int result = ReadNative(reinterpret_cast<uint8_t*>(pcm.data()), frames, got);
        for (size_t i = 0; i < size_t(*got) * 2; i++)
            out[i] = pcm[i] / 32768.0f;
        return result;
    }

    // Ends the song at lengthFrames. With 1000 frames left and 1024 asked, it renders 1000 and
    // returns them with kErrFileEOF; the next call gives 0 frames.
    int ReadNative(uint8_t* out, unsigned int frames, unsigned int* got) override
    {
        *got = 0;
        if (m_Ended || (lengthFrames && m_Played >= lengthFrames))
            return kErrFileEOF;
        unsigned int want = frames;
        if (lengthFrames)
            want = unsigned(std::min<uint64_t>(frames, lengthFrames - m_Played));
        // A frame takes 4 bytes, two 16-bit samples. The last argument switches off libxmp's loop
        // check, so a known length is what stops a module that repeats. If the call fails, none of
        // the block is counted.
        if (want && xmp_play_buffer(m_Context, out, int(want * 4), 0) != 0)
            m_Ended = true;
        if (!m_Ended)
        {
            *got = want;
            m_Played += want;
        }
        return *got == frames ? kOK : kErrFileEOF;
    }

    int Seek(uint64_t frame) override
    {
        // Seeking back after the end must make the decoder readable again. The frames left are
        // counted from the frame asked for.
        m_Ended = false;
        m_Played = frame;
        // libxmp seeks in milliseconds: frame 66150 at 44100 Hz is 1500 ms.
        return xmp_seek_time(m_Context, int(frame * 1000 / uint64_t(rate))) < 0 ? kErrFileCouldNotSeek : kOK;
    }

private:
    std::vector<uint8_t> m_Bytes;
    xmp_context m_Context = nullptr;
    bool m_Loaded = false;
    bool m_Started = false;
    bool m_Ended = false;
    uint64_t m_Played = 0;
};

// Headerless PCM in the format the caller gives.
class RawDecoder : public Decoder
{
public:
    // There is no header, so the length comes from the size in whole frames: 1002 bytes of 16-bit
    // stereo, at 4 bytes a frame, are 250 frames.
    RawDecoder(std::unique_ptr<ByteSource> source, int pcmFormat, int channelCount, int sampleRate)
        : m_Source(std::move(source))
    {
        format = pcmFormat;
        channels = channelCount;
        rate = sampleRate;
        type = kTypeRaw;
        int frameBytes = FormatBytes(format) * channels;
        lengthFrames = frameBytes > 0 && m_Source->Size() > 0 ? uint64_t(m_Source->Size()) / frameBytes : 0;
    }
    int Read(float* out, unsigned int frames, unsigned int* got) override { return ReadThroughNative(out, frames, got); }
    int ReadNative(uint8_t* out, unsigned int frames, unsigned int* got) override
    {
        // Must not be 0, as it divides the byte count below. OpenDecoder makes sure of that by
        // refusing formats without a fixed sample size and channel counts below 1.
        unsigned int frameBytes = unsigned(FormatBytes(format) * channels);
        unsigned int bytes = 0;
        int result = m_Source->Read(out, frames * frameBytes, &bytes);
        *got = bytes / frameBytes;
        return *got == frames ? kOK : result == kOK ? kErrFileEOF : result;
    }
    // Frames become bytes: frame 10 of 24-bit stereo starts at byte 60.
    int Seek(uint64_t frame) override { return m_Source->Seek(int64_t(frame * FormatBytes(format) * channels)); }

private:
    std::unique_ptr<ByteSource> m_Source;
};

bool IsModuleType(int type)
{
    return type == kTypeIT || type == kTypeMOD || type == kTypeS3M || type == kTypeXM;
}

// Collects the whole source in memory first, because the module is loaded in one piece. It opens a
// source of its own, so it does not depend on where another reader left off.
std::unique_ptr<Decoder> OpenModule(const DecoderRequest& request, int* result)
{
    std::unique_ptr<ByteSource> source = OpenByteSource(request, result);
    if (!source)
        return nullptr;
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    for (;;)
    {
        unsigned int got = 0;
        int r = source->Read(chunk, sizeof(chunk), &got);
        // Added before the result is looked at, since the last bytes arrive together with
        // kErrFileEOF.
        bytes.insert(bytes.end(), chunk, chunk + got);
        // Part of a module cannot be loaded, so what was read is dropped and the caller has to
        // open again later.
        if (r == kErrNotReady)
        {
            *result = kErrNotReady;
            return nullptr;
        }
        // The check for 0 bytes ends the loop for a read callback that goes on answering kOK at
        // its end.
        if (r != kOK || got == 0)
            break;
    }
    auto decoder = std::make_unique<ModuleDecoder>();
    if (!decoder->Open(std::move(bytes), request.moduleRate))
    {
        *result = kErrFormat;
        return nullptr;
    }
    *result = kOK;
    return decoder;
}
}

// The answer of a decoder that has no native form; those in this document's namespace above
// override it.
int Decoder::ReadNative(uint8_t* out, unsigned int frames, unsigned int* got)
{
    *got = 0;
    return kErrFormat;
}

// Builds a float read from ReadNative for decoders with a PCM format. Only the frames that arrived
// are converted, so the rest of the output is left as it was, and the native result is passed on.
int Decoder::ReadThroughNative(float* out, unsigned int frames, unsigned int* got)
{
    std::vector<uint8_t> bytes(size_t(frames) * FormatBytes(format) * channels);
    int result = ReadNative(bytes.data(), frames, got);
    ConvertFrames(bytes.data(), format, channels, 0, *got, out);
    return result;
}

// Returns an opened source, or null with the reason in the result. A source that fails to open is
// destroyed here, which also closes a file it had opened.
std::unique_ptr<ByteSource> OpenByteSource(const DecoderRequest& request, int* result)
{
    *result = kOK;
    switch (request.origin)
    {
    case DecoderRequest::kMemory:
        if (!request.memory)
        {
            *result = kErrInvalidParam;
            return nullptr;
        }
        return std::make_unique<MemorySource>(request.memory);
    case DecoderRequest::kFile:
    {
        auto source = std::make_unique<FileSource>();
        *result = source->Open(request.path, request.fileOffset, request.fileLength);
        return *result == kOK ? std::move(source) : nullptr;
    }
    case DecoderRequest::kCallbacks:
    {
        auto source = std::make_unique<CallbackSource>(request);
        *result = source->Open();
        return *result == kOK ? std::move(source) : nullptr;
    }
    }
    *result = kErrInvalidParam;
    return nullptr;
}

// Picks the decoder. If libsndfile refuses the data, the source is opened a second time for libxmp
// while the first is still held, so with callbacks the user's open runs again before the first
// handle is closed.
std::unique_ptr<Decoder> OpenDecoder(const DecoderRequest& request, int* result)
{
    if (request.raw)
    {
        // Checked before the source is opened, so a request with an unusable format does not reach
        // the user's callbacks.
        if (FormatBytes(request.rawFormat) == 0 || request.rawChannels <= 0 || request.rawRate <= 0)
        {
            *result = kErrFormat;
            return nullptr;
        }
        std::unique_ptr<ByteSource> source = OpenByteSource(request, result);
        if (!source)
            return nullptr;
        return std::make_unique<RawDecoder>(std::move(source), request.rawFormat, request.rawChannels, request.rawRate);
    }
    if (IsModuleType(request.suggestedType))
        return OpenModule(request, result);

    std::unique_ptr<ByteSource> source = OpenByteSource(request, result);
    if (!source)
        return nullptr;
    auto decoder = std::make_unique<SndfileDecoder>(std::move(source));
    if (decoder->Open())
    {
        *result = kOK;
        return decoder;
    }
    // Not a file libsndfile knows: perhaps a module.
    std::unique_ptr<Decoder> module = OpenModule(request, result);
    if (module)
        return module;
    // kErrNotReady is kept, because data that has not arrived may still prove to be a module.
    // Other failures become kErrFormat.
    if (*result != kErrNotReady)
        *result = kErrFormat;
    return nullptr;
}
}
