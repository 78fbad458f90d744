// The system object, its channels, groups, units and reverbs, and the mixer.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "External/AudioKit/AudioKitInternal.h"

namespace AudioKit
{
namespace
{
// The slot number travels in four bits of each channel handle, so this limit cannot grow without
// changing the handle layout.
const int kMaxSystems = 16;
std::mutex gRegistryMutex;
// Lets a bare channel handle find its system. The entries are atomic because SystemOfHandle reads
// them without the registry mutex, which guards only creation and release.
std::atomic<System::Impl*> gSystems[kMaxSystems];

// The lock is recursive because methods call one another while holding it, as setDriver does with
// getNumDrivers, and because callers may hold it through lockDSP.
typedef std::lock_guard<std::recursive_mutex> Guard;

float Length(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
Vector Sub(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// MixVoice takes up x forward as the listener's right: up (0,1,0) and forward (0,0,1) give
// (1,0,0).
Vector Cross(const Vector& a, const Vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

const unsigned int kLoopBits = kModeLoopOff | kModeLoopNormal | kModeLoopBidi;
const unsigned int kDimensionBits = kMode2D | kMode3D;
// Frames asked of a decoder at once. The voice's buffer holds one more, for the frame carried over
// between chunks.
const unsigned int kDecodeChunk = 1024;
// Multiplied by distanceFactor before use, so a factor of 100 makes it 34000 world units per
// second.
const float kSpeedOfSound = 340.0f;

// The values stand in the order of the kReverb parameter indices, and p must have room for
// kReverbParameterCount floats.
void DefaultReverbParameters(float* p)
{
    const float defaults[kReverbParameterCount] = {0, -10000, 0, 1, 0.5f, -10000, 0.02f, 0, 0.04f, 100, 100, 5000, 0, 250};
    std::memcpy(p, defaults, sizeof(defaults));
}

ReverbSettings SettingsFromParameters(const float* p)
{
    ReverbSettings s;
    s.dryGain = GainFromMillibels(p[kReverbDryLevel]);
    // Levels in millibels add where gains would multiply: a room level of -1000 and a reverb level
    // of -500 make -1500.
    s.wetGain = GainFromMillibels(p[kReverbRoom] + p[kReverbLevel]);
    s.decayTime = p[kReverbDecayTime];
    // The less high frequencies last, the stronger the damping: a ratio of 0.5 gives 0.75, 2 gives
    // 0, and the clamp keeps the result between 0 and 0.95.
    s.damping = 1.0f - std::clamp(p[kReverbDecayHFRatio], 0.1f, 2.0f) * 0.5f;
    s.preDelaySeconds = p[kReverbReflectionsDelay] + p[kReverbDelay];
    s.diffusion = p[kReverbDiffusion] / 100.0f;
    return s;
}

ReverbSettings SettingsFromProperties(const ReverbProperties& p)
{
    ReverbSettings s;
    // The dry signal is already in the mix; ApplyZoneReverb only adds the wet part to it.
    s.dryGain = 1.0f;
    s.wetGain = GainFromMillibels(float(p.room) + float(p.reverb));
    s.decayTime = p.decayTime;
    s.damping = 1.0f - std::clamp(p.decayHFRatio, 0.1f, 2.0f) * 0.5f;
    s.preDelaySeconds = p.reflectionsDelay + p.reverbDelay;
    s.diffusion = p.diffusion / 100.0f;
    return s;
}

// Gains of a source channel on the left and right outputs.
void PanGains(float pan, int sourceChannels, int sourceChannel, float* left, float* right)
{
    pan = std::clamp(pan, -1.0f, 1.0f);
    if (sourceChannels == 1)
    {
        // Maps -1..1 onto a quarter circle so that the power stays constant: the centre gives
        // about 0.707 on both sides, -1 gives 1 and 0.
        float angle = (pan + 1.0f) * 0.25f * 3.14159265f;
        *left = std::cos(angle);
        *right = std::sin(angle);
        return;
    }
    // Even channels feed the left and odd ones the right, and pan only turns down the side it
    // moves away from: 0.5 leaves the right at 1 and halves the left. Nothing crosses over.
    bool isLeft = (sourceChannel & 1) == 0;
    float gain = isLeft ? std::min(1.0f, 1.0f - pan) : std::min(1.0f, 1.0f + pan);
    *left = isLeft ? gain : 0.0f;
    *right = isLeft ? 0.0f : gain;
}
}

// Modes without a case of their own, stereo among them, get two channels.
int SpeakerModeChannels(int mode)
{
    switch (mode)
    {
    case kSpeakerMono: return 1;
    case kSpeakerQuad: return 4;
    case kSpeakerSurround: return 5;
    case kSpeaker5Point1: return 6;
    case kSpeaker7Point1: return 8;
    default: return 2;
    }
}

// A channel pointer is a packed number and points at no object. Bits 0-15 hold the voice index
// plus one, bits 16-19 the system slot, and the generation sits above. The plus one keeps voice 0
// from becoming a null pointer; slot 2, voice 4, generation 3 give 0x320005.
Channel* MakeChannelHandle(int systemSlot, int voiceIndex, uint32_t generation)
{
    uintptr_t value = (uintptr_t(generation) << 20) | (uintptr_t(systemSlot) << 16) | uintptr_t(voiceIndex + 1);
    return reinterpret_cast<Channel*>(value);
}

// Unpacks a handle without validating it: the index may exceed the voices and the generation may
// be old, which VoiceOf checks. A null handle yields index -1 and so no system.
System::Impl* SystemOfHandle(const Channel* channel, int* voiceIndex, uint32_t* generation)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(channel);
    int index = int(value & 0xFFFF) - 1;
    int slot = int((value >> 16) & 0xF);
    if (index < 0)
        return nullptr;
    *voiceIndex = index;
    *generation = uint32_t(value >> 20);
    return gSystems[slot].load();
}

int System_Create(System** system)
{
    if (!system)
        return kErrInvalidParam;
    // Held from the search to the store, so two threads cannot claim the same slot.
    std::lock_guard<std::mutex> guard(gRegistryMutex);
    for (int slot = 0; slot < kMaxSystems; slot++)
        if (!gSystems[slot].load())
        {
            System* created = new System();
            // The slot goes into every handle this system makes.
            created->m_Impl->registryIndex = slot;
            gSystems[slot].store(created->m_Impl);
            *system = created;
            return kOK;
        }
    *system = nullptr;
    return kErrMemory;
}

System::System() : m_Impl(new Impl())
{
    // The way back to the public object, which the system callback receives.
    m_Impl->owner = this;
}

System::~System()
{
    delete m_Impl;
}

// ---------------------------------------------------------------- configuration

int System::setOutput(int output)
{
    // Here and in the other format settings a running system refuses the change, because the mixer
    // thread and its buffers depend on these values.
    Guard guard(m_Impl->lock);
    if (m_Impl->initialized)
        return kErrInitialized;
    if (output < kOutputAutoDetect || output > kOutputOpenAL || output == kOutputUnknown)
        return kErrInvalidParam;
    m_Impl->outputType = output;
    return kOK;
}

int System::getOutput(int* output)
{
    Guard guard(m_Impl->lock);
    if (!output)
        return kErrInvalidParam;
    *output = m_Impl->outputType;
    return kOK;
}

int System::setOutputFile(const char* path)
{
    Guard guard(m_Impl->lock);
    if (m_Impl->initialized)
        return kErrInitialized;
    if (!path || !*path)
        return kErrInvalidParam;
    m_Impl->outputFile = path;
    return kOK;
}

int System::setSoftwareFormat(int sampleRate)
{
    Guard guard(m_Impl->lock);
    if (m_Impl->initialized)
        return kErrInitialized;
    // The same range that getDriverCaps reports.
    if (sampleRate < 8000 || sampleRate > 192000)
        return kErrInvalidParam;
    m_Impl->sampleRate = sampleRate;
    return kOK;
}

int System::getNumDrivers(int* count)
{
    Guard guard(m_Impl->lock);
    if (!count)
        return kErrInvalidParam;
    // Only OpenAL has devices to count; the file and silent outputs present themselves as a single
    // driver.
    int type = m_Impl->outputType;
    *count = (type == kOutputAutoDetect || type == kOutputOpenAL) ? CountOpenALDevices() : 1;
    return kOK;
}

int System::getDriver(int* driver)
{
    Guard guard(m_Impl->lock);
    if (!driver)
        return kErrInvalidParam;
    *driver = m_Impl->driver;
    return kOK;
}

int System::setDriver(int driver)
{
    Guard guard(m_Impl->lock);
    int count = 0;
    getNumDrivers(&count);
    // Driver 0 is accepted even when no device is listed.
    if (driver < 0 || (driver >= count && driver != 0))
        return kErrInvalidParam;
    m_Impl->driver = driver;
    return kOK;
}

int System::getDriverInfo(int driver, char* name, int nameLength)
{
    Guard guard(m_Impl->lock);
    if (!name || nameLength <= 0)
        return kErrInvalidParam;
    // The name follows from the kind of output alone, and snprintf cuts it to the buffer and ends
    // it with a zero.
    const char* text = m_Impl->outputType == kOutputWavWriter || m_Impl->outputType == kOutputWavWriterNRT ? "Wave file"
                       : m_Impl->outputType == kOutputNoSound || m_Impl->outputType == kOutputNoSoundNRT ? "No sound"
                                                                                                         : "OpenAL";
    std::snprintf(name, size_t(nameLength), "%s", text);
    return kOK;
}

int System::getDriverCaps(int driver, unsigned int* caps, int* minFrequency, int* maxFrequency, int* speakerMode)
{
    Guard guard(m_Impl->lock);
    if (caps) *caps = kCapsOutputMultichannel | kCapsOutputFormatPCMFloat;
    if (minFrequency) *minFrequency = 8000;
    if (maxFrequency) *maxFrequency = 192000;
    if (speakerMode) *speakerMode = kSpeakerStereo;
    return kOK;
}

int System::setSpeakerMode(int mode)
{
    Guard guard(m_Impl->lock);
    if (m_Impl->initialized)
        return kErrInitialized;
    if (mode < kSpeakerRaw || mode > kSpeakerPrologic)
        return kErrInvalidParam;
    m_Impl->speakerMode = mode;
    // Kept in step with the mode, since every mix buffer is sized from outChannels.
    m_Impl->outChannels = SpeakerModeChannels(mode);
    return kOK;
}

int System::getSpeakerMode(int* mode)
{
    Guard guard(m_Impl->lock);
    if (!mode)
        return kErrInvalidParam;
    *mode = m_Impl->speakerMode;
    return kOK;
}

int System::setDSPBufferSize(unsigned int length, int count)
{
    Guard guard(m_Impl->lock);
    if (m_Impl->initialized)
        return kErrInitialized;
    // The length is in frames: 1024 of them last about 21.3 ms at 48000 Hz.
    if (length < 64 || length > 16384 || count < 2)
        return kErrInvalidParam;
    m_Impl->dspBufferLength = length;
    m_Impl->dspBufferCount = count;
    return kOK;
}

int System::getDSPBufferSize(unsigned int* length, int* count)
{
    Guard guard(m_Impl->lock);
    if (length) *length = m_Impl->dspBufferLength;
    if (count) *count = m_Impl->dspBufferCount;
    return kOK;
}

int System::setStreamBufferSize(unsigned int size, unsigned int unit)
{
    Guard guard(m_Impl->lock);
    if (size == 0)
        return kErrInvalidParam;
    m_Impl->streamBufferSize = size;
    m_Impl->streamBufferUnit = unit;
    return kOK;
}

int System::getStreamBufferSize(unsigned int* size, unsigned int* unit)
{
    Guard guard(m_Impl->lock);
    if (size) *size = m_Impl->streamBufferSize;
    if (unit) *unit = m_Impl->streamBufferUnit;
    return kOK;
}

int System::setCallback(SystemCallback callback)
{
    Guard guard(m_Impl->lock);
    // Called from update and close, on the thread that calls those, and not from the mixer thread.
    m_Impl->systemCallback = callback;
    return kOK;
}

int System::set3DRolloffCallback(RolloffCallback callback)
{
    Guard guard(m_Impl->lock);
    // Runs on the mixer thread with the lock held, once per block for each sounding 3D voice in
    // custom rolloff mode, so it should return quickly.
    m_Impl->rolloffCallback = callback;
    return kOK;
}

int System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    Guard guard(m_Impl->lock);
    // The factor scales the speed of sound in the doppler formula, so it must be above zero; the
    // other two may be 0, which turns their effect off.
    if (distanceFactor <= 0.0f || dopplerScale < 0.0f || rolloffScale < 0.0f)
        return kErrInvalidParam;
    m_Impl->dopplerScale = dopplerScale;
    m_Impl->distanceFactor = distanceFactor;
    m_Impl->rolloffScale = rolloffScale;
    return kOK;
}

int System::get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale)
{
    Guard guard(m_Impl->lock);
    if (dopplerScale) *dopplerScale = m_Impl->dopplerScale;
    if (distanceFactor) *distanceFactor = m_Impl->distanceFactor;
    if (rolloffScale) *rolloffScale = m_Impl->rolloffScale;
    return kOK;
}

int System::set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity, const Vector* forward,
                                    const Vector* up)
{
    Guard guard(m_Impl->lock);
    // There is a single listener, number 0.
    if (listener != 0)
        return kErrInvalidParam;
    // A null pointer leaves that vector as it was. The vectors are not normalised here; MixVoice
    // divides by the lengths it needs.
    if (position) m_Impl->listenerPosition = *position;
    if (velocity) m_Impl->listenerVelocity = *velocity;
    if (forward) m_Impl->listenerForward = *forward;
    if (up) m_Impl->listenerUp = *up;
    return kOK;
}

