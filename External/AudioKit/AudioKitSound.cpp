// Sound creation, sample access, and the PCM format conversions the mixer reads with.

#include <algorithm>
#include <cstring>

#include "External/AudioKit/AudioKitInternal.h"

namespace AudioKit
{
namespace
{
// The mixer handles up to eight channels per sound.
const int kMaxChannels = 8;

// The samples of a user stream come from the PCM read callback in the sound's format.
class UserStreamDecoder : public Decoder
{
public:
    // The sound pointer is borrowed: it is handed to both callbacks as their first argument, and
    // the sound owns this decoder when it is kept as a stream.
    UserStreamDecoder(Sound* sound, PCMReadCallback read, PCMSetPositionCallback setPosition)
        : m_Sound(sound), m_Read(read), m_SetPosition(setPosition) {}
    int Read(float* out, unsigned int frames, unsigned int* got) override { return ReadThroughNative(out, frames, got); }
    // Gives at most what is left of lengthFrames and reports the end together with the last
    // frames. With 1000 frames in all and 900 read, a request for 1024 yields got = 100 and
    // kErrFileEOF; a request for exactly 100 yields kOK, and the end shows on the next read.
    int ReadNative(uint8_t* out, unsigned int frames, unsigned int* got) override
    {
        uint64_t left = lengthFrames > m_Position ? lengthFrames - m_Position : 0;
        unsigned int n = unsigned(std::min<uint64_t>(frames, left));
        unsigned int bytes = n * unsigned(FormatBytes(format) * channels);
        // The callback's result is not looked at, so the buffer is cleared first: bytes it leaves
        // untouched, or a missing callback, come out as zeros instead of stale data.
        std::memset(out, 0, bytes);
        if (n && m_Read)
            m_Read(m_Sound, out, bytes);
        m_Position += n;
        *got = n;
        return n == frames ? kOK : kErrFileEOF;
    }
    int Seek(uint64_t frame) override
    {
        // A seek past the end lands on the end, so the next read gives no frames and kErrFileEOF.
        m_Position = std::min(frame, lengthFrames);
        if (m_SetPosition)
            m_SetPosition(m_Sound, 0, unsigned(m_Position), kTimePCM);
        return kOK;
    }

private:
    Sound* m_Sound;
    PCMReadCallback m_Read;
    PCMSetPositionCallback m_SetPosition;
    uint64_t m_Position = 0;
};

// Drains the decoder into impl.data in the decoder's own format, without converting to float; the
// mixer converts while it plays.
int FillSample(Decoder& decoder, Sound::Impl& impl)
{
    int frameBytes = FormatBytes(decoder.format) * decoder.channels;
    const unsigned int chunk = 16384;
    // The length is the header's claim: only a bounded part of it is reserved up front, and the
    // sample grows to what the data really holds.
    const uint64_t kReserveLimit = uint64_t(16) << 20;
    // Capping the frames before the multiplication keeps the product from overflowing, and the
    // second cap bounds the bytes. A header that claims 2^40 frames of 4 bytes is cut to 16777216
    // frames, then from 67108864 bytes to 16777216.
    const uint64_t claimedFrames = std::min<uint64_t>(decoder.lengthFrames, kReserveLimit);
    impl.data.reserve(size_t(std::min<uint64_t>(claimedFrames * uint64_t(frameBytes), kReserveLimit)));
    std::vector<uint8_t> buffer(size_t(chunk) * frameBytes);
    for (;;)
    {
        unsigned int got = 0;
        int result = decoder.ReadNative(buffer.data(), chunk, &got);
        // Appended before the result is examined, because the last partial chunk arrives together
        // with kErrFileEOF.
        impl.data.insert(impl.data.end(), buffer.begin(), buffer.begin() + size_t(got) * frameBytes);
        if (result == kErrNotReady)
            return kErrNotReady;
        // An end or a read error closes the sample with what was decoded so far, and that counts
        // as success. A read that gives no frames stops too, or the loop could spin for ever.
        if (result != kOK || got == 0)
            break;
    }
    // Replaces the claimed length by the frames really stored: 176400 bytes of 16-bit stereo are
    // 44100 frames.
    impl.lengthFrames = impl.data.size() / frameBytes;
    return kOK;
}
}

// Bytes of one sample of one channel. The 0 for anything else, kFormatCompressed included, doubles
// as the test for "not plain PCM" in lock and in the check of user sounds.
int FormatBytes(int format)
{
    switch (format)
    {
    case kFormatPCM8: return 1;
    case kFormatPCM16: return 2;
    case kFormatPCM24: return 3;
    case kFormatPCM32: case kFormatPCMFloat: return 4;
    default: return 0;
    }
}

// Samples are interleaved, so frame 10 of a stereo sound starts at sample 20. Nothing is checked
// against the size of data: the caller must ask only for frames that exist.
void ConvertFrames(const uint8_t* data, int format, int channels, uint64_t firstFrame, unsigned int frames, float* out)
{
    size_t first = size_t(firstFrame) * channels;
    size_t count = size_t(frames) * channels;
    for (size_t i = 0; i < count; i++)
        out[i] = SampleAt(data, format, first + i);
}

// The caller holds the system lock. The source is a user callback, a copy of memory, file
// callbacks or a path; the result is kept as a stream, as a compressed request or as decoded
// samples. The sound joins the system's list only after every step has succeeded.
int System::Impl::CreateSoundLocked(const char* nameOrData, unsigned int mode, CreateSoundInfo* info, Sound** out)
{
    // Memory carries no size of its own, so opening from it needs info with a length.
    if (!out || ((mode & kModeOpenMemory) && (!nameOrData || !info || info->length == 0)))
        return kErrInvalidParam;
    *out = nullptr;
    auto impl = std::make_unique<Sound::Impl>();
    impl->system = this;
    impl->mode = mode;
    // From here on a sound has at least one loop bit and one dimension bit, and setMode only swaps
    // them for others.
    if (!(mode & (kModeLoopOff | kModeLoopNormal | kModeLoopBidi)))
        impl->mode |= kModeLoopOff;
    if (!(mode & (kMode2D | kMode3D)))
        impl->mode |= kMode2D;
    impl->userData = info ? info->userData : nullptr;
    // Made this early because the user stream decoder needs the sound's address for its callbacks.
    Sound* sound = new Sound();
    sound->m_Impl = impl.get();

    // Deletes the Sound only; the Impl still belongs to the unique_ptr, which frees it when the
    // function returns.
    auto fail = [&](int result) {
        delete sound;
        return result;
    };

    if (mode & kModeOpenUser)
    {
        // The checks on channels and format also keep the division into frames below from dividing
        // by zero.
        if (!info || info->channelCount <= 0 || info->channelCount > kMaxChannels || info->defaultFrequency <= 0 || FormatBytes(info->format) == 0)
            return fail(kErrInvalidParam);
        impl->type = kTypeUser;
        impl->format = info->format;
        impl->channels = info->channelCount;
        impl->bits = FormatBytes(info->format) * 8;
        impl->frequency = float(info->defaultFrequency);
        impl->rawLength = info->length;
        impl->pcmRead = info->pcmReadCallback;
        impl->pcmSetPosition = info->pcmSetPositionCallback;
        auto decoder = std::make_unique<UserStreamDecoder>(sound, info->pcmReadCallback, info->pcmSetPositionCallback);
        decoder->channels = impl->channels;
        decoder->format = impl->format;
        decoder->rate = info->defaultFrequency;
        // The length is given in bytes: 176400 bytes of 16-bit stereo make 44100 frames, and an
        // incomplete last frame is dropped.
        decoder->lengthFrames = info->length / unsigned(FormatBytes(info->format) * info->channelCount);
        impl->lengthFrames = decoder->lengthFrames;
        if (mode & kModeCreateStream)
        {
            impl->kind = Sound::Impl::kUserStream;
            impl->stream = std::move(decoder);
        }
        else
        {
            // The read callback runs here, under the system lock and before the caller has
            // received the sound. UserStreamDecoder returns only kOK or kErrFileEOF, so FillSample
            // cannot fail on it.
            impl->kind = Sound::Impl::kSample;
            FillSample(*decoder, *impl);
        }
    }
    else
    {
        DecoderRequest request;
        if (mode & kModeOpenMemory)
        {
            request.origin = DecoderRequest::kMemory;
            // The bytes are copied, so the caller may free its buffer after the call. The shared
            // pointer lets a compressed sample keep them for later plays.
            auto bytes = std::make_shared<std::vector<uint8_t>>(reinterpret_cast<const uint8_t*>(nameOrData),
                                                                reinterpret_cast<const uint8_t*>(nameOrData) + info->length);
            request.memory = std::move(bytes);
        }
        else if (info && info->userOpen)
        {
            request.origin = DecoderRequest::kCallbacks;
            request.name = nameOrData;
            request.open = info->userOpen;
            request.close = info->userClose;
            request.read = info->userRead;
            request.seek = info->userSeek;
        }
        else
        {
            if (!nameOrData)
                return fail(kErrInvalidParam);
            request.origin = DecoderRequest::kFile;
            request.path = nameOrData;
            request.fileOffset = info ? info->fileOffset : 0;
            request.fileLength = info ? info->length : 0;
        }
        if (mode & kModeOpenRaw)
        {
            // Raw data has no header, so fields that are missing or zero fall back to 16-bit, mono
            // and 44100 Hz.
            request.raw = true;
            request.rawFormat = info && info->format ? info->format : kFormatPCM16;
            request.rawChannels = info && info->channelCount ? info->channelCount : 1;
            request.rawRate = info && info->defaultFrequency ? info->defaultFrequency : 44100;
        }
        request.suggestedType = info ? info->suggestedSoundType : kTypeUnknown;
        request.moduleRate = sampleRate;

        int result = kOK;
        std::unique_ptr<Decoder> decoder = OpenDecoder(request, &result);
        if (!decoder)
            return fail(result);
        if (decoder->channels > kMaxChannels)
            return fail(kErrFormat);
        impl->type = decoder->type;
        impl->channels = decoder->channels;
        impl->frequency = float(decoder->rate);
        impl->format = decoder->format;
        impl->bits = FormatBytes(decoder->format) * 8;
        impl->lengthFrames = decoder->lengthFrames;
        impl->rawLength = unsigned(request.memory ? request.memory->size() : request.fileLength);
        if (mode & kModeCreateStream)
        {
            impl->kind = Sound::Impl::kStream;
            impl->stream = std::move(decoder);
        }
        else if ((mode & kModeCreateCompressedSample) && request.origin != DecoderRequest::kCallbacks)
        {
            // The decoder served only to learn the format and is dropped on return; StartVoice
            // opens a fresh one from the stored request for each play. A source read through
            // callbacks does not come here and is decoded in full below.
            impl->kind = Sound::Impl::kCompressed;
            impl->format = kFormatCompressed;
            impl->compressedRequest = request;
        }
        else
        {
            impl->kind = Sound::Impl::kSample;
            int fill = FillSample(*decoder, *impl);
            if (fill != kOK)
                return fail(fill);
        }
    }
    // Ownership passes to sound->m_Impl; DestroySound deletes both from now on.
    impl.release();
    sounds.push_back(sound);
    *out = sound;
    return kOK;
}

// The caller holds the lock. Voices go first because they point at the sound and may be reading
// its data or its stream.
void System::Impl::DestroySound(Sound* sound)
{
    StopVoicesOf(sound);
    sounds.erase(std::remove(sounds.begin(), sounds.end(), sound), sounds.end());
    // Gives back the extra level that Sound::lock left on the recursive mutex; otherwise the mixer
    // would wait for ever. Another thread could not have got this far while the sample was locked.
    if (sound->m_Impl->locked)
        lock.unlock();
    delete sound->m_Impl;
    delete sound;
}

// Sound operations. A sample is locked with the DSP lock held until unlock,
// so the mixer never reads it while it is written.

int Sound::lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2, unsigned int* len1, unsigned int* len2)
{
    // Hands out direct pointers into the sample and treats it as a ring: with 1000 bytes, offset
    // 900 and length 300 give 100 bytes at the end and 200 from the start.
    std::lock_guard<std::recursive_mutex> guard(m_Impl->system->lock);
    Impl& s = *m_Impl;
    if (!ptr1 || !ptr2 || !len1 || !len2)
        return kErrInvalidParam;
    *ptr1 = *ptr2 = nullptr;
    *len1 = *len2 = 0;
    if (s.kind != Impl::kSample || FormatBytes(s.format) == 0)
        return kErrFormat;
    // The mutex is recursive, so it does not stop a second lock from the same thread; this flag
    // does. Other threads wait above until unlock.
    if (s.locked)
        return kErrAlreadyLocked;
    if (offset >= s.data.size() || length == 0)
        return kErrInvalidParam;
    unsigned int size = unsigned(s.data.size());
    *ptr1 = s.data.data() + offset;
    *len1 = std::min(length, size - offset);
    if (length > *len1)
    {
        *ptr2 = s.data.data();
        *len2 = std::min(length - *len1, size);
    }
    s.locked = true;
    // A second level that outlives the guard and keeps the mixer out until unlock, which must come
    // from the same thread.
    s.system->lock.lock();
    return kOK;
}

