#pragma once
// A script's "OnAudioFilterRead" as a kit unit, and the two pinned managed
// float arrays lent to script filters and script clips' PCM readers.

#include <atomic>
#include <cstddef>
#include <mutex>

#include "External/AudioKit/AudioKit.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"

class AudioSource;

class AudioCustomFilter : public ScriptAudioFilter
{
public:
    explicit AudioCustomFilter(MonoBehaviour& behaviour);
    ~AudioCustomFilter() override;

    void SetBypass(bool bypass) override;
    void SetBehaviourEnabled(bool enabled) override { m_BehaviourEnabled = enabled; }

    AudioKit::DSP* GetDSP() const { return m_DSP; }
    AudioKit::DSP* GetOrCreateDSP();
    void Cleanup();

    MonoBehaviour& GetBehaviour() const { return m_Behaviour; }
    MonoDomain* GetDomain() const { return m_Domain; }
    bool IsBehaviourEnabled() const { return m_BehaviourEnabled; }
    AudioSource* GetPlayingSource() const { return m_PlayingSource; }
    void SetPlayingSource(AudioSource* source) { m_PlayingSource = source; }

private:
    void CreateDSP();

    MonoDomain* m_Domain;
    AudioKit::DSP* m_DSP;
    MonoBehaviour& m_Behaviour;
    AudioSource* m_PlayingSource;
    // The behaviour's enabled flag as the mixer thread may read it.
    std::atomic<bool> m_BehaviourEnabled;
};

int AudioCustomFilterRead(AudioKit::DSPState* state, float* in, float* out, unsigned int length, int inChannels,
                          int outChannels);

// Installs the factory through which script components make their filters.
void RegisterScriptAudioFilters();

class ScriptSampleArrays
{
public:
    ScriptSampleArrays(int pcmCapacity, int filterCapacity);
    ~ScriptSampleArrays();

    // The array with its length field set to count (never beyond the capacity).
    MonoArray* GetPCMReaderArray(int count);
    MonoArray* GetFilterArray(int count);
    size_t GetPCMReaderCapacity() const { return m_PCMCapacity; }
    size_t GetFilterCapacity() const { return m_FilterCapacity; }
    // Script clips may read on several threads: one reader at a time uses the array.
    std::mutex& GetPCMReaderMutex() { return m_PCMMutex; }

private:
    static MonoArray* SetLength(MonoArray* array, size_t capacity, int count);

    MonoArray* m_PCMArray;
    uint32_t m_PCMHandle;
    size_t m_PCMCapacity;
    MonoArray* m_FilterArray;
    uint32_t m_FilterHandle;
    size_t m_FilterCapacity;
    std::mutex m_PCMMutex;
};