int System::get3DListenerAttributes(int listener, Vector* position, Vector* velocity, Vector* forward, Vector* up)
{
    Guard guard(m_Impl->lock);
    if (listener != 0)
        return kErrInvalidParam;
    if (position) *position = m_Impl->listenerPosition;
    if (velocity) *velocity = m_Impl->listenerVelocity;
    if (forward) *forward = m_Impl->listenerForward;
    if (up) *up = m_Impl->listenerUp;
    return kOK;
}

int System::getSoftwareFormat(int* sampleRate, int* format, int* outputChannels, int* maxInputChannels, int* resampler,
                              int* bits)
{
    Guard guard(m_Impl->lock);
    if (sampleRate) *sampleRate = m_Impl->sampleRate;
    if (format) *format = kFormatPCMFloat;
    if (outputChannels) *outputChannels = m_Impl->outChannels;
    // Matches the eight channels that CreateSoundLocked accepts.
    if (maxInputChannels) *maxInputChannels = 8;
    if (resampler) *resampler = 1;
    if (bits) *bits = 32;
    return kOK;
}

// ---------------------------------------------------------------- life

int System::init(int maxChannels, unsigned int flags, void* extraDriverData)
{
    Guard guard(m_Impl->lock);
    Impl& s = *m_Impl;
    if (s.initialized)
        return kErrInitialized;
    // A handle has 16 bits for the index plus one, so this limit fits with room to spare.
    if (maxChannels <= 0 || maxChannels > 4093)
        return kErrInvalidParam;
    int type = s.outputType;
    // With no OpenAL device the system still starts, on the silent output, so callers need no
    // special case.
    if (type == kOutputAutoDetect)
        type = CountOpenALDevices() > 0 ? kOutputOpenAL : kOutputNoSound;
    if (type == kOutputWavWriter || type == kOutputWavWriterNRT)
        s.output = CreateWavWriterOutput(s.outputFile);
    else if (type == kOutputOpenAL)
        s.output = CreateOpenALOutput();
    else
        s.output = CreateNoSoundOutput();
    int result = s.output->Open(s.sampleRate, s.outChannels, s.dspBufferLength, s.dspBufferCount);
    // Nothing else has been set up yet, so a failed open leaves the system unstarted and init may
    // be called again.
    if (result != kOK)
    {
        s.output.reset();
        return result;
    }
    // The resolved type is stored, since update and MixerLoop choose their way of working by it
    // and getOutput reports it.
    s.outputType = type;
    s.outputFailed = false;
    s.outputFailureTold = false;
    s.voices.clear();
    // The vector keeps this size until ReleaseAll, so voice indices and addresses stay valid while
    // the system runs.
    s.voices.resize(size_t(maxChannels));
    // New voices start in this group, and those of a released group come back to it, so it has to
    // exist before anything plays.
    s.master = new ChannelGroup();
    s.master->m_Impl = new ChannelGroup::Impl();
    s.master->m_Impl->system = &s;
    s.master->m_Impl->owner = s.master;
    s.master->m_Impl->master = true;
    s.master->m_Impl->name = "master";
    s.groups.push_back(s.master);
    s.zoneReverb.Configure(s.sampleRate, s.outChannels);
    s.dspClock = 0;
    // Set before the thread starts. The mixer cannot mix its first block before this call has
    // released the lock.
    s.initialized = true;
    return s.StartMixer();
}

int System::Impl::StartMixer()
{
    // Cleared before the thread exists, so a system that was closed can be started again.
    quit = false;
    pendingBlocks = 0;
    mixer = std::thread([this] { MixerLoop(); });
    return kOK;
}

// The caller must not hold the system lock: the mixer needs it to finish its block, and the join
// would never return.
void System::Impl::StopMixer()
{
    {
        // Set under the mutex of the waits, so a thread between testing its condition and going to
        // sleep cannot miss it.
        std::lock_guard<std::mutex> guard(wakeMutex);
        quit = true;
    }
    wake.notify_all();
    // Frees an update on another thread that is waiting for its block.
    blockDone.notify_all();
    if (mixer.joinable())
        mixer.join();
}

// Runs under the lock after the mixer has stopped. Sounds and units go first, since destroying
// them ends their voices and a unit must still reach its group to leave the chain; the groups
// follow.
void System::Impl::ReleaseAll()
{
    // DestroySound takes the sound off the list, which is what ends this loop; the units below
    // work the same way.
    while (!sounds.empty())
        DestroySound(sounds.back());
    while (!dsps.empty())
        DestroyDSP(dsps.back());
    for (Reverb* reverb : reverbs)
    {
        delete reverb->m_Impl;
        delete reverb;
    }
    reverbs.clear();
    for (ChannelGroup* group : groups)
    {
        delete group->m_Impl;
        delete group;
    }
    groups.clear();
    master = nullptr;
    // EndVoice does not touch voice.group, so it may run although the groups are gone.
    for (Voice& voice : voices)
        if (voice.active)
            EndVoice(voice);
    voices.clear();
}

// Stops the mixer, closes the output, reports a failure and only then frees the objects. The lock
// is taken in pieces because both StopMixer and the user's callback run without it.
int System::close()
{
    Impl& s = *m_Impl;
    {
        Guard guard(s.lock);
        // Closing a system that is not running succeeds, so release can call this without asking.
        if (!s.initialized)
            return kOK;
    }
    s.StopMixer();
    {
        Guard guard(s.lock);
        if (s.output)
        {
            s.output->Close();
            // Closing can bring out a failure of its own, so the output is asked once more after
            // it.
            s.outputFailed = s.outputFailed || !s.output->Failure().empty();
        }
    }
    // Must come before the output is reset, because the reason is read from it.
    s.TellOutputFailure();
    Guard guard(s.lock);
    s.output.reset();
    s.ReleaseAll();
    s.initialized = false;
    return kOK;
}

void System::Impl::TellOutputFailure()
{
    // Reported once per start, however many blocks fail.
    if (!outputFailed || outputFailureTold || !output)
        return;
    // Set before the callback, so that a callback which calls update does not receive the report
    // again.
    outputFailureTold = true;
    // A local copy: the text handed to the callback is valid only during the call.
    const std::string reason = output->Failure();
    if (systemCallback)
        systemCallback(owner, kSystemCallbackOutputFailed, const_cast<char*>(outputFile.c_str()), const_cast<char*>(reason.c_str()));
}

int System::release()
{
    // Ends the mixer thread while the Impl it uses still exists.
    close();
    {
        std::lock_guard<std::mutex> guard(gRegistryMutex);
        // From here on old channel handles find no system in this slot and return
        // kErrInvalidHandle.
        gSystems[m_Impl->registryIndex].store(nullptr);
    }
    delete this;
    return kOK;
}

// With a realtime output this only passes on a failure. With a non-realtime output each call asks
// for one block and returns when it has been mixed and written, so the caller sets the pace: at
// 1024 frames and 48000 Hz a call advances the sound by about 21.3 ms.
int System::update()
{
    Impl& s = *m_Impl;
    int type;
    {
        Guard guard(s.lock);
        if (!s.initialized)
            return kErrInitialization;
        type = s.outputType;
    }
    if (type == kOutputNoSoundNRT || type == kOutputWavWriterNRT)
    {
        std::unique_lock<std::mutex> lock(s.wakeMutex);
        // Raised under wakeMutex, since the mixer tests it in its wait condition.
        s.pendingBlocks++;
        // Notified without the lock, so that the mixer thread does not wake only to wait for it.
        lock.unlock();
        s.wake.notify_all();
        lock.lock();
        // Also ends on quit, so a close on another thread does not leave this call waiting.
        s.blockDone.wait(lock, [&] { return s.pendingBlocks == 0 || s.quit; });
    }
    s.TellOutputFailure();
    return kOK;
}