int Sound::unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2)
{
    // The writes went straight into the sample, so the pointers and lengths need no use here.
    std::lock_guard<std::recursive_mutex> guard(m_Impl->system->lock);
    // Without a matching lock there is no extra level to give back, and releasing one would break
    // the guard's own hold.
    if (!m_Impl->locked)
        return kErrInvalidParam;
    m_Impl->locked = false;
    m_Impl->system->lock.unlock();
    return kOK;
}

int Sound::getLength(unsigned int* length, unsigned int unit)
{
    if (!length)
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> guard(m_Impl->system->lock);
    const Impl& s = *m_Impl;
    switch (unit)
    {
    // 88200 frames at 44100 Hz are 2000 ms.
    case kTimeMS: *length = s.frequency > 0 ? unsigned(double(s.lengthFrames) * 1000.0 / s.frequency) : 0; return kOK;
    case kTimePCM: *length = unsigned(s.lengthFrames); return kOK;
    // A compressed sample has no sample size and is counted as 16-bit: 1000 stereo frames give
    // 4000 bytes.
    case kTimePCMBytes:
        *length = unsigned(s.lengthFrames * s.channels * std::max(2, FormatBytes(s.format)));
        return kOK;
    case kTimeRawBytes: *length = s.rawLength; return kOK;
    default: return kErrInvalidParam;
    }
}

