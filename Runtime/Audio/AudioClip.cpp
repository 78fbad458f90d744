/*
 * Turns clip data into sounds of the audio kit and starts channels on them. The data comes from
 * serialized bytes, a streamed file, managed callbacks or a download, and CreateSound picks the
 * route by that origin. LoadSound makes the sound and reads its real format back into the clip;
 * CreateChannel then plays the shared sound, a pooled stream instance or a fresh sound. The free
 * functions are callbacks for the kit and may run on its own threads, so script reads attach to
 * Mono and download reads hold the download's lock.
 */
#include "Runtime/Audio/AudioClip.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioDownload.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioSourceRolloff.h"
#include "Runtime/Audio/Utilities/Conversion.h"
#include "Runtime/Mono/MonoThreadAttach.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const char* const kClipSource = "Runtime/Audio/AudioClip";
const char* const kConversionSource = "Runtime/Audio/Utilities/Conversion";
const unsigned int kBaseMode = AudioKit::kModeLoopNormal | AudioKit::kModeSoftware | AudioKit::kModeCustomRolloff;

void LogWithContext(const std::string& message, int mode, const Object* context, const char* source = kClipSource)
{
    WriteLogEntryStr(message, 0, source, 0, mode, context ? context->GetInstanceID() : 0, 0);
}

bool IsCompressedSampleType(int type)
{
    // Consulted by GetCreateMode for clips with m_Stream 1. Ogg Vorbis falls to the default, so
    // such a clip is opened as a stream over its bytes instead of as a compressed sample.
    switch (type)
    {
    case AudioKit::kTypeXMA: case AudioKit::kTypeMPEG: case AudioKit::kTypeGCADPCM: case AudioKit::kTypeWAV:
    case AudioKit::kTypeAIFF: case AudioKit::kTypeIT: case AudioKit::kTypeXM: case AudioKit::kTypeS3M:
    case AudioKit::kTypeMOD:
        return true;
    default:
        return false;
    }
}

AudioClip* ClipOfSound(AudioKit::Sound* sound)
{
    // The user data is the clip pointer that FillCreateSoundInfo stored. It starts as null, so
    // callers can test for a sound that has no clip.
    void* user = nullptr;
    sound->getUserData(&user);
    return static_cast<AudioClip*>(user);
}

// Runs a managed callback of a script clip on whichever thread the kit reads from.
template<class Call>
void WithAttachedThread(AudioClip& clip, Call call)
{
    // The main thread is neither attached nor detached here, and the detach runs only if this
    // attach returned a thread. An early return inside the callable still comes back to the
    // detach.
    bool attached = !Thread::CurrentThreadIsMainThread() && AttachCurrentThreadToMono(clip.GetDomain()) != nullptr;
    call();
    if (attached)
        DetachCurrentThreadFromMono();
}
}