int System::lockDSP()
{
    // Keeps the mixer from starting a block until unlockDSP. Other methods may be called meanwhile
    // from this thread, which must unlock as many times as it locked.
    m_Impl->lock.lock();
    return kOK;
}

int System::unlockDSP()
{
    m_Impl->lock.unlock();
    return kOK;
}

int System::getDSPClock(unsigned int* high, unsigned int* low)
{
    // The clock counts frames at the output rate and moves on by a whole block at a time. It is
    // split into halves: 4294967301 gives high 1 and low 5.
    Guard guard(m_Impl->lock);
    if (!high || !low)
        return kErrInvalidParam;
    *high = unsigned(m_Impl->dspClock >> 32);
    *low = unsigned(m_Impl->dspClock & 0xFFFFFFFFu);
    return kOK;
}

int System::getChannelsPlaying(int* count)
{
    Guard guard(m_Impl->lock);
    if (!count)
        return kErrInvalidParam;
    *count = int(std::count_if(m_Impl->voices.begin(), m_Impl->voices.end(), [](const Voice& v) { return v.active; }));
    return kOK;
}

// ---------------------------------------------------------------- creation

int System::createSound(const char* nameOrData, unsigned int mode, CreateSoundInfo* info, Sound** sound)
{
    // Held through opening and decoding, so the mixer waits for as long as a sample takes to load.
    Guard guard(m_Impl->lock);
    if (!m_Impl->initialized)
        return kErrInitialization;
    return m_Impl->CreateSoundLocked(nameOrData, mode, info, sound);
}

int System::createStream(const char* nameOrData, unsigned int mode, CreateSoundInfo* info, Sound** sound)
{
    return createSound(nameOrData, mode | kModeCreateStream, info, sound);
}

int System::getMasterChannelGroup(ChannelGroup** group)
{
    Guard guard(m_Impl->lock);
    if (!group)
        return kErrInvalidParam;
    *group = m_Impl->master;
    // There is a master group only between init and close.
    return m_Impl->master ? kOK : kErrInitialization;
}

int System::createChannelGroup(const char* name, ChannelGroup** group)
{
    Guard guard(m_Impl->lock);
    if (!group)
        return kErrInvalidParam;
    *group = nullptr;
    if (!m_Impl->initialized)
        return kErrInitialization;
    // The new group has no parent; until addGroup hangs it somewhere, MixBlock adds it straight to
    // the output.
    ChannelGroup* created = new ChannelGroup();
    created->m_Impl = new ChannelGroup::Impl();
    created->m_Impl->system = m_Impl;
    created->m_Impl->owner = created;
    created->m_Impl->name = name ? name : "";
    m_Impl->groups.push_back(created);
    *group = created;
    return kOK;
}

int System::createDSP(const DSPDescription* description, DSP** dsp)
{
    Guard guard(m_Impl->lock);
    if (!description || !dsp)
        return kErrInvalidParam;
    *dsp = nullptr;
    if (!m_Impl->initialized)
        return kErrInitialization;
    // The unit belongs to the system's list and lives until its release or until close, whether or
    // not it sits in a chain.
    DSP* created = new DSP();
    created->m_Impl = new DSP::Impl();
    created->m_Impl->system = m_Impl;
    created->m_Impl->owner = created;
    created->m_Impl->read = description->read;
    created->m_Impl->userData = description->userData;
    m_Impl->dsps.push_back(created);
    *dsp = created;
    return kOK;
}

int System::createDSPByType(int type, DSP** dsp)
{
    Guard guard(m_Impl->lock);
    if (!dsp)
        return kErrInvalidParam;
    *dsp = nullptr;
    if (!m_Impl->initialized)
        return kErrInitialization;
    // A mixer unit gets neither an engine nor a read callback here, so in a chain it lets the mix
    // pass unchanged.
    if (type != kDSPTypeSFXReverb && type != kDSPTypeMixer)
        return kErrUnsupported;
    DSP* created = new DSP();
    created->m_Impl = new DSP::Impl();
    created->m_Impl->system = m_Impl;
    created->m_Impl->owner = created;
    created->m_Impl->type = type;
    if (type == kDSPTypeSFXReverb)
    {
        // The engine starts from the same table that getParameter reads, so the two agree from the
        // beginning.
        DefaultReverbParameters(created->m_Impl->parameters);
        created->m_Impl->reverb = std::make_unique<ReverbEngine>();
        created->m_Impl->reverb->Configure(m_Impl->sampleRate, m_Impl->outChannels);
        created->m_Impl->reverb->SetSettings(SettingsFromParameters(created->m_Impl->parameters));
    }
    m_Impl->dsps.push_back(created);
    *dsp = created;
    return kOK;
}

int System::createReverb(Reverb** reverb)
{
    Guard guard(m_Impl->lock);
    if (!reverb)
        return kErrInvalidParam;
    *reverb = nullptr;
    if (!m_Impl->initialized)
        return kErrInitialization;
    Reverb* created = new Reverb();
    created->m_Impl = new Reverb::Impl();
    created->m_Impl->system = m_Impl;
    // A room level of -10000 millibels is -100 dB: the wet part stays very low until setProperties
    // raises it.
    created->m_Impl->properties.room = -10000;
    m_Impl->reverbs.push_back(created);
    *reverb = created;
    return kOK;
}

int System::playSound(int channelIndex, Sound* sound, bool paused, Channel** channel)
{
    Guard guard(m_Impl->lock);
    if (!sound || !channel)
        return kErrInvalidParam;
    // A negative index lets StartVoice pick the voice; any other names the voice to use, and what
    // plays on it ends.
    return m_Impl->StartVoice(channelIndex, sound, nullptr, paused, channel);
}

int System::playDSP(int channelIndex, DSP* dsp, bool paused, Channel** channel)
{
    Guard guard(m_Impl->lock);
    if (!dsp || !channel)
        return kErrInvalidParam;
    return m_Impl->StartVoice(channelIndex, nullptr, dsp, paused, channel);
}

// Returns an idle voice, or ends one and returns its index, or -1 when all are busy with
// priorities below 128.
int System::Impl::FindFreeVoice()
{
    for (size_t i = 0; i < voices.size(); i++)
        if (!voices[i].active)
            return int(i);
    // Steal the least important voice (the largest priority value) of default priority or less.
    int victim = -1;
    // The strict comparison leaves the first of equals as the victim: priorities 100, 128, 200,
    // 200 give index 2.
    for (size_t i = 0; i < voices.size(); i++)
        if (voices[i].priority >= 128 && (victim < 0 || voices[i].priority > voices[victim].priority))
            victim = int(i);
    // Ending the voice raises its generation, so the handle of the former owner goes stale.
    if (victim >= 0)
        EndVoice(voices[victim]);
    return victim;
}

// Resets the chosen voice, binds it to a sound or a unit, and returns its handle. Exactly one of
// sound and dsp is set by the callers, and they hold the lock.
int System::Impl::StartVoice(int channelIndex, Sound* sound, DSP* dsp, bool paused, Channel** channel)
{
    *channel = nullptr;
    if (!initialized)
        return kErrInitialization;
    if (channelIndex >= int(voices.size()))
        return kErrInvalidParam;
    int index = channelIndex >= 0 ? channelIndex : FindFreeVoice();
    if (index < 0)
        return kErrChannelAlloc;
    Voice& voice = voices[size_t(index)];
    // Needed for an index chosen by the caller; a voice from FindFreeVoice is already inactive.
    if (voice.active)
        EndVoice(voice);
    // Everything else returns to its default, but the generation must survive, or handles to
    // earlier plays would match again.
    uint32_t generation = voice.generation;
    voice = Voice();
    voice.generation = generation;
    voice.active = true;
    voice.paused = paused;
    voice.group = master;
    voice.sound = sound;
    voice.dsp = dsp;
    if (sound)
    {
        Sound::Impl& s = *sound->m_Impl;
        // Frequency and mode are copies, so what a channel changes later does not reach the sound
        // or its other voices.
        voice.frequency = s.frequency;
        voice.mode = s.mode & (kLoopBits | kDimensionBits | kModeCustomRolloff);
        if (s.kind == Sound::Impl::kStream || s.kind == Sound::Impl::kUserStream)
        {
            // A stream plays once at a time: a new play takes it over from the start.
            if (s.streamVoice >= 0 && s.streamVoice != index && voices[size_t(s.streamVoice)].active)
                EndVoice(voices[size_t(s.streamVoice)]);
            // Remembers the owner of the shared decoder, so that the next play can end it and
            // EndVoice can clear it.
            s.streamVoice = index;
            // Only a decoder that has been read is rewound, so a source that cannot seek still
            // plays the first time.
            if (s.streamUsed)
                s.stream->Seek(0);
            s.streamUsed = false;
        }
        else if (s.kind == Sound::Impl::kCompressed)
        {
            int result = kOK;
            // Each voice decodes for itself, so a compressed sample can play several times at once
            // at different positions.
            voice.ownDecoder = OpenDecoder(s.compressedRequest, &result);
            if (!voice.ownDecoder)
            {
                // Gives the voice back; the caller gets the decoder's error and a null channel.
                voice.active = false;
                voice.generation++;
                return result;
            }
        }
    }
    else
    {
        // A unit produces frames at the output rate and has no pitch or position of its own.
        voice.frequency = float(sampleRate);
        voice.mode = kModeLoopOff | kMode2D;
        // RenderVoice passes this buffer to the unit as its input, so it must hold a full block.
        if (dsp->m_Impl->scratch.size() < size_t(dspBufferLength) * outChannels)
            dsp->m_Impl->scratch.assign(size_t(dspBufferLength) * outChannels, 0.0f);
    }
    *channel = MakeChannelHandle(registryIndex, index, voice.generation);
    return kOK;
}

void System::Impl::EndVoice(Voice& voice)
{
    if (voice.sound)
    {
        Sound::Impl& s = *voice.sound->m_Impl;
        // Cleared only by the owner: a voice that does not hold the stream must not take it from
        // the one that does.
        if (s.streamVoice >= 0 && &voices[size_t(s.streamVoice)] == &voice)
            s.streamVoice = -1;
    }
    voice.active = false;
    // This is what makes every handle to the finished play invalid, even before the voice is used
    // again.
    voice.generation++;
    voice.sound = nullptr;
    voice.dsp = nullptr;
    voice.userData = nullptr;
    voice.ownDecoder.reset();
    voice.decoded.clear();
    voice.decodedFrames = 0;
}

void System::Impl::StopVoicesOf(Sound* sound)
{
    for (Voice& voice : voices)
        if (voice.active && voice.sound == sound)
            EndVoice(voice);
}

