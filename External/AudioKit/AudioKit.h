#pragma once
// The audio kit: a float software mixer with channels, channel groups, DSP
// chains, a 64-bit DSP clock, 3D positioning with a roll-off callback,
// reverbs, decoding through libsndfile and libxmp, and three outputs (no
// sound, a WAV-file writer, OpenAL). Every call answers a result code.
//
// Threads: the mixer runs on its own thread. Everything the mixer reads is
// guarded by one recursive DSP lock, which every call takes; the mixer holds
// it for a whole block, so the roll-off, DSP read and stream callbacks run
// under it, and a call that releases an object returns only after the block
// that used it.

#include <cstdint>

namespace AudioKit
{
enum Result
{
    kOK = 0,
    kErrAlreadyLocked = 1,
    kErrBadCommand = 2,
    kErrChannelAlloc = 5,
    kErrDSPConnection = 10,
    kErrFileBad = 14,
    kErrFileCouldNotSeek = 20,
    kErrFileNotFound = 21,
    kErrFileEOF = 22,
    kErrFormat = 25,
    kErrInitialization = 29,
    kErrInitialized = 30,
    kErrInvalidHandle = 36,
    kErrInvalidParam = 37,
    kErrMemory = 43,
    kErrNeeds3D = 47,
    kErrNotReady = 54,
    kErrOutputInit = 60,
    kErrOutputCreateBuffer = 57,
    kErrUnsupported = 79,
};

// The result's text; "Unknown error." for a code the kit does not know.
const char* ResultString(int result);

// Output types.
enum OutputType
{
    kOutputAutoDetect = 0,
    kOutputUnknown = 1,
    kOutputNoSound = 2,
    kOutputWavWriter = 3,
    // Mixed on the mixer thread only when System::update asks: one DSP block per update.
    kOutputNoSoundNRT = 4,
    kOutputWavWriterNRT = 5,
    kOutputOpenAL = 6,
};

enum SpeakerMode
{
    kSpeakerRaw = 0,
    kSpeakerMono = 1,
    kSpeakerStereo = 2,
    kSpeakerQuad = 3,
    kSpeakerSurround = 4,
    kSpeaker5Point1 = 5,
    kSpeaker7Point1 = 6,
    kSpeakerPrologic = 7,
};
// Output channels of a speaker mode (raw and prologic mix to stereo).
int SpeakerModeChannels(int mode);

// Mode bits of sounds and channels.
enum Mode : uint32_t
{
    kModeDefault = 0x0,
    kModeLoopOff = 0x1,
    kModeLoopNormal = 0x2,
    kModeLoopBidi = 0x4,
    kMode2D = 0x8,
    kMode3D = 0x10,
    kModeHardware = 0x20,
    kModeSoftware = 0x40,
    kModeCreateStream = 0x80,
    kModeCreateSample = 0x100,
    kModeCreateCompressedSample = 0x200,
    kModeOpenUser = 0x400,
    kModeOpenMemory = 0x800,
    kModeOpenRaw = 0x1000,
    kModeOpenOnly = 0x2000,
    kModeAccurateTime = 0x4000,
    kModeMPEGSearch = 0x8000,
    kModeNonBlocking = 0x10000,
    kModeUnique = 0x20000,
    kModeIgnoreTags = 0x2000000,
    kModeCustomRolloff = 0x4000000,
};

enum SoundType
{
    kTypeUnknown = 0,
    kTypeAIFF = 2,
    kTypeFLAC = 6,
    kTypeGCADPCM = 9,
    kTypeIT = 10,
    kTypeMOD = 12,
    kTypeMPEG = 13,
    kTypeOggVorbis = 14,
    kTypeRaw = 16,
    kTypeS3M = 17,
    kTypeUser = 19,
    kTypeWAV = 20,
    kTypeXM = 21,
    kTypeXMA = 22,
    kTypeAudioQueue = 24,
};

enum SoundFormat
{
    kFormatNone = 0,
    kFormatPCM8 = 1,
    kFormatPCM16 = 2,
    kFormatPCM24 = 3,
    kFormatPCM32 = 4,
    kFormatPCMFloat = 5,
    // Kept encoded and decoded while it plays.
    kFormatCompressed = 10,
};
// Bytes per sample of a PCM format; 0 for others.
int FormatBytes(int format);

enum TimeUnit
{
    kTimeMS = 1,
    kTimePCM = 2,
    kTimePCMBytes = 4,
    kTimeRawBytes = 8,
};

enum DelayType
{
    kDelayEndMS = 0,
    kDelayDSPClockStart = 1,
    kDelayDSPClockEnd = 2,
};

enum DSPType
{
    kDSPTypeUnknown = 0,
    kDSPTypeMixer = 1,
    kDSPTypeSFXReverb = 17,
};

// Parameters of the SFX reverb unit, in index order.
enum SFXReverbParameter
{
    kReverbDryLevel = 0,
    kReverbRoom,
    kReverbRoomHF,
    kReverbDecayTime,
    kReverbDecayHFRatio,
    kReverbReflectionsLevel,
    kReverbReflectionsDelay,
    kReverbLevel,
    kReverbDelay,
    kReverbDiffusion,
    kReverbDensity,
    kReverbHFReference,
    kReverbRoomLF,
    kReverbLFReference,
    kReverbParameterCount,
};

enum SystemCallbackType
{
    kSystemCallbackDeviceListChanged = 0,
    // The output stopped taking blocks (a WAV file on a full disk): once, from System::update
    // or System::close; data1 is the output's file name, data2 the system's reason (C strings).
    kSystemCallbackOutputFailed = 1,
};

// Driver capability bits.
enum Caps
{
    kCapsNone = 0,
    kCapsOutputMultichannel = 0x2,
    kCapsOutputFormatPCMFloat = 0x80,
};

struct Vector
{
    float x, y, z;
};

class System;
class Sound;
class ChannelGroup;
class DSP;
class Reverb;
class Channel;

typedef int (*SystemCallback)(System* system, int type, void* data1, void* data2);
typedef float (*RolloffCallback)(Channel* channel, float distance);
typedef int (*PCMReadCallback)(Sound* sound, void* data, unsigned int lengthBytes);
typedef int (*PCMSetPositionCallback)(Sound* sound, int subSound, unsigned int position, int unit);
typedef int (*FileOpenCallback)(const char* name, int unicode, unsigned int* fileSize, void** handle, void** userData);
typedef int (*FileCloseCallback)(void* handle, void* userData);
typedef int (*FileReadCallback)(void* handle, void* buffer, unsigned int size, unsigned int* bytesRead, void* userData);
typedef int (*FileSeekCallback)(void* handle, unsigned int position, void* userData);

// The creation record of System::createSound; fields left 0 are unused.
struct CreateSoundInfo
{
    int recordSize;
    unsigned int length;
    unsigned int fileOffset;
    int channelCount;
    int defaultFrequency;
    int format;
    unsigned int decodeBufferSize;
    int initialSubsound;
    int subsoundCount;
    int* inclusionList;
    int inclusionListCount;
    PCMReadCallback pcmReadCallback;
    PCMSetPositionCallback pcmSetPositionCallback;
    void* nonBlockCallback;
    const char* dlsName;
    const char* encryptionKey;
    int maxPolyphony;
    void* userData;
    int suggestedSoundType;
    FileOpenCallback userOpen;
    FileCloseCallback userClose;
    FileReadCallback userRead;
    FileSeekCallback userSeek;
    int speakerMap;
    ChannelGroup* initialChannelGroup;
    int audioQueuePolicy;
};

// Per-block state of a DSP unit handed to its read callback.
struct DSPState
{
    DSP* instance;
    void* pluginData;
};
typedef int (*DSPReadCallback)(DSPState* state, float* in, float* out, unsigned int length, int inChannels,
                               int outChannels);

struct DSPDescription
{
    char name[32];
    unsigned int version;
    int channels;
    void* create;
    void* release;
    void* reset;
    DSPReadCallback read;
    void* setPosition;
    int parameterCount;
    void* parameterDescriptions;
    void* setParameter;
    void* getParameter;
    void* config;
    int configWidth;
    int configHeight;
    void* userData;
};

// The reverb property record: 20 four-byte fields.
struct ReverbProperties
{
    int instance;
    int environment;
    float environmentDiffusion;
    int room;
    int roomHF;
    int roomLF;
    float decayTime;
    float decayHFRatio;
    float decayLFRatio;
    int reflections;
    float reflectionsDelay;
    int reverb;
    float reverbDelay;
    float modulationTime;
    float modulationDepth;
    float hfReference;
    float lfReference;
    float diffusion;
    float density;
    unsigned int flags;
};

// Creates a system object; nothing plays until System::init.
int System_Create(System** system);

class System
{
public:
    int setOutput(int output);
    int getOutput(int* output);
    // The file the WAV writers write (before init).
    int setOutputFile(const char* path);
    int setSoftwareFormat(int sampleRate);
    int getNumDrivers(int* count);
    int getDriver(int* driver);
    int setDriver(int driver);
    int getDriverInfo(int driver, char* name, int nameLength);
    int getDriverCaps(int driver, unsigned int* caps, int* minFrequency, int* maxFrequency, int* speakerMode);
    int setSpeakerMode(int mode);
    int getSpeakerMode(int* mode);
    int setDSPBufferSize(unsigned int length, int count);
    int getDSPBufferSize(unsigned int* length, int* count);
    int init(int maxChannels, unsigned int flags, void* extraDriverData);
    int setStreamBufferSize(unsigned int size, unsigned int unit);
    int getStreamBufferSize(unsigned int* size, unsigned int* unit);
    int setCallback(SystemCallback callback);
    int set3DRolloffCallback(RolloffCallback callback);
    int set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    int get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale);
    int set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity, const Vector* forward,
                                const Vector* up);
    int get3DListenerAttributes(int listener, Vector* position, Vector* velocity, Vector* forward, Vector* up);
    int getSoftwareFormat(int* sampleRate, int* format, int* outputChannels, int* maxInputChannels, int* resampler,
                          int* bits);
    int update();
    int lockDSP();
    int unlockDSP();
    int getDSPClock(unsigned int* high, unsigned int* low);
    int getChannelsPlaying(int* count);
    int close();
    int release();

    int createSound(const char* nameOrData, unsigned int mode, CreateSoundInfo* info, Sound** sound);
    int createStream(const char* nameOrData, unsigned int mode, CreateSoundInfo* info, Sound** sound);
    int getMasterChannelGroup(ChannelGroup** group);
    int createChannelGroup(const char* name, ChannelGroup** group);
    int createDSP(const DSPDescription* description, DSP** dsp);
    int createDSPByType(int type, DSP** dsp);
    int createReverb(Reverb** reverb);
    // channelIndex -1: any free channel.
    int playSound(int channelIndex, Sound* sound, bool paused, Channel** channel);
    int playDSP(int channelIndex, DSP* dsp, bool paused, Channel** channel);

    struct Impl;
    Impl* impl() const { return m_Impl; }