AudioClip::AudioClip(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Type(0), m_Format(0), m_3D(true), m_UseHardware(false), m_Stream(0), m_Frequency(0),
      m_Channels(0), m_BitsPerSample(0), m_StreamedOffset(0), m_StreamedSize(0), m_IsScriptClip(false),
      m_ScriptSampleCount(0), m_ScriptStream(true), m_Download(nullptr), m_IsDownload(false), m_DownloadStreamed(false),
      m_ReadyState(3), m_Sound(nullptr), m_Domain(nullptr), m_ReaderMethod(nullptr), m_SetPositionMethod(nullptr)
{
}

AudioClip::~AudioClip()
{
    // Sounds go first: those made from a download read through it, so it has to stay retained
    // until they are released.
    ReleaseSounds();
    ForgetDownload();
}

void AudioClip::ForgetDownload()
{
    if (!m_Download)
        return;
    // The kit's stream thread reads the back reference under the download's lock.
    m_Download->LockPartialData();
    m_Download->SetAudioClip(nullptr);
    m_Download->UnlockPartialData();
    // Gives back the reference taken by InitFromWebStream. It comes after the unlock because
    // dropping the last reference can destroy the download together with its lock.
    m_Download->Release();
    m_Download = nullptr;
}

unsigned int AudioClip::GetCreateMode() const
{
    // The origin is tested in a fixed order: download or streamed file, then script, then bytes in
    // memory. A 3D clip with bytes in memory and m_Stream 1 gets kModeCreateStream if it is Ogg
    // Vorbis and kModeCreateCompressedSample if it is MPEG; with another m_Stream value it gets
    // neither and becomes a plain sample.
    unsigned int mode = kBaseMode | (m_3D ? AudioKit::kMode3D : AudioKit::kMode2D);
    if (m_IsDownload || !m_StreamedPath.empty())
        return mode | AudioKit::kModeCreateStream | AudioKit::kModeMPEGSearch;
    if (m_IsScriptClip)
        return mode | AudioKit::kModeOpenUser | AudioKit::kModeMPEGSearch | (m_ScriptStream ? unsigned(AudioKit::kModeCreateStream) : 0u);
    mode |= AudioKit::kModeOpenMemory | AudioKit::kModeMPEGSearch;
    if (m_Stream != 1)
        return mode;
    return mode | (IsCompressedSampleType(m_Type) ? AudioKit::kModeCreateCompressedSample : AudioKit::kModeCreateStream);
}

AudioKit::CreateSoundInfo AudioClip::FillCreateSoundInfo() const
{
    AudioKit::CreateSoundInfo info = {};
    info.recordSize = 136;
    info.length = unsigned(m_AudioData.size());
    // Lengths are in bytes. A script clip has 4-byte float samples, so 2 channels of 44100 samples
    // make 2 * 44100 * 4 = 352800. For a streamed file, size and offset mark the clip's own range
    // within the file.
    if (m_IsScriptClip)
        info.length = unsigned(m_Channels * m_ScriptSampleCount * 4);
    else if (!m_StreamedPath.empty())
    {
        info.length = unsigned(m_StreamedSize);
        info.fileOffset = unsigned(m_StreamedOffset);
    }
    info.channelCount = m_Channels;
    info.defaultFrequency = m_Frequency;
    info.format = m_Format;
    if (m_IsScriptClip)
    {
        info.pcmReadCallback = AudioClipManagedPCMRead;
        info.pcmSetPositionCallback = AudioClipManagedPCMSetPosition;
    }
    // ClipOfSound reads this pointer back in the managed callbacks, so the clip must outlive the
    // sounds made with it.
    info.userData = const_cast<AudioClip*>(this);
    info.suggestedSoundType = m_Type;
    return info;
}

AudioKit::Sound* AudioClip::CreateSound(int* result)
{
    // Null does not always mean an error. The early exits, the download route and the script route
    // leave result untouched, so a caller that wants to tell a refusal by the kit from data that
    // is not there yet sets it to kOK first.
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager)
        return nullptr;
    if (m_IsDownload)
    {
        if (!m_Download)
            return nullptr;
        // A download that is not streamed has to be complete, while a streamed one may start on
        // partial data.
        if (!m_DownloadStreamed && m_Download->GetProgress() != 1.0f)
            return nullptr;
        AudioKit::CreateSoundInfo callbacks = {};
        callbacks.userOpen = AudioClipStreamOpen;
        callbacks.userClose = AudioClipStreamClose;
        callbacks.userRead = AudioClipStreamRead;
        callbacks.userSeek = AudioClipStreamSeek;
        return manager->CreateSoundFromWebStream(m_Download, m_3D, m_Type, m_Format, m_Frequency, m_Channels,
                                                 m_DownloadStreamed, callbacks);
    }
    unsigned int mode = GetCreateMode();
    if (m_IsScriptClip)
        return manager->CreateSound(m_Name.c_str(), FillCreateSoundInfo(), mode, m_UseHardware);
    if (m_StreamedPath.empty())
    {
        // The bytes are also empty after an earlier call has handed them to a sample, so making
        // the sound a second time needs them read again, as ReloadForReinitialize does.
        if (m_AudioData.empty())
            return nullptr;
        AudioKit::Sound* sound = manager->CreateSound(reinterpret_cast<const char*>(m_AudioData.data()),
                                                      FillCreateSoundInfo(), mode, m_UseHardware, result);
        // The kit keeps its own copy of a sample; a stream goes on reading the bytes.
        if (sound && !(mode & AudioKit::kModeCreateStream))
            dynamic_array<uint8_t>().swap(m_AudioData);
        return sound;
    }
    return manager->CreateSound(m_StreamedPath.c_str(), FillCreateSoundInfo(), mode, m_UseHardware, result);
}