// Turns a handle into its voice, or null if it belongs to another system, lies out of range or is
// out of date. A handle made at generation 3 no longer matches once the voice has ended and stands
// at 4. The pointer is good only while the lock is held.
Voice* System::Impl::VoiceOf(const Channel* channel)
{
    int index = 0;
    uint32_t generation = 0;
    System::Impl* system = SystemOfHandle(channel, &index, &generation);
    if (system != this || index >= int(voices.size()))
        return nullptr;
    Voice& voice = voices[size_t(index)];
    return voice.active && voice.generation == generation ? &voice : nullptr;
}

// Keeps both sides in step, the group's chain and the unit's pointer back to it; a unit in no
// chain is left alone.
void System::Impl::DetachDSP(DSP* dsp)
{
    ChannelGroup* group = dsp->m_Impl->group;
    if (!group)
        return;
    std::vector<DSP*>& chain = group->m_Impl->chain;
    chain.erase(std::remove(chain.begin(), chain.end(), dsp), chain.end());
    dsp->m_Impl->group = nullptr;
}

// The unit must leave its chain and its voices before it is freed, since the mixer reaches it
// through either.
void System::Impl::DestroyDSP(DSP* dsp)
{
    DetachDSP(dsp);
    for (Voice& voice : voices)
        if (voice.active && voice.dsp == dsp)
            EndVoice(voice);
    dsps.erase(std::remove(dsps.begin(), dsps.end(), dsp), dsps.end());
    delete dsp->m_Impl;
    delete dsp;
}

// The caller holds the lock and has ruled out the master group, which is the fallback here.
void System::Impl::ReleaseGroup(ChannelGroup* group)
{
    ChannelGroup::Impl& g = *group->m_Impl;
    // Its channels and child groups fall back to the master group.
    for (Voice& voice : voices)
        if (voice.active && voice.group == group)
            voice.group = master;
    // The children go to the master group, not to the parent of the released group.
    for (ChannelGroup* child : g.children)
    {
        child->m_Impl->parent = master;
        master->m_Impl->children.push_back(child);
    }
    // The units are only detached: they stay alive, and addDSP can put them in another group.
    for (DSP* dsp : g.chain)
        dsp->m_Impl->group = nullptr;
    if (g.parent)
    {
        std::vector<ChannelGroup*>& siblings = g.parent->m_Impl->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), group), siblings.end());
    }
    groups.erase(std::remove(groups.begin(), groups.end(), group), groups.end());
    delete group->m_Impl;
    delete group;
}

int System::Impl::SourceChannels(const Voice& voice) const
{
    // A unit writes directly in the layout of the output.
    if (voice.dsp)
        return outChannels;
    if (voice.sound)
        return std::max(1, voice.sound->m_Impl->channels);
    return 1;
}

// ---------------------------------------------------------------- mixer

void System::Impl::MixerLoop()
{
    // Makes one block per turn: wait until it is due, mix it under the system lock, write it
    // without the lock. In non-realtime mode update asks for each block; otherwise the clock or
    // the device sets the pace.
    std::vector<float> block;
    auto start = std::chrono::steady_clock::now();
    // Frames since the thread started, for the pacing below; dspClock is the count that callers
    // see.
    uint64_t mixed = 0;
    for (;;)
    {
        bool nonRealtime = outputType == kOutputNoSoundNRT || outputType == kOutputWavWriterNRT;
        if (nonRealtime)
        {
            std::unique_lock<std::mutex> lock(wakeMutex);
            // Sleeps until update asks for a block or StopMixer sets quit.
            wake.wait(lock, [&] { return pendingBlocks > 0 || quit; });
            if (quit)
                return;
        }
        else
        {
            std::unique_lock<std::mutex> lock(wakeMutex);
            if (quit)
                return;
            // At 48000 Hz with 1024 frames, two blocks are about 42.7 ms. The first three blocks
            // are therefore due at once, and the fourth, after 3072 frames, at 64 - 42.7 = 21.3
            // ms.
            if (!output->PacesItself())
            {
                // Stay at most two blocks ahead of real time.
                auto due = start + std::chrono::microseconds(int64_t(double(mixed) * 1e6 / sampleRate)) -
                           std::chrono::microseconds(int64_t(2.0 * dspBufferLength * 1e6 / sampleRate));
                // Returns true only for quit; running into the time limit means the next block is
                // due. Waiting on the condition instead of sleeping lets StopMixer cut it short.
                if (wake.wait_until(lock, due, [&] { return quit; }))
                    return;
            }
        }
        {
            // This is the system's recursive mutex, as the wait's own lock has gone out of scope.
            // It is released before Write, which may block for the device, so that other threads
            // can call in meanwhile.
            Guard guard(lock);
            MixBlock(block);
        }
        if (output->Write(block.data(), dspBufferLength) != kOK)
            outputFailed = true;
        mixed += dspBufferLength;
        if (nonRealtime)
        {
            {
                // Counted down only after Write, so the block has been handed to the output when
                // update returns.
                std::lock_guard<std::mutex> lock(wakeMutex);
                pendingBlocks--;
            }
            // Outside the lock, as in update; StopMixer joins this thread before the system goes.
            blockDone.notify_all();
        }
    }
}

namespace
{
// A mono sample scaled and panned onto the first two channels of a mix frame.
inline void AddPanned(float* frame, float sample, float gain, float left, float right)
{
    // Writes channels 0 and 1 of the frame, so the mix must have at least two.
    const float scaled = sample * gain;
    frame[0] += scaled * left;
    frame[1] += scaled * right;
}

// Where resampled frames go: the voice's scratch, channel after channel of each frame...
struct IntoFrames
{
    float* out;
    void Put(size_t frame, int channel, int channels, float value) { out[frame * channels + channel] = value; }
};

// ...or, for a mono source, scaled and panned straight into the group's mix, as the scratch's
// frames would be afterwards (MixPanned), without the pass over the scratch.
struct PannedIntoMix
{
    // Points at the first frame to be filled, with a delayed start already added by MixVoice.
    float* mix;
    int mixStride;
    float gain, left, right;
    void Put(size_t frame, int, int, float value) { AddPanned(mix + frame * mixStride, value, gain, left, right); }
};

// A decoded sample resampled linearly from the voice's position on, a frame at a time; the
// format, the looping and a mono or stereo layout (Channels 1 or 2; 0: any) are fixed per
// loop so that no frame pays for the choice.
template<int Format, bool Loop, int Channels, class Sink>
unsigned int RenderSampleFrames(Voice& voice, const uint8_t* data, uint64_t length, Sink& out, unsigned int frames,
                                double step, int runtimeChannels)
{
    // With a fixed layout this is a constant to the compiler, which can then unroll the loop over
    // the channels.
    const int channels = Channels > 0 ? Channels : runtimeChannels;
    const double len = double(length);
    const int kept = std::min(channels, 8);
    // Worked on as a local and stored back after the loop, so the voice changes once per call and
    // not at every frame.
    double position = voice.position_;
    unsigned int f = 0;
    for (; f < frames; f++)
    {
        double pos = position;
        if constexpr (Loop)
        {
            // A position already inside the sample is its own remainder.
            if (!(pos >= 0 && pos < len))
            {
                // fmod keeps the sign of its first argument, hence the correction after it: -0.5
                // in a sample of 100 frames becomes 99.5. That is what lets a negative rate loop
                // backwards.
                pos = std::fmod(pos, len);
                if (pos < 0)
                    pos += len;
                // A remainder rounded up to the length, or a position that is not a number
                // (a rate of NaN), would read outside the sample: it starts over.
                if (!(pos >= 0 && pos < len))
                    pos = 0;
            }
            position = pos;
        }
        else if (!(pos >= 0 && pos < len))
            break;
        // The position is known to be zero or more here, so cutting off the fraction rounds down.
        const int64_t whole = int64_t(pos);
        uint64_t i0 = uint64_t(whole);
        float frac = float(pos - double(whole));
        // The neighbour to blend with. At the last frame a loop takes frame 0, which avoids a jump
        // at the seam, and a single play takes the last frame again.
        uint64_t i1 = i0 + 1 < length ? i0 + 1 : (Loop ? 0 : i0);
        const size_t a = size_t(i0) * channels, b = size_t(i1) * channels;
        for (int k = 0; k < kept; k++)
        {
            const float sampleA = SampleOf<Format>(data, a + k);
            const float sampleB = SampleOf<Format>(data, b + k);
            // Linear interpolation: values 0.2 and 0.6 with a fraction of 0.25 give 0.3.
            out.Put(f, k, channels, sampleA + frac * (sampleB - sampleA));
        }
        position += step;
    }
    voice.position_ = position;
    voice.framesPlayed += f;
    // Fewer frames than asked for mean that a sample without looping has run out; MixVoice then
    // ends the voice.
    return f;
}

template<int Format, class Sink>
unsigned int RenderSampleFrames(Voice& voice, const uint8_t* data, uint64_t length, Sink& out, unsigned int frames,
                                double step, int channels, bool loop)
{
    // Turns the runtime choices into template arguments once per call. Layouts of three or more
    // channels share the general version, marked 0.
    if (loop)
    {
        if (channels == 1)
            return RenderSampleFrames<Format, true, 1>(voice, data, length, out, frames, step, channels);
        if (channels == 2)
            return RenderSampleFrames<Format, true, 2>(voice, data, length, out, frames, step, channels);
        return RenderSampleFrames<Format, true, 0>(voice, data, length, out, frames, step, channels);
    }
    if (channels == 1)
        return RenderSampleFrames<Format, false, 1>(voice, data, length, out, frames, step, channels);
    if (channels == 2)
        return RenderSampleFrames<Format, false, 2>(voice, data, length, out, frames, step, channels);
    return RenderSampleFrames<Format, false, 0>(voice, data, length, out, frames, step, channels);
}

bool IsDecodedSample(const Voice& voice)
{
    // A voice that plays a unit has no sound, so the unit is ruled out before the sound is looked
    // at.
    return !voice.dsp && voice.sound && voice.sound->m_Impl->kind == Sound::Impl::kSample;
}

// The frames of a voice that plays a decoded sample, by the sample's format.
template<class Sink>
unsigned int RenderDecodedSample(Voice& voice, Sink& out, unsigned int frames, double step, int channels)
{
    const Sound::Impl& s = *voice.sound->m_Impl;
    const bool loop = (voice.mode & (kModeLoopNormal | kModeLoopBidi)) != 0;
    const uint64_t length = s.lengthFrames;
    // An empty sample gives no frames, which ends the voice, and a loop is spared a remainder by
    // zero.
    if (length == 0 || s.data.empty())
        return 0;
    const uint8_t* data = s.data.data();
    // The format picks the loop here, so that the choice is not repeated for every sample.
    switch (s.format)
    {
    case kFormatPCM8: return RenderSampleFrames<kFormatPCM8>(voice, data, length, out, frames, step, channels, loop);
    case kFormatPCM16: return RenderSampleFrames<kFormatPCM16>(voice, data, length, out, frames, step, channels, loop);
    case kFormatPCM24: return RenderSampleFrames<kFormatPCM24>(voice, data, length, out, frames, step, channels, loop);
    case kFormatPCM32: return RenderSampleFrames<kFormatPCM32>(voice, data, length, out, frames, step, channels, loop);
    case kFormatPCMFloat: return RenderSampleFrames<kFormatPCMFloat>(voice, data, length, out, frames, step, channels, loop);
    default: return RenderSampleFrames<-1>(voice, data, length, out, frames, step, channels, loop);
    }
}
}

