// Bindings of OrvexEngine.AudioSource and OrvexEngine.AudioClip.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Misc/Player.h"

namespace
{
// Resolves the script object for the AudioSource bindings. It returns a reference, so callers need
// no null check: a wrapper without a native source raises a managed exception instead.
AudioSource& Source(MonoObject* self) { return ManagedWrapperToObjectOrRaise<AudioSource>(self); }
// The same contract for clips. Bindings that accept a missing clip as an argument use
// ManagedWrapperToObject and handle a pointer.
AudioClip& Clip(MonoObject* self) { return ManagedWrapperToObjectOrRaise<AudioClip>(self); }

float AudioSource_get_volume(MonoObject* self) { return Source(self).GetVolume(); }
void AudioSource_set_volume(MonoObject* self, float value) { Source(self).SetVolume(value); }
void AudioSource_set_pitch(MonoObject* self, float value) { Source(self).SetPitch(value); }
// The source must exist, but the clip is resolved without raising, so a script can assign null to
// take the clip away.
void AudioSource_set_clip(MonoObject* self, MonoObject* clip) { Source(self).SetClip(ManagedWrapperToObject<AudioClip>(clip)); }
void AudioSource_set_loop(MonoObject* self, MonoBoolean value) { Source(self).SetLoop(value != 0); }
void AudioSource_set_ignoreListenerVolume(MonoObject* self, MonoBoolean value) { Source(self).SetIgnoreListenerVolume(value != 0); }
void AudioSource_set_panLevel(MonoObject* self, float value) { Source(self).SetPanLevel(value); }
MonoBoolean AudioSource_get_isPlaying(MonoObject* self) { return ToMonoBool(Source(self).IsPlaying()); }
void AudioSource_INTERNAL_CALL_Stop(MonoObject* self) { Source(self).Stop(); }

// The delay counts samples at 44.1 kHz; the kit counts output samples.
void AudioSource_Play(MonoObject* self, uint64_t delay)
{
    // A zero delay needs no conversion, so the common immediate play skips the query of the audio
    // system.
    if (delay != 0)
    {
        // Preset to the script's rate. If there is no manager or no sound system, the ratio below
        // is 1 and the delay stays as given.
        int rate = 44100;
        AudioManager* manager = GetAudioManagerPtr();
        if (manager && manager->GetSystem())
            manager->GetSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        // Scales by the output rate over 44100 and drops the fraction. With 48000 Hz output, a
        // delay of 44100 becomes 48000, still one second; with 24000 Hz, 22050 becomes 12000,
        // still half a second. Multiplying in double avoids the truncation an integer ratio would
        // cause.
        delay = uint64_t(double(delay) * (double(rate) / 44100.0));
    }
    // The source is resolved last, so a missing one raises here, after the harmless rate query.
    Source(self).Play(delay);
}

void AudioSource_PlayOneShot(MonoObject* self, MonoObject* clip, float volumeScale)
{
    AudioClip* oneShot = ManagedWrapperToObject<AudioClip>(clip);
    // Playing no clip is a quiet no-op. The check comes before the source is resolved, so with a
    // null clip a missing source raises nothing either.
    if (oneShot == nullptr)
        return;
    Source(self).PlayOneShot(*oneShot, volumeScale);
}

float AudioClip_get_length(MonoObject* self) { return Clip(self).GetLengthSeconds(); }
int AudioClip_get_samples(MonoObject* self) { return int(Clip(self).GetSampleCount()); }
int AudioClip_get_channels(MonoObject* self) { return Clip(self).GetChannelCount(); }
int AudioClip_get_frequency(MonoObject* self) { return Clip(self).GetFrequency(); }
MonoBoolean AudioClip_get_isReadyToPlay(MonoObject* self) { return ToMonoBool(Clip(self).IsReadyToPlay()); }

// A null array counts as empty; a clip without channels copies nothing.
int FramesOf(AudioClip& clip, MonoArray* data)
{
    int channels = clip.GetChannelCount();
    // Integer division drops an incomplete last frame: 7 floats for a stereo clip give 3 frames,
    // and the seventh float is not used. Testing the channel count first also prevents a division
    // by zero.
    return data && channels > 0 ? int(mono_array_length(data)) / channels : 0;
}

// Fills the script's array in place. The frame count comes from the array's length, so the array
// decides how much is asked for, and the clip is told where to start by offsetSamples.
void AudioClip_GetData(MonoObject* self, MonoArray* data, int offsetSamples)
{
    AudioClip& clip = Clip(self);
    int frames = FramesOf(clip, data);
    // Zero frames must stop here, because a null array has no element address to take. The address
    // is that of the first float, so the managed array has to be a float array.
    if (frames > 0)
        clip.GetData(mono_array_addr(data, float, 0), frames, offsetSamples);
}

// Mirror image of GetData with the same frame count rule: the array is the source and the clip the
// target.
void AudioClip_SetData(MonoObject* self, MonoArray* data, int offsetSamples)
{
    AudioClip& clip = Clip(self);
    int frames = FramesOf(clip, data);
    if (frames > 0)
        clip.SetData(mono_array_addr(data, float, 0), frames, offsetSamples);
}

// First half of creating a clip from script. The object has no name, length or format yet;
// Init_Internal supplies them and has to follow before the clip is of use.
MonoObject* AudioClip_Construct_Internal()
{
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip), 0, kMemBaseObject, kCreateObjectDefault));
    // Puts the new object into its default state before a script can see it through the wrapper.
    clip->Reset();
    return ObjectToManagedWrapper(clip);
}