namespace
{
// Once per load of a clip whose data the kit refused (a damaged or unknown file): the clip stays
// silent, and without this line nothing would tell why. A kit that did not start has said so.
void ReportSoundNotMade(const AudioClip& clip, int result)
{
    // kOK here means that CreateSound gave up before the kit refused anything, as with a download
    // still on its way. IsReadyToPlay repeats the load in that case, so logging it would fill the
    // log.
    if (result == AudioKit::kOK || result == AudioKit::kErrInitialization)
        return;
    ErrorStringInstanceID(Format("The audio clip \"%s\" cannot be played: no sound could be made of its data (%s)",
                                 clip.GetName(), AudioKit::ResultString(result)),
                          clip.GetInstanceID());
}
}

bool AudioClip::LoadSound()
{
    // The old sounds are gone even if the new one cannot be made, so a failed load leaves the clip
    // without a sound.
    ReleaseSounds();
    int result = AudioKit::kOK;
    m_Sound = CreateSound(&result);
    if (!m_Sound)
    {
        ReportSoundNotMade(*this, result);
        return false;
    }
    m_ReadyState = 0;
    // The loaded sound becomes the first pool entry, with no channel yet, so the first play uses
    // it instead of making another.
    if (IsStream() && !m_UseHardware && !IsStreamedDownload())
        m_StreamInstances.push_back({m_Sound, nullptr});
    int type = 0, format = 0;
    m_Sound->getFormat(&type, &format, &m_Channels, &m_BitsPerSample);
    // A type or format that is already set is kept. Channels, bits, frequency and the 3D flag are
    // overwritten with what the kit reports.
    if (m_Type == 0)
        m_Type = type;
    if (m_Format == 0)
        m_Format = format;
    float frequency = 0;
    m_Sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
    m_Frequency = int(frequency);
    unsigned int mode = 0;
    m_Sound->getMode(&mode);
    m_3D = (mode & AudioKit::kMode3D) != 0;
    // A file that holds no frames (an empty data chunk) makes a sound that stays silent; say so
    // once per load. Script and download clips are not read from a file of their own.
    if (!m_IsScriptClip && !m_IsDownload && GetSampleCount() == 0)
        ErrorStringInstanceID(Format("The audio clip \"%s\" has no sound data", GetName()), GetInstanceID());
    // The sound was needed only to read the format and the sample count above. CreateChannel makes
    // a new one for each play of a hardware stream, so this one is not kept.
    if (m_UseHardware && IsStream())
    {
        m_Sound->release();
        m_Sound = nullptr;
    }
    return true;
}

void AudioClip::ReleaseSounds()
{
    // LoadSound also puts m_Sound into the list for pooled streams, so releasing both would
    // release the same sound twice. With an empty list, m_Sound stands alone and is released
    // directly.
    if (m_StreamInstances.empty())
    {
        if (m_Sound)
            m_Sound->release();
    }
    else
    {
        for (auto& instance : m_StreamInstances)
        {
            // The channel is stopped while its sound still exists.
            if (instance.second)
                instance.second->stop();
            if (instance.first)
                instance.first->release();
        }
        m_StreamInstances.clear();
    }
    m_Sound = nullptr;
}