// Fills out with up to the given number of frames at the given step through the source and returns
// how many it made; fewer than asked for ends the voice. A unit returns all of them, so its voice
// plays until it is stopped.
unsigned int System::Impl::RenderVoice(Voice& voice, float* out, unsigned int frames, double step, int channels)
{
    if (voice.dsp)
    {
        DSP::Impl& d = *voice.dsp->m_Impl;
        // With no callback, or with the unit bypassed, the voice is silent but keeps playing.
        std::fill(out, out + size_t(frames) * channels, 0.0f);
        if (d.read && !d.bypass)
        {
            std::vector<float>& silence = d.scratch;
            // ProcessGroup uses the same scratch for a copy of the mix, so it has to be cleared
            // before it can serve as silent input.
            std::fill(silence.begin(), silence.end(), 0.0f);
            DSPState state = {voice.dsp, d.userData};
            d.read(&state, silence.data(), out, frames, channels, channels);
        }
        return frames;
    }
    Sound::Impl& s = *voice.sound->m_Impl;
    bool loop = (voice.mode & (kModeLoopNormal | kModeLoopBidi)) != 0;
    if (IsDecodedSample(voice))
    {
        IntoFrames frameSink{out};
        return RenderDecodedSample(voice, frameSink, frames, step, channels);
    }

    // Decoded while it plays: a stream, a user stream or a compressed sample.
    Decoder* decoder = voice.ownDecoder ? voice.ownDecoder.get() : s.stream.get();
    // Without a decoder there is nothing to play, and returning 0 ends the voice.
    if (!decoder)
        return 0;
    // Tells StartVoice that the shared decoder has left its beginning and needs a rewind before
    // the next play.
    if (!voice.ownDecoder)
        s.streamUsed = true;
    // Decoders are read forwards only, so a negative rate holds the position where it is.
    if (step < 0)
        step = 0;
    // The extra frame is the last one of the previous chunk, kept for blending across the border.
    size_t chunkFloats = size_t(kDecodeChunk + 1) * channels;
    if (voice.decoded.size() < chunkFloats)
        voice.decoded.assign(chunkFloats, 0.0f);
    // A looping stream that gives no frame after its rewind ends instead of rewinding for ever.
    bool rewoundWithoutFrames = false;
    for (unsigned int f = 0; f < frames; f++)
    {
        // Blending needs the current frame and the one after it. It is a loop because a large step
        // can jump past a whole chunk, so that one read is not enough.
        while (size_t(voice.decodedRead) + 1 >= voice.decodedFrames)
        {
            if (voice.decoderEnded)
            {
                // The seek runs only for a loop that has given frames since its last rewind; if it
                // fails, the voice ends as a single play would.
                if (!loop || rewoundWithoutFrames || decoder->Seek(0) != kOK)
                {
                    // Play out the last decoded frame, then end.
                    if (size_t(voice.decodedRead) < voice.decodedFrames)
                    {
                        // The last frame has no successor to blend with and is copied as it is.
                        std::memcpy(out + size_t(f) * channels, &voice.decoded[size_t(voice.decodedRead) * channels],
                                    sizeof(float) * channels);
                        // Moves past the last frame, so that if it just filled the block, the next
                        // call returns 0 frames and the voice ends then.
                        voice.decodedRead += 1.0;
                        f++;
                    }
                    return f;
                }
                voice.decoderEnded = false;
                rewoundWithoutFrames = true;
            }
            size_t keep = voice.decodedFrames > 0 ? 1 : 0;
            if (keep)
            {
                // Carries the last frame to the front and shifts the read position with it: with
                // 1025 frames decoded and the position at 1024.3, the frame moves to index 0 and
                // the position becomes 0.3.
                std::memmove(voice.decoded.data(), &voice.decoded[(voice.decodedFrames - 1) * channels],
                             sizeof(float) * channels);
                voice.decodedRead -= double(voice.decodedFrames - 1);
            }
            voice.decodedFrames = keep;
            unsigned int got = 0;
            int result = decoder->Read(&voice.decoded[keep * channels], kDecodeChunk, &got);
            voice.decodedFrames += got;
            if (got > 0)
                rewoundWithoutFrames = false;
            // The end may arrive together with frames. They are played first, since the flag is
            // looked at only when more data is needed.
            if (result == kErrFileEOF)
                voice.decoderEnded = true;
            else if (result == kErrNotReady && got == 0)
            {
                // The bytes have not arrived: silence until the next block.
                std::fill(out + size_t(f) * channels, out + size_t(frames) * channels, 0.0f);
                // Claims the full count so that the voice is not taken as finished; the position
                // and the kept frame wait for the next block.
                return frames;
            }
            else if (result != kOK && result != kErrNotReady)
                voice.decoderEnded = true;
        }
        // Both this frame and the next are in the buffer, as the loop above has made sure.
        size_t i0 = size_t(voice.decodedRead);
        float frac = float(voice.decodedRead - double(i0));
        for (int c = 0; c < channels; c++)
        {
            float a = voice.decoded[i0 * channels + c];
            float b = voice.decoded[(i0 + 1) * channels + c];
            out[f * channels + c] = a + frac * (b - a);
        }
        voice.decodedRead += step;
        voice.framesPlayed++;
    }
    return frames;
}

// Full volume up to the minimum distance, then a falloff that stops at the maximum distance. With
// minimum 1, maximum 100 and a rolloff scale of 1, distance 4 gives 1 / (1 + 3) = 0.25, and
// distance 500 gives the same 0.01 as 100.
float System::Impl::VoiceDistanceGain(Voice& voice, int index, float distance)
{
    if ((voice.mode & kModeCustomRolloff) && rolloffCallback)
    {
        // The voice knows neither its index nor its handle, so one is built for the callback.
        Channel* handle = MakeChannelHandle(registryIndex, index, voice.generation);
        return std::clamp(rolloffCallback(handle, distance), 0.0f, 1.0f);
    }
    // A minimum of zero would make the quotient 0 / 0 once the rolloff scale is zero as well.
    float minDistance = std::max(voice.minDistance, 1e-6f);
    float d = std::min(distance, voice.maxDistance);
    if (d <= minDistance)
        return 1.0f;
    return std::clamp(minDistance / (minDistance + rolloffScale * (d - minDistance)), 0.0f, 1.0f);
}

namespace
{
// One channel of a voice's rendered frames, scaled and panned onto the first two output channels.
// The voice's scratch and the group's mix never overlap.
void MixPanned(const float* __restrict source, int sourceStride, float gain, float left, float right,
               float* __restrict mix, int mixStride, unsigned int frames)
{
    // The source pointer already stands on the wanted channel, and the stride steps over the
    // others.
    for (unsigned int f = 0; f < frames; f++)
        AddPanned(mix + size_t(f) * mixStride, source[size_t(f) * sourceStride], gain, left, right);
}
}