private:
    friend int System_Create(System**);
    System();
    ~System();
    Impl* m_Impl;
};

class Sound
{
public:
    int lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2, unsigned int* len1,
             unsigned int* len2);
    int unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2);
    int getLength(unsigned int* length, unsigned int unit);
    int getFormat(int* type, int* format, int* channels, int* bits);
    int getDefaults(float* frequency, float* volume, float* pan, int* priority);
    int getMode(unsigned int* mode);
    int setMode(unsigned int mode);
    int getUserData(void** userData);
    int setUserData(void* userData);
    int getMemoryInfo(unsigned int memoryBits, unsigned int eventBits, unsigned int* memoryUsed, void* details);
    int release();

    struct Impl;
    // Kit-internal: made and destroyed by the system only.
    Sound() = default;
    ~Sound() = default;
    Impl* m_Impl = nullptr;
};

// A channel handle: a voice of the system and its generation. A handle whose
// voice has ended or been reused answers kErrInvalidHandle.
class Channel
{
public:
    int setPaused(bool paused);
    int getPaused(bool* paused);
    int isPlaying(bool* playing);
    int stop();
    int setDelay(int type, unsigned int high, unsigned int low);
    int getDelay(int type, unsigned int* high, unsigned int* low);
    int setVolume(float volume);
    int getVolume(float* volume);
    int setFrequency(float frequency);
    int getFrequency(float* frequency);
    int setPan(float pan);
    int setMute(bool mute);
    int getMute(bool* mute);
    int setPriority(int priority);
    int getPriority(int* priority);
    int setPosition(unsigned int position, unsigned int unit);
    int getPosition(unsigned int* position, unsigned int unit);
    int setMode(unsigned int mode);
    int getMode(unsigned int* mode);
    int setChannelGroup(ChannelGroup* group);
    int getChannelGroup(ChannelGroup** group);
    int setUserData(void* userData);
    int getUserData(void** userData);
    int set3DAttributes(const Vector* position, const Vector* velocity);
    int get3DAttributes(Vector* position, Vector* velocity);
    int set3DMinMaxDistance(float minDistance, float maxDistance);
    int get3DMinMaxDistance(float* minDistance, float* maxDistance);
    int set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
    int set3DConeOrientation(Vector* orientation);
    int set3DSpread(float angle);
    int get3DSpread(float* angle);
    int set3DPanLevel(float level);
    int get3DPanLevel(float* level);
    int set3DDopplerLevel(float level);
    int get3DDopplerLevel(float* level);
    int getIndex(int* index);