AudioKit::Channel* AudioClip::PlayStreamInstance()
{
    AudioManager& manager = GetAudioManager();
    // Looks for an entry whose last channel is done and reuses its sound; if all are busy the pool
    // grows by one. With two overlapping plays the second finds entry 0 busy and adds entry 1, and
    // a third play after the first has ended takes entry 0 again.
    for (auto& instance : m_StreamInstances)
    {
        bool playing = false, paused = false;
        // A paused channel still belongs to its source and counts as busy. A query that fails, as
        // on a channel that is no longer valid, counts as free.
        bool inUse = instance.second &&
                     ((instance.second->isPlaying(&playing) == AudioKit::kOK && playing) ||
                      (instance.second->getPaused(&paused) == AudioKit::kOK && paused));
        if (inUse)
            continue;
        // A source may still hold the finished channel. It is stopped before the entry moves on,
        // so that it does not go on controlling the next play.
        if (instance.second)
            if (AudioSource* owner = AudioChannelGetSource(instance.second))
                owner->Stop();
        instance.second = manager.PlaySound(instance.first, true);
        return instance.second;
    }
    AudioKit::Sound* sound = CreateSound();
    if (!sound)
        return nullptr;
    AudioKit::Channel* channel = manager.PlaySound(sound, true);
    m_StreamInstances.push_back({sound, channel});
    return channel;
}

AudioKit::Channel* AudioClip::CreateChannel()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager)
        return nullptr;
    AudioKit::Channel* channel = nullptr;
    // A sound that is not a stream can carry many channels at once, so every play shares m_Sound.
    // Streams need a sound per play, either from the pool or made anew.
    if (!IsStream())
        channel = manager->PlaySound(m_Sound, true);
    else if (IsStreamedDownload() || m_UseHardware)
    {
        // Each play makes its own sound, so it starts from the first byte; the previous play stops with its sound.
        if (m_Sound)
            m_Sound->release();
        m_Sound = CreateSound();
        channel = manager->PlaySound(m_Sound, true);
    }
    else
        channel = PlayStreamInstance();
    if (channel)
        channel->setMode(m_3D ? AudioKit::kMode3D : AudioKit::kMode2D);
    return channel;
}

bool AudioClip::IsReadyToPlay()
{
    // Only downloads have to wait. Each call tries to load again until a sound can be made; from
    // then on m_ReadyState is 0 and the load is skipped, which keeps a playing sound from being
    // released by the next query.
    if (!m_IsDownload)
        return true;
    if (m_ReadyState == 0)
        return true;
    if (LoadSound())
    {
        m_ReadyState = 0;
        return true;
    }
    m_ReadyState = 3;
    return false;
}

unsigned int AudioClip::GetSampleCount() const
{
    // Falls back to the first pooled sound when m_Sound is null. Without any sound the length
    // stays 0, which LoadSound reports as a clip with no data and LockForCopy treats as nothing to
    // copy.
    AudioKit::Sound* sound = m_Sound ? m_Sound : (m_StreamInstances.empty() ? nullptr : m_StreamInstances[0].first);
    unsigned int length = 0;
    if (sound)
        sound->getLength(&length, AudioKit::kTimePCM);
    return length;
}

float AudioClip::GetLengthSeconds() const
{
    AudioKit::Sound* sound = m_Sound ? m_Sound : (m_StreamInstances.empty() ? nullptr : m_StreamInstances[0].first);
    unsigned int length = 0;
    if (sound)
        sound->getLength(&length, AudioKit::kTimeMS);
    // The kit reports milliseconds: 2500 becomes 2.5 seconds.
    return float(length) / 1000.0f;
}

void AudioClip::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    // With the bit of value 2 set no sound is made here, which leaves it to
    // FinishLoadingThreadRead. Mode 4 loads at once, mode 6 does not.
    if (!(awakeMode & 2))
        LoadSound();
}

void AudioClip::FinishLoadingThreadRead()
{
    LoadSound();
}