// Works out gain, pan and pitch, resamples the voice and adds it to its group's mix. The group's
// mix must already be cleared to the size of a block. A voice that runs out of frames is ended
// here.
void System::Impl::MixVoice(int index, Voice& voice, unsigned int frames)
{
    unsigned int offset = 0;
    if (voice.hasStart && voice.startClock > dspClock)
    {
        // A start inside the block is exact to the frame: at clock 10240 with a start at 10500,
        // the first 260 of 1024 frames are skipped and 764 rendered. A start in a later block
        // leaves the voice untouched, and one already past plays at once.
        uint64_t wait = voice.startClock - dspClock;
        if (wait >= frames)
            return;
        offset = unsigned(wait);
    }
    int channels = SourceChannels(voice);
    // A muted voice is still rendered at zero gain, so its position moves on and it can end.
    float gain = voice.mute ? 0.0f : voice.volume;
    float pan = voice.pan;
    double pitch = 1.0;
    if (voice.mode & kMode3D)
    {
        Vector toSource = Sub(voice.position, listenerPosition);
        float distance = Length(toSource);
        float distanceGain = VoiceDistanceGain(voice, index, distance);
        // The cone: full volume inside, the outside volume beyond, blended between.
        float coneGain = 1.0f;
        // The cone is skipped when it covers the full circle, when the source sits on the
        // listener, or when it has no orientation; the last two would divide by zero.
        if (voice.coneOutside < 360.0f && distance > 0.0f && Length(voice.coneOrientation) > 0.0f)
        {
            Vector toListener = {-toSource.x / distance, -toSource.y / distance, -toSource.z / distance};
            float cosine = Dot(toListener, voice.coneOrientation) / Length(voice.coneOrientation);
            // Doubled because the cone settings are full opening angles: a listener 45 degrees off
            // the axis compares as 90. The clamp keeps rounding from pushing the cosine outside
            // what acos accepts.
            float angle = std::acos(std::clamp(cosine, -1.0f, 1.0f)) * 2.0f * 57.29578f;
            // With an inside of 90, an outside of 180 and an outside volume of 0.2, an angle of
            // 135 lies halfway and gives 1 - 0.8 * 0.5 = 0.6.
            if (angle > voice.coneOutside)
                coneGain = voice.coneOutsideVolume;
            else if (angle > voice.coneInside)
                coneGain = 1.0f + (voice.coneOutsideVolume - 1.0f) * (angle - voice.coneInside) /
                                      std::max(1e-3f, voice.coneOutside - voice.coneInside);
        }
        float pan3D = 0.0f;
        if (distance > 0.0f)
        {
            // The pan is the cosine between the source and the listener's right: 1 straight to the
            // right, 0 ahead or behind. If up and forward are parallel there is no right, and the
            // pan stays in the centre.
            Vector right = Cross(listenerUp, listenerForward);
            float rightLength = Length(right);
            if (rightLength > 0.0f)
                pan3D = Dot(toSource, right) / (distance * rightLength);
            // Spread pulls the source towards the centre: 180 degrees halves the pan, 360 removes
            // it.
            pan3D *= 1.0f - std::clamp(voice.spread / 360.0f, 0.0f, 1.0f);
        }
        // Blends from plain 2D at 0 to full 3D at 1, for pan and gain alike: at level 0.5 a
        // distance gain of 0.25 counts as 0.625.
        float level = std::clamp(voice.panLevel, 0.0f, 1.0f);
        pan = pan + (pan3D - pan) * level;
        gain *= 1.0f + (distanceGain * coneGain - 1.0f) * level;
        if (distance > 0.0f && voice.dopplerLevel > 0.0f && dopplerScale > 0.0f)
        {
            float c = kSpeedOfSound * distanceFactor;
            float scale = dopplerScale * voice.dopplerLevel;
            // Points from the listener to the source, so a positive speed means a listener
            // approaching or a source receding.
            Vector dir = {toSource.x / distance, toSource.y / distance, toSource.z / distance};
            float listenerSpeed = Dot(listenerVelocity, dir) * scale;
            float sourceSpeed = Dot(voice.velocity, dir) * scale;
            // With c at 340, a source receding at 34 plays at 340 / 374, about 0.91. The floor
            // under the divisor covers a source that approaches as fast as sound or faster, and
            // the clamp limits the shift to a factor of ten either way.
            pitch = std::clamp(double(c + listenerSpeed) / double(std::max(1.0f, c + sourceSpeed)), 0.1, 10.0);
        }
    }
    // Source frames per output frame: 22050 Hz into 48000 Hz steps by about 0.46.
    double step = voice.dsp ? 1.0 : double(voice.frequency) * pitch / double(sampleRate);
    unsigned int count = frames - offset;
    float* mix = voice.group->m_Impl->mix.data() + size_t(offset) * outChannels;
    // Needs two output channels because AddPanned writes both.
    if (channels == 1 && outChannels >= 2 && IsDecodedSample(voice))
    {
        // The common case needs no scratch: each frame goes into the mix as it is resampled.
        float left, right;
        PanGains(pan, channels, 0, &left, &right);
        PannedIntoMix mixSink{mix, outChannels, gain, left, right};
        // Compared with count, not with the block, so a start delayed within the block is not
        // mistaken for the end.
        if (RenderDecodedSample(voice, mixSink, count, step, channels) < count)
            EndVoice(voice);
        return;
    }
    size_t needed = size_t(count) * channels;
    // Shared by the voices of the system, which are mixed one after another, and never shrunk.
    if (voiceScratch.size() < needed)
        voiceScratch.resize(needed);
    unsigned int rendered = RenderVoice(voice, voiceScratch.data(), count, step, channels);

    const float* scratch = voiceScratch.data();
    for (int c = 0; c < channels; c++)
    {
        float left, right;
        PanGains(pan, channels, c, &left, &right);
        // Sources of more than two channels are not panned; each channel goes to the output of the
        // same number.
        if (channels > 2)
            left = right = 0.0f;
        // One loop per way of placing the channel, chosen before the frames.
        if (outChannels == 1)
        {
            for (unsigned int f = 0; f < rendered; f++)
            {
                // A mono output takes half of each channel of a stereo source, so 0.4 and 0.6 give
                // 0.5; a mono source passes whole.
                float sample = scratch[size_t(f) * channels + c] * gain;
                mix[f] += channels == 1 ? sample : sample / float(std::min(channels, 2));
            }
        }
        else if (channels > 2)
        {
            // Source channels that the output lacks are dropped.
            if (c < outChannels)
                for (unsigned int f = 0; f < rendered; f++)
                    mix[size_t(f) * outChannels + c] += scratch[size_t(f) * channels + c] * gain;
        }
        else
            MixPanned(scratch + c, channels, gain, left, right, mix, outChannels, rendered);
    }
    if (rendered < count)
        EndVoice(voice);
}

// Works from the leaves up: each child finishes its own units and volume before its mix is added
// here, so effects and volumes of the parents apply to everything below them. The recursion ends
// because addGroup refuses cycles.
void System::Impl::ProcessGroup(ChannelGroup* group, unsigned int frames)
{
    ChannelGroup::Impl& g = *group->m_Impl;
    size_t floats = size_t(frames) * outChannels;
    for (ChannelGroup* child : g.children)
    {
        // A silent child has given its buffer back in MixBlock, so there is nothing to read.
        if (!child->m_Impl->sounding)
            continue;
        ProcessGroup(child, frames);
        const std::vector<float>& childMix = child->m_Impl->mix;
        for (size_t i = 0; i < floats; i++)
            g.mix[i] += childMix[i];
    }
    // The 3D reverb acts on the whole mix, ahead of the units on the master group.
    if (g.master)
        ApplyZoneReverb(g.mix.data(), frames);
    // Walks a copy, because a read callback may add or remove units and so change the chain.
    for (DSP* dsp : std::vector<DSP*>(g.chain))
    {
        DSP::Impl& d = *dsp->m_Impl;
        if (d.bypass)
            continue;
        if (d.reverb)
            d.reverb->Process(g.mix.data(), frames);
        else if (d.read)
        {
            if (d.scratch.size() < floats)
                d.scratch.resize(floats);
            // The unit reads this copy and writes its result over the mix, so input and output
            // never share memory.
            std::copy(g.mix.begin(), g.mix.begin() + floats, d.scratch.begin());
            DSPState state = {dsp, d.userData};
            d.read(&state, d.scratch.data(), g.mix.data(), frames, outChannels, outChannels);
        }
    }
    // Applied after the units, so the volume scales their output too, for example a reverb tail.
    if (g.volume != 1.0f)
        for (size_t i = 0; i < floats; i++)
            g.mix[i] *= g.volume;
}

void System::Impl::ApplyZoneReverb(float* mix, unsigned int frames)
{
    // The strongest active reverb around the listener drives the mix's reverb.
    const Reverb::Impl* strongest = nullptr;
    // Starting from 0 with a strict comparison leaves out reverbs the listener is beyond, and the
    // first of equals wins.
    float weight = 0.0f;
    for (Reverb* reverb : reverbs)
    {
        const Reverb::Impl& r = *reverb->m_Impl;
        if (!r.active)
            continue;
        float d = Length(Sub(listenerPosition, r.position));
        // Full inside the minimum distance, none beyond the maximum, linear between: 10 and 30
        // with the listener at 15 give 0.75.
        float w = d <= r.minDistance ? 1.0f
                  : d >= r.maxDistance ? 0.0f
                                       : (r.maxDistance - d) / std::max(1e-6f, r.maxDistance - r.minDistance);
        if (w > weight)
            weight = w, strongest = &r;
    }
    if (!strongest)
        return;
    // Derived anew for each block, so changed properties and a moving listener take effect without
    // further calls.
    ReverbSettings settings = SettingsFromProperties(strongest->properties);
    if (settings.wetGain <= 0.0f)
        return;
    zoneReverb.SetSettings(settings);
    size_t floats = size_t(frames) * outChannels;
    // The engine reads the untouched mix while it adds its output to the original.
    reverbScratch.assign(mix, mix + floats);
    // The weight scales only the reverb, so it fades with distance while the dry mix stays as it
    // is.
    zoneReverb.ProcessAdd(reverbScratch.data(), mix, frames, settings.wetGain * weight);
}

// Decides which groups need work in this block. A group sounds if it is the master, has an active
// unit, holds a voice that is not paused, or has a sounding group anywhere below it; the last rule
// keeps the path to the root open.
void System::Impl::MarkSoundingGroups()
{
    for (ChannelGroup* group : groups)
    {
        ChannelGroup::Impl& g = *group->m_Impl;
        // The master group's zone reverb rings on after its input stops, as a unit of a chain may.
        g.sounding = g.master || std::any_of(g.chain.begin(), g.chain.end(), [](DSP* dsp) { return !dsp->m_Impl->bypass; });
    }
    // A voice still waiting for its start clock marks its group too, since it may start within
    // this block.
    for (const Voice& voice : voices)
        if (voice.active && !voice.paused && voice.group)
            voice.group->m_Impl->sounding = true;
    // A walk up stops at a group already sounding: that one makes its own walk, or was marked by one.
    for (ChannelGroup* group : groups)
        if (group->m_Impl->sounding)
            for (ChannelGroup* parent = group->m_Impl->parent; parent && !parent->m_Impl->sounding; parent = parent->m_Impl->parent)
                parent->m_Impl->sounding = true;
}

// Runs under the lock, and the order matters: mark the groups, clear their mixes, add the voices,
// then run the groups and sum the roots into out.
void System::Impl::MixBlock(std::vector<float>& out)
{
    unsigned int frames = dspBufferLength;
    size_t floats = size_t(frames) * outChannels;
    out.assign(floats, 0.0f);
    // Every sound source has a dry and a wet group of its own, most of them silent at any time.
    MarkSoundingGroups();
    // Sounding groups get a cleared buffer of block size; the swap with an empty vector makes the
    // others give their memory back, which clear alone would not do.
    for (ChannelGroup* group : groups)
    {
        ChannelGroup::Impl& g = *group->m_Impl;
        if (g.sounding)
            g.mix.assign(floats, 0.0f);
        else
            std::vector<float>().swap(g.mix);
    }
    for (size_t i = 0; i < voices.size(); i++)
    {
        Voice& voice = voices[i];
        // A paused voice is not rendered and so keeps its position.
        if (voice.active && !voice.paused && voice.group)
            MixVoice(int(i), voice, frames);
    }
    // Groups hung under no parent are roots of their own beside the master group.
    for (ChannelGroup* group : std::vector<ChannelGroup*>(groups))
    {
        // A group with a parent has already been added by that parent, and adding it again here
        // would double it.
        if ((group->m_Impl->parent && group != master) || !group->m_Impl->sounding)
            continue;
        ProcessGroup(group, frames);
        const std::vector<float>& mix = group->m_Impl->mix;
        for (size_t i = 0; i < floats; i++)
            out[i] += mix[i];
    }
    // Moved on last, so that the voices and callbacks of a block all see the clock of its first
    // frame.
    dspClock += frames;
}

// ---------------------------------------------------------------- channels

namespace
{
// Common path of the Channel methods. The "this" they pass is the packed handle and is never
// dereferenced; f runs under the lock with a voice proved to be current, and its result is
// returned. A finished or reused channel gives kErrInvalidHandle.
template<class F>
int WithVoice(const Channel* channel, F f)
{
    int index = 0;
    uint32_t generation = 0;
    System::Impl* system = SystemOfHandle(channel, &index, &generation);
    if (!system)
        return kErrInvalidHandle;
    Guard guard(system->lock);
    // Checked after the lock is taken, because the mixer may have ended the voice in the meantime.
    Voice* voice = system->VoiceOf(channel);
    if (!voice)
        return kErrInvalidHandle;
    return f(*system, *voice, index);
}
}