    struct Impl;

private:
    friend struct System::Impl;
    Channel() = default;
};

class ChannelGroup
{
public:
    int setVolume(float volume);
    int getVolume(float* volume);
    int addGroup(ChannelGroup* group);
    int getParentGroup(ChannelGroup** group);
    // Puts the unit at the head of the group's chain (it runs last on the group's mix).
    int addDSP(DSP* dsp, void** connection);
    int getNumDSPs(int* count);
    int getDSP(int index, DSP** dsp);
    int getName(char* name, int length);
    int release();

    struct Impl;
    // Kit-internal: made and destroyed by the system only.
    ChannelGroup() = default;
    ~ChannelGroup() = default;
    Impl* m_Impl = nullptr;
};

class DSP
{
public:
    int setBypass(bool bypass);
    int getBypass(bool* bypass);
    int setParameter(int index, float value);
    int getParameter(int index, float* value);
    // Takes the unit out of the chain it is connected to.
    int remove();
    int getUserData(void** userData);
    int setUserData(void* userData);
    int getType(int* type);
    int release();

    struct Impl;
    // Kit-internal: made and destroyed by the system only.
    DSP() = default;
    ~DSP() = default;
    Impl* m_Impl = nullptr;
};

class Reverb
{
public:
    int setActive(bool active);
    int getActive(bool* active);
    int setProperties(const ReverbProperties* properties);
    int getProperties(ReverbProperties* properties);
    int set3DAttributes(const Vector* position, float minDistance, float maxDistance);
    int get3DAttributes(Vector* position, float* minDistance, float* maxDistance);
    int release();

    struct Impl;
    // Kit-internal: made and destroyed by the system only.
    Reverb() = default;
    ~Reverb() = default;
    Impl* m_Impl = nullptr;
};
}