int AudioClip::GetRuntimeMemorySize() const
{
    unsigned int kit = 0;
    if (m_Sound)
        m_Sound->getMemoryInfo(0xFFFFFFFF, 0xFFFFFFFF, &kit, nullptr);
    switch (m_Stream)
    {
    case 0:
        return int(kit);
    case 1:
        // Which memory counts depends on the type, since some keep their bytes beside the kit's
        // own memory. With a capacity of 100000 bytes and 20000 in the kit, Ogg Vorbis gives
        // 120000, XMA and GCADPCM give 100000, and other types 20000.
        if (m_Type == AudioKit::kTypeOggVorbis)
            return int(m_AudioData.capacity() + kit);
        if (m_Type == AudioKit::kTypeXMA || m_Type == AudioKit::kTypeGCADPCM)
            return int(m_AudioData.capacity());
        return int(kit);
    case 2:
    {
        unsigned int size = 0;
        // The size is the system's stream buffer setting, not a measure of this clip, and stays 0
        // while there is no manager or system.
        if (AudioManager* manager = GetAudioManagerPtr())
            if (manager->GetSystem())
                manager->GetSystem()->getStreamBufferSize(&size, nullptr);
        return int(size);
    }
    default:
        return 0;
    }
}

void AudioClip::ReloadForReinitialize()
{
    // CreateSound frees the bytes once a sample has its own copy, so they have to come from disk
    // again before a new sound can be made. Script and download clips have no stored bytes to
    // read, and an object that is not persistent has no file.
    if (m_AudioData.empty() && !m_IsScriptClip && !m_IsDownload && IsPersistent())
        GetPersistentManager().ReloadFromDisk(this);
    LoadSound();
}

// ---------------------------------------------------------------- script clips

bool AudioClip::InitScriptClip(const std::string& name, int sampleCount, int channels, int frequency, bool threeD, bool stream)
{
    // Clears the old state first, because everything set below would be lost in a later Reset.
    Reset();
    ReleaseSounds();
    m_IsScriptClip = true;
    m_ScriptSampleCount = sampleCount;
    m_ScriptStream = stream;
    m_Channels = channels;
    m_Frequency = frequency;
    m_Format = AudioKit::kFormatPCMFloat;
    m_BitsPerSample = 32;
    m_3D = threeD;
    SetName(name.c_str());
    // The domain and both methods are in place before CreateSound, since the new sound's callbacks
    // look them up on the clip. Without a managed wrapper the methods are not looked up, and the
    // callbacks then return without calling script code.
    m_Domain = mono_domain_get();
    if (MonoObject* wrapper = GetCachedScriptingObject())
    {
        MonoClass* klass = mono_object_get_class(wrapper);
        m_ReaderMethod = mono_class_get_method_from_name(klass, "InvokePCMReaderCallback_Internal", 1);
        m_SetPositionMethod = mono_class_get_method_from_name(klass, "InvokePCMSetPositionCallback_Internal", 1);
    }
    m_Sound = CreateSound();
    return true;
}

int AudioClipManagedPCMRead(AudioKit::Sound* sound, void* data, unsigned int lengthBytes)
{
    AudioClip* clip = ClipOfSound(sound);
    AudioManager* manager = GetAudioManagerPtr();
    // With no clip, manager or arrays there is nobody to ask for samples, so the buffer is left as
    // it came and the kit is told kOK.
    if (!clip || !manager || !manager->GetScriptSampleArrays())
        return AudioKit::kOK;
    MonoObject* wrapper = clip->GetCachedScriptingObject();
    if (!wrapper || !clip->GetReaderMethod())
        return AudioKit::kOK;
    WithAttachedThread(*clip, [&] {
        ScriptSampleArrays& arrays = *manager->GetScriptSampleArrays();
        // The arrays belong to the manager and are shared by script clips, so the lock covers the
        // whole loop: filling the array, calling the script and copying the result out.
        std::lock_guard<std::mutex> guard(arrays.GetPCMReaderMutex());
        // Requests beyond the array's capacity are served in several calls.
        uint8_t* out = static_cast<uint8_t*>(data);
        size_t floats = lengthBytes / 4;
        size_t done = 0;
        while (done < floats)
        {
            // If the capacity were 4096 floats, a request for 40000 bytes would be 10000 floats,
            // served in calls of 4096, 4096 and 1808.
            size_t count = std::min(floats - done, arrays.GetPCMReaderCapacity());
            MonoArray* array = arrays.GetPCMReaderArray(int(count));
            void* args[] = {array};
            MonoObject* exception = nullptr;
            mono_runtime_invoke(clip->GetReaderMethod(), wrapper, args, &exception);
            // The return leaves only the lambda, so the lock is released and the thread detached
            // as usual. Chunks already copied stay, the rest of the buffer is untouched, and the
            // kit still gets kOK.
            if (exception)
            {
                LogMonoException(reinterpret_cast<MonoException*>(exception), clip->GetInstanceID());
                return;
            }
            std::memcpy(out + done * 4, mono_array_addr(array, float, 0), count * 4);
            done += count;
        }
    });
    return AudioKit::kOK;
}

