#pragma once
// The audio asset: encoded sound data (in the asset, in the streamed resource
// file, from a download or from a script) turned into kit sounds on demand.

#include <string>
#include <utility>
#include <vector>

#include "External/AudioKit/AudioKit.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Utilities/dynamic_array.h"

class AudioDownload;

class AudioClip : public NamedObject
{
    REGISTER_DERIVED_CLASS(AudioClip, NamedObject)
    DECLARE_OBJECT_SERIALIZE(AudioClip)
public:
    AudioClip(MemLabelId label, ObjectCreationMode mode);
    ~AudioClip() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    void AwakeFromLoad(int awakeMode) override;
    // Right after the read on the loading thread: the sound is created there.
    void FinishLoadingThreadRead() override;
    int GetRuntimeMemorySize() const override;

    bool LoadSound();
    // result: the kit's answer when it was asked for a sound of the clip's data.
    AudioKit::Sound* CreateSound(int* result = nullptr);
    AudioKit::Channel* CreateChannel();
    void ReleaseSounds();
    bool IsReadyToPlay();
    unsigned int GetSampleCount() const;
    float GetLengthSeconds() const;
    int GetFrequency() const { return m_Frequency; }
    int GetChannelCount() const { return m_Channels; }
    int GetBitsPerSample() const { return m_BitsPerSample; }
    unsigned int GetCreateMode() const;
    AudioKit::CreateSoundInfo FillCreateSoundInfo() const;
    bool IsStream() const { return (GetCreateMode() & AudioKit::kModeCreateStream) != 0 || m_IsDownload; }
    void ReloadForReinitialize();

    // Script clips and sample access.
    bool InitScriptClip(const std::string& name, int sampleCount, int channels, int frequency, bool threeD, bool stream);
    void GetData(float* data, int frames, int offsetFrames);
    void SetData(const float* data, int frames, int offsetFrames);
    MonoDomain* GetDomain() const { return m_Domain; }
    MonoMethod* GetReaderMethod() const { return m_ReaderMethod; }
    MonoMethod* GetSetPositionMethod() const { return m_SetPositionMethod; }

    // Download clips (the download is reached through its interface).
    bool InitFromWebStream(AudioDownload* download, bool streamed, int type);
    AudioDownload* GetDownload() const { return m_Download; }
    void ForgetDownload();

    void SetAudioData(const uint8_t* data, size_t size) { m_AudioData.assign(data, data + size); }
    const dynamic_array<uint8_t>& GetAudioData() const { return m_AudioData; }
    AudioKit::Sound* GetSound() const { return m_Sound; }
    size_t GetStreamInstanceCount() const { return m_StreamInstances.size(); }

    int m_Type;
    int m_Format;
    bool m_3D;
    bool m_UseHardware;
    int m_Stream;

    bool IsStreamedDownload() const { return m_IsDownload && m_DownloadStreamed; }

private:
    struct LockedSample;
    AudioKit::Channel* PlayStreamInstance();
    // The stream refusal, the length limit and the sample lock that both copies share.
    bool LockForCopy(bool writing, int& frames, int offsetFrames, LockedSample& locked);

    int m_Frequency;
    int m_Channels;
    int m_BitsPerSample;
    dynamic_array<uint8_t> m_AudioData;
    int m_StreamedOffset;
    int m_StreamedSize;
    std::string m_StreamedPath;
    bool m_IsScriptClip;
    int m_ScriptSampleCount;
    bool m_ScriptStream;
    AudioDownload* m_Download;
    bool m_IsDownload;
    bool m_DownloadStreamed;
    int m_ReadyState;
    AudioKit::Sound* m_Sound;
    MonoDomain* m_Domain;
    MonoMethod* m_ReaderMethod;
    MonoMethod* m_SetPositionMethod;
    std::vector<std::pair<AudioKit::Sound*, AudioKit::Channel*>> m_StreamInstances;
};

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_Format, "m_Format", kNotEditableMask);
    transfer.Transfer(m_Type, "m_Type", kNotEditableMask);
    transfer.Transfer(m_3D, "m_3D", kNotEditableMask);
    transfer.Transfer(m_UseHardware, "m_UseHardware", kNotEditableMask);
    transfer.Align();
    transfer.Transfer(m_Stream, "m_Stream", kNotEditableMask);
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        // Streamed clips leave their bytes in the streamed resource file when the file has one.
        if (m_Stream == 2)
            transfer.SetActiveResourceImage(kStreamedResourceImage);
        transfer.Transfer(m_AudioData, "m_AudioData");
        uint32_t offset = 0, size = 0;
        std::string path;
        m_StreamedPath.clear();
        if (m_Stream == 2 && transfer.GetResourceImageReference(offset, size, path))
        {
            m_StreamedOffset = int(offset);
            m_StreamedSize = int(size);
            m_StreamedPath = path;
        }
    }
    else
        transfer.Transfer(m_AudioData, "m_AudioData");
    transfer.Align();
}