// Second half of the creation, applied to the wrapper that Construct_Internal made. Length is
// given in samples and frequency is separate, so 44100 samples at 22050 Hz describe two seconds.
void AudioClip_Init_Internal(MonoObject* self, MonoString* name, int lengthSamples, int channels, int frequency,
                             MonoBoolean is3D, MonoBoolean stream)
{
    AudioClip& clip = Clip(self);
    clip.InitScriptClip(ScriptingStringToCpp(name), lengthSamples, channels, frequency, is3D != 0, stream != 0);
    // A script's clip outlives level loads, as its materials do.
    DontDestroyOnLoadIfPlaying(&clip);
}
}

// Makes the source and clip functions reachable from managed code. Construct_Internal and
// Init_Internal are registered as separate calls, so the managed side is responsible for making
// them in that order.
void RegisterOrvexEngineAudioBindings()
{
    RegisterBindingFunction("OrvexEngine.AudioSource::get_volume", AudioSource_get_volume);
    RegisterBindingFunction("OrvexEngine.AudioSource::set_volume", AudioSource_set_volume);
    RegisterBindingFunction("OrvexEngine.AudioSource::set_pitch", AudioSource_set_pitch);
    RegisterBindingFunction("OrvexEngine.AudioSource::set_clip", AudioSource_set_clip);
    RegisterBindingFunction("OrvexEngine.AudioSource::set_loop", AudioSource_set_loop);
    RegisterBindingFunction("OrvexEngine.AudioSource::set_ignoreListenerVolume", AudioSource_set_ignoreListenerVolume);
    RegisterBindingFunction("OrvexEngine.AudioSource::set_panLevel", AudioSource_set_panLevel);
    RegisterBindingFunction("OrvexEngine.AudioSource::Play", AudioSource_Play);
    RegisterBindingFunction("OrvexEngine.AudioSource::INTERNAL_CALL_Stop", AudioSource_INTERNAL_CALL_Stop);
    RegisterBindingFunction("OrvexEngine.AudioSource::get_isPlaying", AudioSource_get_isPlaying);
    RegisterBindingFunction("OrvexEngine.AudioSource::PlayOneShot", AudioSource_PlayOneShot);
    RegisterBindingFunction("OrvexEngine.AudioClip::get_length", AudioClip_get_length);
    RegisterBindingFunction("OrvexEngine.AudioClip::get_samples", AudioClip_get_samples);
    RegisterBindingFunction("OrvexEngine.AudioClip::get_channels", AudioClip_get_channels);
    RegisterBindingFunction("OrvexEngine.AudioClip::get_frequency", AudioClip_get_frequency);
    RegisterBindingFunction("OrvexEngine.AudioClip::get_isReadyToPlay", AudioClip_get_isReadyToPlay);
    RegisterBindingFunction("OrvexEngine.AudioClip::GetData", AudioClip_GetData);
    RegisterBindingFunction("OrvexEngine.AudioClip::SetData", AudioClip_SetData);
    RegisterBindingFunction("OrvexEngine.AudioClip::Construct_Internal", AudioClip_Construct_Internal);
    RegisterBindingFunction("OrvexEngine.AudioClip::Init_Internal", AudioClip_Init_Internal);
}