int AudioClipManagedPCMSetPosition(AudioKit::Sound* sound, int, unsigned int position, int)
{
    AudioClip* clip = ClipOfSound(sound);
    if (!clip || !clip->GetSetPositionMethod() || !clip->GetCachedScriptingObject())
        return AudioKit::kOK;
    WithAttachedThread(*clip, [&] {
        int value = int(position);
        // Mono takes a value type argument as a pointer to the value, unlike the array in the read
        // callback, which is passed as the object itself.
        void* args[] = {&value};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(clip->GetSetPositionMethod(), clip->GetCachedScriptingObject(), args, &exception);
        if (exception)
            LogMonoException(reinterpret_cast<MonoException*>(exception), clip->GetInstanceID());
    });
    return AudioKit::kOK;
}

// Locks the clip's sample for frames × frame bytes from the offset; false (logged) when it cannot.
struct AudioClip::LockedSample
{
    AudioKit::Sound* sound = nullptr;
    // The kit can return the locked range in two pieces. The second is used only when its pointer
    // is set.
    void* ptr[2] = {nullptr, nullptr};
    unsigned int length[2] = {0, 0};
    bool Lock(AudioKit::Sound* s, unsigned int offset, unsigned int bytes, const Object* context)
    {
        sound = s;
        int result = s->lock(offset, bytes, &ptr[0], &ptr[1], &length[0], &length[1]);
        if (result != AudioKit::kOK)
        {
            LogWithContext(AudioKit::ResultString(result), kError, context);
            return false;
        }
        return true;
    }
    ~LockedSample()
    {
        // Unlocks on every way out of GetData and SetData, including their early returns. If no
        // lock was obtained, ptr[0] is null and nothing happens.
        if (ptr[0])
            sound->unlock(ptr[0], ptr[1], length[0], length[1]);
    }
};

namespace
{
void ReportUnconvertible(const Object* context)
{
    LogWithContext("Conversion from this format NOT supported", kError, context, kConversionSource);
}
}

bool AudioClip::LockForCopy(bool writing, int& frames, int offsetFrames, LockedSample& locked)
{
    if (IsStream())
    {
        LogWithContext(writing ? "Cannot set data on streamed sample" : "Cannot get data from streamed sample", kError, this);
        return false;
    }
    // Bytes of one frame across all channels: 2 channels of 16 bits make 2 * 16 / 8 = 4. It is 0
    // while the format is unknown, which the next check turns away without a log entry.
    unsigned int frameBytes = unsigned(m_Channels * m_BitsPerSample / 8);
    if (!m_Sound || frames <= 0 || frameBytes == 0 || offsetFrames < 0)
        return false;
    int sampleCount = int(GetSampleCount());
    // Cuts frames down in the caller's variable, so the caller goes on with the reduced count.
    // Writing 1500 frames to a clip of 1000 logs 500 discarded and continues with 1000.
    if (frames > sampleCount)
    {
        char message[512];
        if (writing)
            std::snprintf(message, sizeof(message), "Data too long to fit the audioclip: %s. %i sample(s) discarded",
                          GetName(), frames - sampleCount);
        else
            std::snprintf(message, sizeof(message), "Data longer than the AudioClip: %s. %i sample(s) copied", GetName(),
                          sampleCount);
        LogWithContext(message, kWarning, this);
        frames = sampleCount;
    }
    return locked.Lock(m_Sound, unsigned(offsetFrames) * frameBytes, unsigned(frames) * frameBytes, this);
}