int Channel::setPaused(bool paused) { return WithVoice(this, [&](System::Impl&, Voice& v, int) { v.paused = paused; return int(kOK); }); }
int Channel::getPaused(bool* paused)
{
    if (!paused) return kErrInvalidParam;
    return WithVoice(this, [&](System::Impl&, Voice& v, int) { *paused = v.paused; return int(kOK); });
}
// A paused voice counts as playing. For a stale handle the answer is false, together with
// kErrInvalidHandle.
int Channel::isPlaying(bool* playing)
{
    if (!playing) return kErrInvalidParam;
    int result = WithVoice(this, [&](System::Impl&, Voice& v, int) { *playing = true; return int(kOK); });
    if (result != kOK)
        *playing = false;
    return result;
}
// The handle is dead after this, and further calls on it return kErrInvalidHandle.
int Channel::stop() { return WithVoice(this, [&](System::Impl& s, Voice& v, int) { s.EndVoice(v); return int(kOK); }); }
int Channel::setDelay(int type, unsigned int high, unsigned int low)
{
    return WithVoice(this, [&](System::Impl&, Voice& v, int) {
        if (type != kDelayDSPClockStart)
            return int(kErrUnsupported);
        // An absolute time on the clock of getDSPClock, in output frames; high 1 and low 5 mean
        // frame 4294967301.
        v.startClock = (uint64_t(high) << 32) | low;
        v.hasStart = true;
        return int(kOK);
    });
}
int Channel::getDelay(int type, unsigned int* high, unsigned int* low)
{
    if (!high || !low) return kErrInvalidParam;
    return WithVoice(this, [&](System::Impl&, Voice& v, int) {
        *high = unsigned(v.startClock >> 32);
        *low = unsigned(v.startClock & 0xFFFFFFFFu);
        return int(kOK);
    });
}
int Channel::setVolume(float volume)
{
    // Negative values become 0, but there is no upper limit, so values above 1 amplify.
    return WithVoice(this, [&](System::Impl&, Voice& v, int) { v.volume = std::max(0.0f, volume); return int(kOK); });
}
int Channel::getVolume(float* volume)
{
    if (!volume) return kErrInvalidParam;
    return WithVoice(this, [&](System::Impl&, Voice& v, int) { *volume = v.volume; return int(kOK); });
}
// Takes effect from the next block. A negative rate plays a decoded sample backwards, while a
// voice fed by a decoder holds its position.
int Channel::setFrequency(float frequency) { return WithVoice(this, [&](System::Impl&, Voice& v, int) { v.frequency = frequency; return int(kOK); }); }
int Channel::getFrequency(float* frequency)
{
    if (!frequency) return kErrInvalidParam;
    return WithVoice(this, [&](System::Impl&, Voice& v, int) { *frequency = v.frequency; return int(kOK); });
}
int Channel::setPan(float pan) { return WithVoice(this, [&](System::Impl&, Voice& v, int) { v.pan = std::clamp(pan, -1.0f, 1.0f); return int(kOK); }); }
int Channel::setMute(bool mute) { return WithVoice(this, [&](System::Impl&, Voice& v, int) { v.mute = mute; return int(kOK); }); }
int Channel::getMute(bool* mute)
{
    if (!mute) return kErrInvalidParam;
    return WithVoice(this, [&](System::Impl&, Voice& v, int) { *mute = v.mute; return int(kOK); });
}
int Channel::setPriority(int priority)
{
    // Smaller numbers are more important: below 128 a voice is not stolen by FindFreeVoice.
    if (priority < 0 || priority > 256) return kErrInvalidParam;
    return WithVoice(this, [&](System::Impl&, Voice& v, int) { v.priority = priority; return int(kOK); });
}
int Channel::getPriority(int* priority)
{
    if (!priority) return kErrInvalidParam;
    return WithVoice(this, [&](System::Impl&, Voice& v, int) { *priority = v.priority; return int(kOK); });
}
// Converts the position to frames first, then either moves the index of a decoded sample or seeks
// the decoder.
int Channel::setPosition(unsigned int position, unsigned int unit)
{
    return WithVoice(this, [&](System::Impl& s, Voice& v, int) {
        // A unit has no timeline to move along.
        if (!v.sound)
            return int(kErrBadCommand);
        Sound::Impl& sound = *v.sound->m_Impl;
        // At 44100 Hz 500 ms are frame 22050, and 4000 bytes of 16-bit stereo are frame 1000.
        // UINT64_MAX marks an unknown unit; a 32-bit position cannot reach it.
        uint64_t frame = unit == kTimePCM ? position
                         : unit == kTimeMS ? uint64_t(double(position) * sound.frequency / 1000.0)
                         : unit == kTimePCMBytes ? position / uint64_t(std::max(1, sound.channels * std::max(1, FormatBytes(sound.format))))
                                                 : UINT64_MAX;
        if (frame == UINT64_MAX)
            return int(kErrInvalidParam);
        if (sound.kind == Sound::Impl::kSample)
        {
            // At the very end a loop wraps to the start, while a single play finishes with the
            // next block.
            v.position_ = double(std::min<uint64_t>(frame, sound.lengthFrames));
            return int(kOK);
        }
        Decoder* decoder = v.ownDecoder ? v.ownDecoder.get() : sound.stream.get();
        // A stream that has not started needs no seek, so sources that cannot seek start too.
        if (frame == 0 && v.framesPlayed == 0 && v.decodedFrames == 0)
            return int(kOK);
        // Frames decoded before the seek must not be heard after it, and a decoder that had
        // reached its end may be read again.
        v.decodedFrames = 0;
        v.decodedRead = 0.0;
        v.decoderEnded = false;
        return decoder->Seek(frame);
    });
}
int Channel::getPosition(unsigned int* position, unsigned int unit)
{
    if (!position) return kErrInvalidParam;
    return WithVoice(this, [&](System::Impl&, Voice& v, int) {
        // A decoded sample reports its real index; voices fed by a decoder go by the frames they
        // have played.
        uint64_t frames = v.sound && v.sound->m_Impl->kind == Sound::Impl::kSample ? uint64_t(v.position_) : v.framesPlayed;
        float frequency = v.sound ? v.sound->m_Impl->frequency : 44100.0f;
        *position = unit == kTimeMS ? unsigned(double(frames) * 1000.0 / frequency) : unsigned(frames);
        return int(kOK);
    });
}
int Channel::setMode(unsigned int mode)
{
    return WithVoice(this, [&](System::Impl&, Voice& v, int) {
        // Loop and dimension bits are swapped as whole groups. The custom rolloff bit is taken
        // from the sound at the start and does not change here.
        if (mode & kLoopBits)
            v.mode = (v.mode & ~kLoopBits) | (mode & kLoopBits);
        if (mode & kDimensionBits)
            v.mode = (v.mode & ~kDimensionBits) | (mode & kDimensionBits);
        return int(kOK);
    });
}
int Channel::getMode(unsigned int* mode)
{
    if (!mode) return kErrInvalidParam;
    return WithVoice(this, [&](System::Impl&, Voice& v, int) { *mode = v.mode; return int(kOK); });
}
int Channel::setChannelGroup(ChannelGroup* group)
{
    return WithVoice(this, [&](System::Impl& s, Voice& v, int) {
        // Null sends the voice back to the master group, so a voice set here has a group to mix
        // into.
        v.group = group ? group : s.master;
        return int(kOK);
    });
}
int Channel::getChannelGroup(ChannelGroup** group)
{
    if (!group) return kErrInvalidParam;
    return WithVoice(this, [&](System::Impl&, Voice& v, int) { *group = v.group; return int(kOK); });
}
int Channel::setUserData(void* userData) { return WithVoice(this, [&](System::Impl&, Voice& v, int) { v.userData = userData; return int(kOK); }); }
int Channel::getUserData(void** userData)
{
    if (!userData) return kErrInvalidParam;
    return WithVoice(this, [&](System::Impl&, Voice& v, int) { *userData = v.userData; return int(kOK); });
}
int Channel::set3DAttributes(const Vector* position, const Vector* velocity)
{
    return WithVoice(this, [&](System::Impl&, Voice& v, int) {
        // Without the 3D bit MixVoice ignores position and velocity, so the call is refused.
        if (!(v.mode & kMode3D))
            return int(kErrNeeds3D);
        if (position) v.position = *position;
        if (velocity) v.velocity = *velocity;
        return int(kOK);
    });
}
int Channel::get3DAttributes(Vector* position, Vector* velocity)
{
    return WithVoice(this, [&](System::Impl&, Voice& v, int) {
        if (position) *position = v.position;
        if (velocity) *velocity = v.velocity;
        return int(kOK);
    });
}
int Channel::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    // Equal distances are allowed and switch the falloff off, since the distance is capped at the
    // maximum.
    if (minDistance < 0.0f || maxDistance < minDistance) return kErrInvalidParam;
    return WithVoice(this, [&](System::Impl&, Voice& v, int) {
        v.minDistance = minDistance;
        v.maxDistance = maxDistance;
        return int(kOK);
    });
}
int Channel::get3DMinMaxDistance(float* minDistance, float* maxDistance)
{
    return WithVoice(this, [&](System::Impl&, Voice& v, int) {
        if (minDistance) *minDistance = v.minDistance;
        if (maxDistance) *maxDistance = v.maxDistance;
        return int(kOK);
    });
}
int Channel::set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    // The angles are full openings in degrees. An outside angle of 360 or more turns the cone off.
    if (insideAngle < 0 || outsideAngle < insideAngle || outsideVolume < 0 || outsideVolume > 1) return kErrInvalidParam;
    return WithVoice(this, [&](System::Impl&, Voice& v, int) {
        v.coneInside = insideAngle;
        v.coneOutside = outsideAngle;
        v.coneOutsideVolume = outsideVolume;
        return int(kOK);
    });
}
int Channel::set3DConeOrientation(Vector* orientation)
{
    if (!orientation) return kErrInvalidParam;
    // Any length will do, as MixVoice divides by it; a zero vector turns the cone off.
    return WithVoice(this, [&](System::Impl&, Voice& v, int) { v.coneOrientation = *orientation; return int(kOK); });
}
int Channel::set3DSpread(float angle)
{
    if (angle < 0 || angle > 360) return kErrInvalidParam;
    return WithVoice(this, [&](System::Impl&, Voice& v, int) { v.spread = angle; return int(kOK); });
}
int Channel::get3DSpread(float* angle)
{
    if (!angle) return kErrInvalidParam;
    return WithVoice(this, [&](System::Impl&, Voice& v, int) { *angle = v.spread; return int(kOK); });
}
int Channel::set3DPanLevel(float level)
{
    // 0 keeps the plain 2D pan and gain, 1 takes them fully from the position.
    if (level < 0 || level > 1) return kErrInvalidParam;
    return WithVoice(this, [&](System::Impl&, Voice& v, int) { v.panLevel = level; return int(kOK); });
}
int Channel::get3DPanLevel(float* level)
{
    if (!level) return kErrInvalidParam;
    return WithVoice(this, [&](System::Impl&, Voice& v, int) { *level = v.panLevel; return int(kOK); });
}
int Channel::set3DDopplerLevel(float level)
{
    // Multiplies the global doppler scale; 0 turns the effect off for this voice.
    if (level < 0 || level > 5) return kErrInvalidParam;
    return WithVoice(this, [&](System::Impl&, Voice& v, int) { v.dopplerLevel = level; return int(kOK); });
}
int Channel::get3DDopplerLevel(float* level)
{
    if (!level) return kErrInvalidParam;
    return WithVoice(this, [&](System::Impl&, Voice& v, int) { *level = v.dopplerLevel; return int(kOK); });
}
int Channel::getIndex(int* index)
{
    if (!index) return kErrInvalidParam;
    // The number can be given to playSound to reuse the same voice.
    return WithVoice(this, [&](System::Impl&, Voice&, int i) { *index = i; return int(kOK); });
}

