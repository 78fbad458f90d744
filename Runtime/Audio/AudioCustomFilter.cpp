/*
 * Runs a script's audio filter method inside the kit's mixer. A registered factory makes one
 * filter per script behaviour; the filter owns a kit unit whose read callback finds its way back
 * to the filter through the unit's user data. For each mix block the callback copies samples into
 * a pinned managed array, invokes the script on it and copies the edited samples out. That array
 * belongs to the audio manager's sample arrays, whose length field is rewritten for each loan so
 * that no allocation is needed per block.
 */
#include "Runtime/Audio/AudioCustomFilter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/MonoThreadAttach.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kFilterSource = "Runtime/Audio/AudioCustomFilter";
// Arrays of at least this many floats live in the collector's large-object space, which keeps
// their size apart from the length field that the lending rewrites.
const size_t kMinimumArrayFloats = 2048;

ScriptAudioFilter* CreateScriptAudioFilter(MonoBehaviour& behaviour)
{
    return new AudioCustomFilter(behaviour);
}
}

void RegisterScriptAudioFilters()
{
    MonoBehaviour::SetAudioFilterFactory(CreateScriptAudioFilter);
}

// Keeps a reference to the behaviour, which must therefore outlive the filter. The enabled flag is
// sampled once here; later changes arrive through SetBehaviourEnabled.
AudioCustomFilter::AudioCustomFilter(MonoBehaviour& behaviour)
    : m_Domain(nullptr), m_DSP(nullptr), m_Behaviour(behaviour), m_PlayingSource(nullptr),
      m_BehaviourEnabled(behaviour.GetEnabled())
{
    CreateDSP();
}

AudioCustomFilter::~AudioCustomFilter()
{
    Cleanup();
}

void AudioCustomFilter::CreateDSP()
{
    if (!m_DSP)
    {
        AudioManager* manager = GetAudioManagerPtr();
        if (manager && manager->GetSystem())
        {
            AudioKit::DSPDescription description = {};
            description.read = AudioCustomFilterRead;
            description.userData = this;
            int result = manager->GetSystem()->createDSP(&description, &m_DSP);
            if (result != AudioKit::kOK)
                WriteLogEntry(AudioKit::ResultString(result), 0, kFilterSource, 0, kError, 0, 0);
        }
        // A new script filter stays bypassed until its behaviour joins its managers.
        if (m_DSP)
            m_DSP->setBypass(true);
    }
    // Taken even when no unit could be made; the read callback attaches mixer threads to this
    // domain.
    m_Domain = mono_domain_get();
}

// Retries creation after a failure or a Cleanup, so the result is null only while the audio system
// can't supply a unit.
AudioKit::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (!m_DSP)
        CreateDSP();
    return m_DSP;
}

// Without a unit the request is dropped, not remembered: a unit made later starts bypassed.
void AudioCustomFilter::SetBypass(bool bypass)
{
    if (m_DSP)
        m_DSP->setBypass(bypass);
}

void AudioCustomFilter::Cleanup()
{
    if (!m_DSP)
        return;
    // The source is stopped while the unit still exists, before the release below.
    if (m_PlayingSource)
        m_PlayingSource->Stop();
    // Returns only after the mix block that may be running the script.
    int result = m_DSP->release();
    if (result != AudioKit::kOK)
        WriteLogEntry(AudioKit::ResultString(result), 0, kFilterSource, 0, kError, 0, 0);
    m_DSP = nullptr;
}