void AudioClip::GetData(float* data, int frames, int offsetFrames)
{
    LockedSample locked;
    if (!LockForCopy(false, frames, offsetFrames, locked))
        return;
    unsigned int frameBytes = unsigned(m_Channels * m_BitsPerSample / 8);
    unsigned int total = locked.length[0] + locked.length[1];
    // The output array is sized for the requested frames, so a lock that came back longer is
    // refused as a whole instead of overrunning the array.
    if (total > unsigned(frames) * frameBytes)
    {
        char message[256];
        std::snprintf(message, sizeof(message), "Array can not hold the number of samples (%d)",
                      int((total - unsigned(frames) * frameBytes) / frameBytes));
        LogWithContext(message, kWarning, this);
        return;
    }
    // Counts single samples, not frames: 4000 bytes at 16 bits are 2000 floats. The second piece
    // continues in the output right after them.
    size_t first = locked.length[0] / (m_BitsPerSample / 8);
    if (!ConvertToFloat(locked.ptr[0], m_Format, data, first))
    {
        ReportUnconvertible(this);
        return;
    }
    // The result needs no check, because the format is the one the first piece has just converted.
    if (locked.ptr[1])
        ConvertToFloat(locked.ptr[1], m_Format, data + first, locked.length[1] / (m_BitsPerSample / 8));
}

void AudioClip::SetData(const float* data, int frames, int offsetFrames)
{
    LockedSample locked;
    if (!LockForCopy(true, frames, offsetFrames, locked))
        return;
    // The same split as in GetData, with the floats as the source. Frames beyond the clip's length
    // were already cut off by LockForCopy and are not read.
    size_t first = locked.length[0] / (m_BitsPerSample / 8);
    if (!ConvertFromFloat(data, m_Format, locked.ptr[0], first))
    {
        ReportUnconvertible(this);
        return;
    }
    if (locked.ptr[1])
        ConvertFromFloat(data + first, m_Format, locked.ptr[1], locked.length[1] / (m_BitsPerSample / 8));
}

// ---------------------------------------------------------------- download clips

int AudioTypeFromURL(const std::string& url)
{
    size_t slash = url.find_last_of('/');
    size_t dot = url.find_last_of('.');
    // A dot before the last slash belongs to a folder: "files/v1.2/song" has no extension and
    // gives 0, while "files/Song.MP3" gives kTypeMPEG after lowering the case.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return 0;
    std::string extension = url.substr(dot + 1);
    // The cast matters because tolower is undefined for negative values, which a plain char can
    // hold.
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    static const struct { const char* extension; int type; } kTypes[] = {
        {"mp2", AudioKit::kTypeMPEG}, {"mp3", AudioKit::kTypeMPEG}, {"wav", AudioKit::kTypeWAV}, {"it", AudioKit::kTypeIT},
        {"xm", AudioKit::kTypeXM},    {"s3m", AudioKit::kTypeS3M},  {"mod", AudioKit::kTypeMOD},
    };
    for (const auto& entry : kTypes)
        if (extension == entry.extension)
            return entry.type;
    return 0;
}

bool AudioClip::InitFromWebStream(AudioDownload* download, bool streamed, int type)
{
    // The type is settled before any member changes, so a failure leaves the clip as it was.
    // Extensions outside the table, such as ogg, need the type passed in.
    if (type == 0)
        type = AudioTypeFromURL(download->GetUrl());
    if (type == 0)
    {
        char message[1024];
        std::snprintf(message, sizeof(message),
                      "Unable to determine the audio type from the URL (%s) . Please specify the type.", download->GetUrl());
        LogWithContext(message, kError, this);
        return false;
    }
    m_Type = type;
    m_Download = download;
    // The download points back at the clip without owning it, while the clip holds a counted
    // reference to the download. ForgetDownload undoes both.
    download->SetAudioClip(this);
    download->Retain();
    m_DownloadStreamed = streamed;
    m_IsDownload = true;
    // A failure here is expected while data is still arriving, so the result is not checked;
    // IsReadyToPlay tries again.
    LoadSound();
    return true;
}