int Sound::getFormat(int* type, int* format, int* channels, int* bits)
{
    std::lock_guard<std::recursive_mutex> guard(m_Impl->system->lock);
    if (type) *type = m_Impl->type;
    if (format) *format = m_Impl->format;
    if (channels) *channels = m_Impl->channels;
    if (bits) *bits = m_Impl->bits;
    return kOK;
}

int Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    // A sound stores no volume, pan or priority, so these are constants; 128 is also the lowest
    // value at which FindFreeVoice may steal a voice.
    std::lock_guard<std::recursive_mutex> guard(m_Impl->system->lock);
    if (frequency) *frequency = m_Impl->frequency;
    if (volume) *volume = 1.0f;
    if (pan) *pan = 0.0f;
    if (priority) *priority = 128;
    return kOK;
}

int Sound::getMode(unsigned int* mode)
{
    if (!mode)
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> guard(m_Impl->system->lock);
    *mode = m_Impl->mode;
    return kOK;
}

int Sound::setMode(unsigned int mode)
{
    // Each group of bits is replaced only when the caller names one of it. A voice copies the mode
    // when it starts, so playing channels keep theirs.
    std::lock_guard<std::recursive_mutex> guard(m_Impl->system->lock);
    const unsigned int loops = kModeLoopOff | kModeLoopNormal | kModeLoopBidi;
    const unsigned int dims = kMode2D | kMode3D;
    if (mode & loops)
        m_Impl->mode = (m_Impl->mode & ~loops) | (mode & loops);
    if (mode & dims)
        m_Impl->mode = (m_Impl->mode & ~dims) | (mode & dims);
    if (mode & kModeCustomRolloff)
        m_Impl->mode |= kModeCustomRolloff;
    return kOK;
}

int Sound::getUserData(void** userData)
{
    if (!userData)
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> guard(m_Impl->system->lock);
    *userData = m_Impl->userData;
    return kOK;
}

int Sound::setUserData(void* userData)
{
    std::lock_guard<std::recursive_mutex> guard(m_Impl->system->lock);
    m_Impl->userData = userData;
    return kOK;
}

int Sound::getMemoryInfo(unsigned int, unsigned int, unsigned int* memoryUsed, void*)
{
    if (!memoryUsed)
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> guard(m_Impl->system->lock);
    // Counts the reserved capacity, not just the bytes in use; a stream adds a flat estimate
    // instead of a measured size.
    size_t bytes = sizeof(Impl) + m_Impl->data.capacity();
    if (m_Impl->compressedRequest.memory)
        bytes += m_Impl->compressedRequest.memory->size();
    if (m_Impl->stream)
        bytes += 16384;
    *memoryUsed = unsigned(bytes);
    return kOK;
}

int Sound::release()
{
    // Fetched first because DestroySound frees m_Impl and this object, while the guard must still
    // unlock the system's mutex.
    System::Impl* system = m_Impl->system;
    std::lock_guard<std::recursive_mutex> guard(system->lock);
    system->DestroySound(this);
    return kOK;
}
}