int AudioCustomFilterRead(AudioKit::DSPState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    void* user = nullptr;
    state->instance->getUserData(&user);
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(user);
    // Each early return leaves the output buffer unwritten and still reports success to the kit.
    if (!filter || !filter->IsBehaviourEnabled())
        return AudioKit::kOK;
    AudioManager* manager = GetAudioManagerPtr();
    ScriptSampleArrays* arrays = manager ? manager->GetScriptSampleArrays() : nullptr;
    MonoMethod* method = filter->GetBehaviour().GetMethod(kAudioFilterRead);
    MonoObject* instance = filter->GetBehaviour().GetInstance();
    if (!arrays || !method || !instance)
        return AudioKit::kOK;
    // Remembers whether this call did the attaching, so that only then is the thread detached at
    // the end.
    bool attached = !Thread::CurrentThreadIsMainThread() && AttachCurrentThreadToMono(filter->GetDomain()) != nullptr;
    // A block larger than the array is handed over in whole frames, part by part.
    size_t total = size_t(length) * inChannels;
    // Rounds the capacity down to whole frames. With 4096 floats and 6 channels the step is 4092,
    // so a block of 1024 frames (6144 floats) goes out as 4092 and then 2052.
    size_t step = std::max<size_t>(size_t(inChannels), arrays->GetFilterCapacity() / inChannels * inChannels);
    for (size_t done = 0; done < total; done += step)
    {
        size_t count = std::min(step, total - done);
        MonoArray* array = arrays->GetFilterArray(int(count));
        float* data = mono_array_addr(array, float, 0);
        std::memcpy(data, in + done, count * sizeof(float));
        int channels = inChannels;
        void* args[] = {array, &channels};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, instance, args, &exception);
        if (exception)
        {
            LogMonoException(reinterpret_cast<MonoException*>(exception), filter->GetBehaviour().GetInstanceID());
            // Leaves the loop instead of returning, so the detach below still runs. Parts already
            // copied out stay; the failing part and those after it are not written.
            break;
        }
        // The pointer taken before the invoke is still good because the array is pinned.
        std::memcpy(out + done, data, count * sizeof(float));
    }
    if (attached)
        DetachCurrentThreadFromMono();
    return AudioKit::kOK;
}

ScriptSampleArrays::ScriptSampleArrays(int pcmCapacity, int filterCapacity)
    : m_PCMArray(nullptr), m_PCMHandle(0), m_PCMCapacity(size_t(std::max(pcmCapacity, 1))), m_FilterArray(nullptr),
      m_FilterHandle(0), m_FilterCapacity(size_t(std::max(filterCapacity, 1)))
{
    // Without a managed runtime (tools and tests of the mixer alone) there is nothing to lend.
    MonoDomain* domain = mono_domain_get();
    MonoClass* single = domain ? GetCorlibClass("System", "Single") : nullptr;
    if (!single)
        return;
    m_PCMArray = mono_array_new(domain, single, std::max(m_PCMCapacity, kMinimumArrayFloats));
    // The pinned handle keeps the array alive and at a fixed address until the destructor frees
    // it.
    m_PCMHandle = mono_gchandle_new(reinterpret_cast<MonoObject*>(m_PCMArray), true);
    m_FilterArray = mono_array_new(domain, single, std::max(m_FilterCapacity, kMinimumArrayFloats));
    m_FilterHandle = mono_gchandle_new(reinterpret_cast<MonoObject*>(m_FilterArray), true);
}

ScriptSampleArrays::~ScriptSampleArrays()
{
    if (m_PCMHandle)
        mono_gchandle_free(m_PCMHandle);
    if (m_FilterHandle)
        mono_gchandle_free(m_FilterHandle);
}

MonoArray* ScriptSampleArrays::SetLength(MonoArray* array, size_t capacity, int count)
{
    if (!array)
        return nullptr;
    // The managed array's length field follows its object header and bounds pointer.
    uintptr_t* lengthField = reinterpret_cast<uintptr_t*>(reinterpret_cast<char*>(array) + 3 * sizeof(void*));
    // Negative counts become 0 before the cast, which would otherwise turn them into huge sizes
    // and yield the full capacity. With a capacity of 4096, -5 gives 0 and 5000 gives 4096.
    uintptr_t length = uintptr_t(std::clamp<size_t>(size_t(std::max(count, 0)), 0, capacity));
    if (*lengthField != length)
        *lengthField = length;
    return array;
}

// Every call hands out the same array, so a new count also changes the length seen by whoever
// still holds it.
MonoArray* ScriptSampleArrays::GetPCMReaderArray(int count) { return SetLength(m_PCMArray, m_PCMCapacity, count); }
MonoArray* ScriptSampleArrays::GetFilterArray(int count) { return SetLength(m_FilterArray, m_FilterCapacity, count); }