namespace
{
// One per open stream, so each reader keeps its own position in the shared download. Open
// allocates it and Close deletes it.
struct StreamHandle
{
    AudioDownload* download;
    unsigned int position;
    unsigned int size;
};
}

int AudioClipStreamOpen(const char* name, int, unsigned int* fileSize, void** handle, void** userData)
{
    // The name argument carries the AudioDownload pointer, not text.
    AudioDownload* download = reinterpret_cast<AudioDownload*>(const_cast<char*>(name));
    if (!download || !fileSize || !handle || !userData)
        return AudioKit::kErrInvalidParam;
    download->LockPartialData();
    size_t arrived = download->GetPartialSize();
    if (arrived == 0)
    {
        download->UnlockPartialData();
        return AudioKit::kErrNotReady;
    }
    // The total is estimated from what has arrived: 250000 bytes at progress 0.25 give 1000000.
    // The cap keeps the conversion to unsigned in range.
    double progress = download->GetProgress();
    // An unknown total size (progress 0) is announced as the largest size.
    double size = progress > 0.0 ? double(arrived) / progress : 4294967295.0;
    *fileSize = unsigned(std::min(size, 4294967295.0));
    *handle = download;
    *userData = new StreamHandle{download, 0, *fileSize};
    download->UnlockPartialData();
    return AudioKit::kOK;
}

int AudioClipStreamClose(void* handle, void* userData)
{
    if (!handle)
        return AudioKit::kErrInvalidParam;
    // Open took no reference on the download, so only the handle record is freed.
    delete static_cast<StreamHandle*>(userData);
    return AudioKit::kOK;
}

int AudioClipStreamRead(void* handle, void* buffer, unsigned int size, unsigned int* bytesRead, void* userData)
{
    if (!handle || !userData)
        return AudioKit::kErrInvalidParam;
    StreamHandle& stream = *static_cast<StreamHandle*>(userData);
    AudioDownload& download = *stream.download;
    // Held through the copy, so that the size and the data pointer stay valid together while more
    // bytes arrive.
    download.LockPartialData();
    size_t arrived = download.GetPartialSize();
    // A seek may have moved past the arrived bytes. Reporting not ready also keeps the subtraction
    // below from wrapping around.
    if (arrived < stream.position)
    {
        download.UnlockPartialData();
        return AudioKit::kErrNotReady;
    }
    // With 5000 bytes arrived, position 4096 and a request for 4096, count is 904, the position
    // moves to 5000 and the short read is reported as kErrFileEOF.
    unsigned int count = unsigned(std::min<size_t>(arrived - stream.position, size));
    if (count)
        std::memcpy(buffer, download.GetPartialData() + stream.position, count);
    *bytesRead = count;
    stream.position += count;
    download.UnlockPartialData();
    return count < size ? AudioKit::kErrFileEOF : AudioKit::kOK;
}

int AudioClipStreamSeek(void* handle, unsigned int position, void* userData)
{
    if (!handle || !userData)
        return AudioKit::kErrInvalidParam;
    StreamHandle& stream = *static_cast<StreamHandle*>(userData);
    stream.download->LockPartialData();
    // The back reference is read under the lock because ForgetDownload clears it from another
    // thread's point of view at any time. Once it is null the download counts as not streamed.
    AudioClip* clip = stream.download->GetAudioClip();
    bool streamed = clip && clip->IsStreamedDownload();
    stream.download->UnlockPartialData();
    if (streamed || position > stream.size)
        return AudioKit::kErrFileCouldNotSeek;
    // The target may lie beyond the bytes that have arrived, up to the announced size; reads there
    // answer kErrNotReady until the data catches up.
    stream.position = position;
    return AudioKit::kOK;
}

IMPLEMENT_CLASS(AudioClip)
IMPLEMENT_OBJECT_SERIALIZE(AudioClip)