// ---------------------------------------------------------------- groups

int ChannelGroup::setVolume(float volume)
{
    Guard guard(m_Impl->system->lock);
    // Applies to the finished mix of the group, after its units.
    m_Impl->volume = std::max(0.0f, volume);
    return kOK;
}

int ChannelGroup::getVolume(float* volume)
{
    Guard guard(m_Impl->system->lock);
    if (!volume)
        return kErrInvalidParam;
    *volume = m_Impl->volume;
    return kOK;
}

int ChannelGroup::addGroup(ChannelGroup* group)
{
    Guard guard(m_Impl->system->lock);
    // The master group stays at the top and cannot become a child.
    if (!group || group == this || group->m_Impl->master)
        return kErrInvalidParam;
    // A group cannot hang below itself.
    for (ChannelGroup* p = this; p; p = p->m_Impl->parent)
        if (p == group)
            return kErrInvalidParam;
    // A group has one parent at most; left in its old list, it would be mixed twice.
    if (ChannelGroup* old = group->m_Impl->parent)
    {
        std::vector<ChannelGroup*>& siblings = old->m_Impl->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), group), siblings.end());
    }
    group->m_Impl->parent = this;
    m_Impl->children.push_back(group);
    return kOK;
}

int ChannelGroup::getParentGroup(ChannelGroup** group)
{
    Guard guard(m_Impl->system->lock);
    if (!group)
        return kErrInvalidParam;
    *group = m_Impl->parent;
    return kOK;
}

int ChannelGroup::addDSP(DSP* dsp, void** connection)
{
    Guard guard(m_Impl->system->lock);
    if (!dsp)
        return kErrInvalidParam;
    // A unit keeps one buffer and one engine state, so it may sit in one chain only and must be
    // removed before it moves.
    if (dsp->m_Impl->group)
        return kErrDSPConnection;
    // Goes to the end of the chain and so works on the output of the units before it.
    m_Impl->chain.push_back(dsp);
    dsp->m_Impl->group = this;
    if (connection)
        *connection = nullptr;
    return kOK;
}

int ChannelGroup::getNumDSPs(int* count)
{
    Guard guard(m_Impl->system->lock);
    if (!count)
        return kErrInvalidParam;
    *count = int(m_Impl->chain.size());
    return kOK;
}

int ChannelGroup::getDSP(int index, DSP** dsp)
{
    Guard guard(m_Impl->system->lock);
    if (!dsp || index < 0 || index >= int(m_Impl->chain.size()))
        return kErrInvalidParam;
    *dsp = m_Impl->chain[size_t(index)];
    return kOK;
}

int ChannelGroup::getName(char* name, int length)
{
    Guard guard(m_Impl->system->lock);
    if (!name || length <= 0)
        return kErrInvalidParam;
    // A name that does not fit is cut and still ended with a zero: "master" into 4 bytes gives
    // "mas".
    std::snprintf(name, size_t(length), "%s", m_Impl->name.c_str());
    return kOK;
}

int ChannelGroup::release()
{
    System::Impl* system = m_Impl->system;
    Guard guard(system->lock);
    // Released voices and child groups fall back to the master group, so only close may free it.
    if (m_Impl->master)
        return kErrInvalidParam;
    system->ReleaseGroup(this);
    return kOK;
}

// ---------------------------------------------------------------- units

int DSP::setBypass(bool bypass)
{
    Guard guard(m_Impl->system->lock);
    // A bypassed unit is skipped in its chain and no longer keeps an otherwise silent group
    // sounding.
    m_Impl->bypass = bypass;
    return kOK;
}

int DSP::getBypass(bool* bypass)
{
    Guard guard(m_Impl->system->lock);
    if (!bypass)
        return kErrInvalidParam;
    *bypass = m_Impl->bypass;
    return kOK;
}

int DSP::setParameter(int index, float value)
{
    Guard guard(m_Impl->system->lock);
    // Only reverb units own an engine, so this check also keeps the call below from reaching a
    // null one.
    if (m_Impl->type != kDSPTypeSFXReverb || index < 0 || index >= kReverbParameterCount)
        return kErrInvalidParam;
    m_Impl->parameters[index] = value;
    // All settings are derived again, because some of them, such as the wet gain, combine two
    // parameters.
    m_Impl->reverb->SetSettings(SettingsFromParameters(m_Impl->parameters));
    return kOK;
}

int DSP::getParameter(int index, float* value)
{
    Guard guard(m_Impl->system->lock);
    if (!value || m_Impl->type != kDSPTypeSFXReverb || index < 0 || index >= kReverbParameterCount)
        return kErrInvalidParam;
    *value = m_Impl->parameters[index];
    return kOK;
}

int DSP::remove()
{
    Guard guard(m_Impl->system->lock);
    // The unit stays alive and may be added to another group; one that is in no chain is left as
    // it is.
    m_Impl->system->DetachDSP(this);
    return kOK;
}

int DSP::getUserData(void** userData)
{
    Guard guard(m_Impl->system->lock);
    if (!userData)
        return kErrInvalidParam;
    *userData = m_Impl->userData;
    return kOK;
}

int DSP::setUserData(void* userData)
{
    Guard guard(m_Impl->system->lock);
    m_Impl->userData = userData;
    return kOK;
}

int DSP::getType(int* type)
{
    Guard guard(m_Impl->system->lock);
    if (!type)
        return kErrInvalidParam;
    *type = m_Impl->type;
    return kOK;
}

int DSP::release()
{
    // Read before the unit is destroyed, as the guard needs the system's mutex afterwards.
    System::Impl* system = m_Impl->system;
    // Waits for the block in which the mixer may be running this unit.
    Guard guard(system->lock);
    system->DestroyDSP(this);
    return kOK;
}

// ---------------------------------------------------------------- reverbs

int Reverb::setActive(bool active)
{
    Guard guard(m_Impl->system->lock);
    // The mixer sees the change with its next block, when it picks the strongest active reverb.
    m_Impl->active = active;
    return kOK;
}

int Reverb::getActive(bool* active)
{
    Guard guard(m_Impl->system->lock);
    if (!active)
        return kErrInvalidParam;
    *active = m_Impl->active;
    return kOK;
}

int Reverb::setProperties(const ReverbProperties* properties)
{
    Guard guard(m_Impl->system->lock);
    if (!properties)
        return kErrInvalidParam;
    // Kept as a copy; the mixer turns it into engine settings while this reverb is the strongest.
    m_Impl->properties = *properties;
    return kOK;
}

int Reverb::getProperties(ReverbProperties* properties)
{
    Guard guard(m_Impl->system->lock);
    if (!properties)
        return kErrInvalidParam;
    *properties = m_Impl->properties;
    return kOK;
}

int Reverb::set3DAttributes(const Vector* position, float minDistance, float maxDistance)
{
    Guard guard(m_Impl->system->lock);
    // Equal distances are allowed and give a hard edge: full reverb up to the distance, none
    // beyond it.
    if (minDistance < 0 || maxDistance < minDistance)
        return kErrInvalidParam;
    if (position)
        m_Impl->position = *position;
    m_Impl->minDistance = minDistance;
    m_Impl->maxDistance = maxDistance;
    return kOK;
}

int Reverb::get3DAttributes(Vector* position, float* minDistance, float* maxDistance)
{
    Guard guard(m_Impl->system->lock);
    if (position) *position = m_Impl->position;
    if (minDistance) *minDistance = m_Impl->minDistance;
    if (maxDistance) *maxDistance = m_Impl->maxDistance;
    return kOK;
}

int Reverb::release()
{
    System::Impl* system = m_Impl->system;
    Guard guard(system->lock);
    // Taken off the list under the lock, so that no later block can find the freed reverb.
    system->reverbs.erase(std::remove(system->reverbs.begin(), system->reverbs.end(), this), system->reverbs.end());
    delete m_Impl;
    delete this;
    return kOK;
}

// ---------------------------------------------------------------- results

const char* ResultString(int result)
{
    // The strings are literals: they stay valid for the whole run and must not be freed. An
    // unlisted code gets a text too, so the result is never null.
    switch (result)
    {
    case kOK: return "No errors.";
    case kErrAlreadyLocked: return "The sample is already locked.";
    case kErrBadCommand: return "The object cannot do what was asked of it.";
    case kErrChannelAlloc: return "No free channel could be found to play on.";
    case kErrDSPConnection: return "The unit is already connected; remove it first.";
    case kErrFileBad: return "The file is damaged or unreadable.";
    case kErrFileCouldNotSeek: return "The file cannot be repositioned.";
    case kErrFileNotFound: return "The file was not found.";
    case kErrFileEOF: return "The end of the file was reached while reading.";
    case kErrFormat: return "The data is of a format the kit does not support.";
    case kErrInitialization: return "The system has not been started.";
    case kErrInitialized: return "The system is already started; this must be set before.";
    case kErrInvalidHandle: return "The handle is no longer valid (the channel has ended or was reused).";
    case kErrInvalidParam: return "A parameter is out of range or missing.";
    case kErrMemory: return "Not enough memory or resources.";
    case kErrNeeds3D: return "The channel is not in 3D mode.";
    case kErrNotReady: return "The data is not there yet; try again later.";
    case kErrOutputCreateBuffer: return "The output could not create its buffers.";
    case kErrOutputInit: return "The output device could not be opened.";
    case kErrUnsupported: return "The kit does not support this operation.";
    default: return "Unknown error.";
    }
}
}
