/*
 * Plays a clip or a custom filter on one main channel, with overlapping one-shots beside it, and
 * keeps their kit settings and 3D state current. Play and PlayOneShot make the channel groups,
 * push the settings and hand the source to the audio manager; the update hooks then move the
 * channels and drop finished one-shots. Setters such as SetVolume store a value and push it to the
 * live channels, so ApplyChannelSettings can replay them on a new one. The kit's roll-off callback
 * reads m_Rolloff too, so later writes to it hold the DSP lock.
 */
#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSourceRolloff.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#if __has_include("Runtime/Dynamics/Rigidbody.h")
#include "Runtime/Dynamics/Rigidbody.h"
#define ORVEX_AUDIO_HAS_RIGIDBODY 1
#endif

namespace
{
const char* const kSourceFile = "Runtime/Audio/AudioSource";

AudioKit::Vector KitVector(const Vector3f& v) { return {v.x, v.y, v.z}; }

void LogKit(int result)
{
    LogAudioError(result, kSourceFile);
}

// Holds the kit's DSP lock while the roll-off settings change.
class RolloffWrite
{
public:
    // The system is kept so that the destructor unlocks the same one; without a manager or system
    // no lock is taken. CalculateRolloffGain reads the settings when the kit asks for a gain, and
    // must not meet a curve that is half replaced.
    RolloffWrite()
    {
        AudioManager* manager = GetAudioManagerPtr();
        m_System = manager ? manager->GetSystem() : nullptr;
        if (m_System)
            m_System->lockDSP();
    }
    ~RolloffWrite()
    {
        if (m_System)
            m_System->unlockDSP();
    }

private:
    AudioKit::System* m_System;
};

AudioKit::System* KitSystem()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager ? manager->GetSystem() : nullptr;
}

// Sets the lowest bit of the pointer to mark a one-shot; a plain AudioSource pointer has it clear.
// This relies on both types being aligned to at least two bytes, and AudioChannelGetSource strips
// the bit again.
void* OneShotUserData(AudioSourceOneShot* shot)
{
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(shot) | 1);
}
}

AudioSource::AudioSource(MemLabelId label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_Node(this), m_Channel(nullptr), m_ScheduledNode(this), m_ScheduledDelay(0),
      m_Paused(true), m_ConeInsideAngle(360), m_ConeOutsideAngle(360), m_ConeOutsideVolume(1), m_Priority(128),
      m_DopplerLevel(1), m_Pan(0), m_Pitch(1), m_Volume(1), m_Loop(false), m_Mute(false), m_BypassEffects(false),
      m_DryGroup(nullptr), m_WetGroup(nullptr), m_IgnoreListenerVolume(false), m_PlayOnAwake(true), m_UpdateMode(0),
      m_LastPosition(0, 0, 0), m_PlayingFilterDSP(nullptr)
{
    // EvaluateCurveAtDistance gives 0 for an empty curve, so the pan level needs a real key to
    // start at 1.
    MakeConstantCurve(m_PanLevelCustomCurve, 1.0f);
    MakeConstantCurve(m_SpreadCustomCurve, 0.0f);
    // No channel exists yet, so this only runs the stored values through the setters' limits.
    ApplyChannelSettings();
}

AudioSource::~AudioSource()
{
    // Channels stop before the groups they play into are released. StopChannels also deletes the
    // one-shot records, which this source owns.
    StopChannels();
    ReleaseChannelGroups();
    m_Node.RemoveFromList();
    m_ScheduledNode.RemoveFromList();
}

void AudioSource::InitializeClass()
{
    // A component added later reaches AttachFilters through this message, so a new filter joins an
    // existing wet group without a new Play.
    RegisterMessageHandler(ClassID(AudioSource), kOnDidAddComponent, &AudioSource::OnAddComponent, ClassID(Component));
}

void AudioSource::OnAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<AudioSource*>(receiver)->AttachFilters();
}

template<class Apply>
void AudioSource::ForEachChannel(Apply apply)
{
    // The main channel comes with a null shot, which is how a callback tells it from a one-shot.
    // The callback must not add or remove one-shots, since that would invalidate the loop over
    // m_OneShots.
    if (m_Channel)
        apply(m_Channel, static_cast<AudioSourceOneShot*>(nullptr));
    for (AudioSourceOneShot* shot : m_OneShots)
        apply(shot->channel, shot);
}

// ---------------------------------------------------------------- groups and filters

void AudioSource::CreateChannelGroups()
{
    AudioManager* manager = GetAudioManagerPtr();
    AudioKit::System* system = KitSystem();
    if (!system)
        return;
    // Groups that exist are kept, so this can run before each play; one that failed to be created
    // is tried again.
    if (!m_DryGroup)
        LogKit(system->createChannelGroup("Dry Group", &m_DryGroup));
    if (!m_WetGroup)
        LogKit(system->createChannelGroup("Wet Group", &m_WetGroup));
    // The parent is worked out on each call, so a changed m_IgnoreListenerVolume moves groups that
    // already exist. A dry group already under the right parent ends the call early.
    AudioKit::ChannelGroup* parent =
        m_IgnoreListenerVolume ? manager->GetListenerIndependentGroup() : manager->GetMasterGroup();
    if (!m_DryGroup || !parent)
        return;
    AudioKit::ChannelGroup* current = nullptr;
    m_DryGroup->getParentGroup(&current);
    if (current == parent)
        return;
    LogKit(parent->addGroup(m_DryGroup));
    if (m_WetGroup)
        LogKit(parent->addGroup(m_WetGroup));
}

void AudioSource::ReleaseChannelGroups()
{
    if (m_DryGroup)
        LogKit(m_DryGroup->release());
    m_DryGroup = nullptr;
    if (m_WetGroup)
        LogKit(m_WetGroup->release());
    m_WetGroup = nullptr;
}

void AudioSource::AssignChannelGroup(AudioKit::Channel* channel)
{
    // Filters are attached to the wet group only, so bypassing them is a matter of routing the
    // channel to the dry group. A channel that cannot report its group, or is already in the
    // target, is left alone.
    AudioKit::ChannelGroup* target = m_BypassEffects ? m_DryGroup : m_WetGroup;
    AudioKit::ChannelGroup* current = nullptr;
    if (!channel || channel->getChannelGroup(&current) != AudioKit::kOK || current == target)
        return;
    LogKit(channel->setChannelGroup(target));
}

bool AudioSource::GetFilterDSPs(std::vector<AudioKit::DSP*>& units, bool create)
{
    CollectFilterDSPs(GetGameObjectPtr(), units, create);
    return !units.empty();
}

void AudioSource::AttachFilters()
{
    if (!m_WetGroup)
        return;
    std::vector<AudioKit::DSP*> units;
    GetFilterDSPs(units, true);
    // The filter that generates the sound of m_Channel is skipped: it is the source of the signal,
    // and attaching it here would also make it an effect on the group.
    for (AudioKit::DSP* unit : units)
        if (unit != m_PlayingFilterDSP)
            AttachFilterDSP(unit, m_WetGroup, kSourceFile);
}

// ---------------------------------------------------------------- settings

void AudioSource::SetVolume(float volume)
{
    m_Volume = std::clamp(volume, 0.0f, 1.0f);
    // A one-shot keeps its own scale under the source's volume: with m_Volume 0.5 and a scale of
    // 0.4 its channel gets 0.2.
    ForEachChannel([&](AudioKit::Channel* c, AudioSourceOneShot* shot) { c->setVolume(shot ? m_Volume * shot->volumeScale : m_Volume); });
}

void AudioSource::SetPitch(float pitch)
{
    m_Pitch = pitch;
    AudioClip* clip = GetClip();
    // Pitch is applied as a playback rate relative to the clip: 1.5 on a 44100 Hz clip gives 66150
    // Hz. A channel fed by a filter has no clip and is left as it is.
    if (m_Channel && clip)
        m_Channel->setFrequency(m_Pitch * float(clip->GetFrequency()));
    for (AudioSourceOneShot* shot : m_OneShots)
        shot->channel->setFrequency(m_Pitch * float(shot->clip->GetFrequency()));
}

void AudioSource::SetLoop(bool loop)
{
    if (m_Channel)
        m_Channel->setMode(loop ? AudioKit::kModeLoopNormal : AudioKit::kModeLoopOff);
    // One-shots are kept from looping whatever the source's setting, as UpdateChannels drops them
    // only when they end.
    for (AudioSourceOneShot* shot : m_OneShots)
        shot->channel->setMode(AudioKit::kModeLoopOff);
    m_Loop = loop;
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    ForEachChannel([&](AudioKit::Channel* c, AudioSourceOneShot*) { c->setMute(mute); });
}

void AudioSource::SetPriority(int priority)
{
    m_Priority = std::clamp(priority, 0, 255);
    ForEachChannel([&](AudioKit::Channel* c, AudioSourceOneShot*) { c->setPriority(m_Priority); });
}

void AudioSource::SetDopplerLevel(float level)
{
    m_DopplerLevel = std::clamp(level, 0.0f, 5.0f);
    ForEachChannel([&](AudioKit::Channel* c, AudioSourceOneShot*) { c->set3DDopplerLevel(m_DopplerLevel); });
}

void AudioSource::SetPan(float pan)
{
    m_Pan = std::clamp(pan, -1.0f, 1.0f);
    ForEachChannel([&](AudioKit::Channel* c, AudioSourceOneShot*) { c->setPan(m_Pan); });
}

void AudioSource::SetMinDistance(float distance)
{
    {
        // The inner block releases the DSP lock before the channels are touched.
        RolloffWrite lock;
        m_Rolloff.minDistance = std::max(distance, 0.0f);
    }
    ForEachChannel([&](AudioKit::Channel* c, AudioSourceOneShot*) { c->set3DMinMaxDistance(m_Rolloff.minDistance, m_Rolloff.maxDistance); });
}

void AudioSource::SetMaxDistance(float distance)
{
    {
        RolloffWrite lock;
        // The outer distance never falls below the inner one; equal values are allowed, and
        // CalculateRolloffGain handles the empty range.
        m_Rolloff.maxDistance = std::max(distance, m_Rolloff.minDistance);
    }
    ForEachChannel([&](AudioKit::Channel* c, AudioSourceOneShot*) { c->set3DMinMaxDistance(m_Rolloff.minDistance, m_Rolloff.maxDistance); });
}

void AudioSource::SetRolloffMode(int mode)
{
    RolloffWrite lock;
    // No channel needs a push: the roll-off callback reads the mode at its next call.
    m_Rolloff.mode = mode;
}

void AudioSource::SetCustomRolloffCurve(const AnimationCurve& curve)
{
    RolloffWrite lock;
    m_Rolloff.curve = curve;
}

void AudioSource::SetConeInsideAngle(float angle)
{
    m_ConeInsideAngle = angle;
    ForEachChannel([&](AudioKit::Channel* c, AudioSourceOneShot*) { c->set3DConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume); });
}

void AudioSource::SetConeOutsideAngle(float angle)
{
    m_ConeOutsideAngle = angle;
    ForEachChannel([&](AudioKit::Channel* c, AudioSourceOneShot*) { c->set3DConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume); });
}

void AudioSource::SetConeOutsideVolume(float volume)
{
    m_ConeOutsideVolume = std::clamp(volume, 0.0f, 1.0f);
    ForEachChannel([&](AudioKit::Channel* c, AudioSourceOneShot*) { c->set3DConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume); });
}

void AudioSource::SetBypassEffects(bool bypass)
{
    m_BypassEffects = bypass;
    ForEachChannel([&](AudioKit::Channel* c, AudioSourceOneShot*) { AssignChannelGroup(c); });
}

void AudioSource::SetIgnoreListenerVolume(bool ignore)
{
    if (ignore == m_IgnoreListenerVolume)
        return;
    m_IgnoreListenerVolume = ignore;
    // Moves the groups under the new parent first; the channels inside them follow, and the loop
    // then places channels whose group has only now been created.
    CreateChannelGroups();
    ForEachChannel([&](AudioKit::Channel* c, AudioSourceOneShot*) { AssignChannelGroup(c); });
}

void AudioSource::SetPanLevel(float level)
{
    // Replaces the whole curve, so a shaped one is lost. Channels get the new level at their next
    // Update3D that finds a listener.
    MakeConstantCurve(m_PanLevelCustomCurve, std::clamp(level, 0.0f, 1.0f));
}

void AudioSource::SetClip(AudioClip* clip)
{
    // Compares instance IDs, with null counting as 0, so setting the same clip again does not
    // interrupt it. A different clip stops the source, one-shots included.
    if (m_AudioClip.GetInstanceID() == (clip ? clip->GetInstanceID() : 0))
        return;
    Stop();
    m_AudioClip = clip;
}

void AudioSource::ApplyChannelSettings()
{
    SetConeOutsideAngle(m_ConeOutsideAngle);
    SetConeInsideAngle(m_ConeInsideAngle);
    SetConeOutsideVolume(m_ConeOutsideVolume);
    SetBypassEffects(m_BypassEffects);
    SetDopplerLevel(m_DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(m_Priority);
    // The minimum goes first because SetMaxDistance limits against it: stored values of -5 and -2
    // become 0 and 0, while the other order would leave the maximum at -2.
    SetMinDistance(m_Rolloff.minDistance);
    SetMaxDistance(m_Rolloff.maxDistance);
    SetPan(m_Pan);
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
    AudioClip* clip = GetClip();
    if (clip && m_Channel)
        m_Channel->setMode(clip->m_3D ? AudioKit::kMode3D : AudioKit::kMode2D);
}

// ---------------------------------------------------------------- playing

void AudioSource::WarnIfDisabled()
{
    // This only warns; Play and PlayOneShot carry on afterwards.
    if (!GetEnabled() || !IsActive())
        WriteLogEntry("Can not play a disabled audio source", 0, kSourceFile, 0, kWarning, GetInstanceID(), 0);
}

void AudioSource::Play(uint64_t delay)
{
    WarnIfDisabled();
    CreateChannelGroups();
    AudioClip* clip = GetClip();
    if (clip && !clip->IsReadyToPlay())
        return;
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager)
        return;
    if (m_Channel)
    {
        bool paused = false;
        // A paused channel resumes where it stood, with the current settings and without the
        // delay. One that is not paused is stopped, and playback starts afresh below.
        if (m_Channel->getPaused(&paused) == AudioKit::kOK && paused)
        {
            ApplyChannelSettings();
            m_Channel->setPaused(false);
            manager->AddPlayingSource(*this);
            return;
        }
        Stop();
    }
    if (clip)
        m_Channel = clip->CreateChannel();
    else
    {
        // Without a clip the first filter unit on the object becomes the sound source. Its user
        // data must hold the AudioCustomFilter; a unit with none gets the warning and nothing
        // plays.
        std::vector<AudioKit::DSP*> units;
        if (!GetFilterDSPs(units, true))
            return;
        AudioKit::DSP* unit = units.front();
        void* user = nullptr;
        unit->getUserData(&user);
        if (!user)
        {
            char message[512];
            std::snprintf(message, sizeof(message),
                          "Only custom filters can be played. Please add a custom filter or an audioclip to the audiosource (%s).",
                          GetGameObjectPtr() ? GetGameObjectPtr()->GetName() : "");
            WriteLogEntry(message, 0, kSourceFile, 0, kWarning, GetInstanceID(), 0);
        }
        else
        {
            static_cast<AudioCustomFilter*>(user)->SetPlayingSource(this);
            // Set before AttachFilters runs below, which would otherwise put this unit on the wet
            // group. The unit is also removed from wherever it was attached before it is played as
            // a generator.
            m_PlayingFilterDSP = unit;
            LogKit(unit->remove());
            LogKit(manager->GetSystem()->playDSP(-1, unit, true, &m_Channel));
            if (m_Channel)
                LogKit(m_Channel->setMode(AudioKit::kMode3D));
        }
    }
    if (!m_Channel)
        return;
    // Routing, settings, 3D state and start position are all in place before the source is
    // scheduled, so the first audible samples already use them.
    AttachFilters();
    m_Channel->setUserData(this);
    AssignChannelGroup(m_Channel);
    ApplyChannelSettings();
    Update3D(m_Channel);
    m_Channel->setPosition(0, AudioKit::kTimePCM);
    // The 64-bit delay is split into two 32-bit halves: 4294967301, which is 2^32 + 5, passes as
    // low 5 and high 1.
    manager->ScheduleSource(*this, unsigned(delay & 0xFFFFFFFFu), unsigned(delay >> 32));
    m_Paused = false;
}

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    WarnIfDisabled();
    CreateChannelGroups();
    // A one-shot leaves m_Channel alone, so it overlaps the main sound and earlier one-shots. The
    // record is owned through m_OneShots and deleted by StopChannels, or by UpdateChannels once it
    // ends.
    AudioSourceOneShot* shot = new AudioSourceOneShot{nullptr, nullptr, 0.0f, nullptr};
    shot->channel = clip.CreateChannel();
    AttachFilters();
    if (shot->channel)
        shot->channel->setUserData(OneShotUserData(shot));
    shot->clip = &clip;
    shot->volumeScale = volumeScale;
    shot->source = this;
    if (!shot->channel)
    {
        delete shot;
        return;
    }
    AudioKit::Vector position = KitVector(GetGameObjectPtr() ? GetTransform().GetPosition() : Vector3f(0, 0, 0));
    shot->channel->set3DAttributes(&position, nullptr);
    // The shot must be in the list before ApplyChannelSettings, which reaches one-shots through it
    // and so sets the volume, pitch and group of this one. Only then is the channel unpaused.
    m_OneShots.push_back(shot);
    ApplyChannelSettings();
    shot->channel->setPaused(false);
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddPlayingSource(*this);
}

void AudioSource::StopChannels()
{
    if (m_Channel)
        m_Channel->stop();
    m_Channel = nullptr;
    for (AudioSourceOneShot* shot : m_OneShots)
    {
        shot->channel->stop();
        delete shot;
    }
    m_OneShots.clear();
}

void AudioSource::Stop()
{
    StopChannels();
    if (m_PlayingFilterDSP)
    {
        // The filter's unit leaves the graph and the filter forgets this source, so it does not
        // keep pointing at a source that no longer plays it.
        m_PlayingFilterDSP->remove();
        void* user = nullptr;
        m_PlayingFilterDSP->getUserData(&user);
        if (user)
            static_cast<AudioCustomFilter*>(user)->SetPlayingSource(nullptr);
        m_PlayingFilterDSP = nullptr;
    }
    std::vector<AudioKit::DSP*> units;
    // Passing false for create asks only for units that already exist; stopping has no reason to
    // build new ones.
    GetFilterDSPs(units, false);
    for (AudioKit::DSP* unit : units)
        LogKit(unit->remove());
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveSource(*this);
}

bool AudioSource::IsPlaying()
{
    if (!m_Channel)
        return false;
    bool playing = false, paused = false;
    m_Channel->isPlaying(&playing);
    if (m_Channel->getPaused(&paused) != AudioKit::kOK)
        return false;
    // A source that Play has started counts as playing even while its channel is still held paused
    // for a scheduled start. Otherwise the kit's own state decides, and an invalid channel has
    // already returned false.
    if (!m_Paused)
        return true;
    return playing && !paused;
}

void AudioSource::Pause()
{
    m_Paused = true;
    if (m_Channel)
        m_Channel->setPaused(true);
}

void AudioSource::PauseOneShots()
{
    for (AudioSourceOneShot* shot : m_OneShots)
        shot->channel->setPaused(true);
}

void AudioSource::UnpauseOneShots()
{
    for (AudioSourceOneShot* shot : m_OneShots)
        shot->channel->setPaused(false);
}

// ---------------------------------------------------------------- updates

void AudioSource::Update()
{
    // Mode 0 means not yet determined; the answer is kept once known. Mode 2 updates here and mode
    // 1 in FixedUpdate, so the channels are moved by one of the two hooks and not both.
    if (m_UpdateMode == 0)
        m_UpdateMode = AudioManager::GetSourceUpdateMode(GetGameObjectPtr());
    if (m_UpdateMode == 2)
        UpdateChannels();
}

void AudioSource::FixedUpdate()
{
    if (m_UpdateMode == 0)
        m_UpdateMode = AudioManager::GetSourceUpdateMode(GetGameObjectPtr());
    if (m_UpdateMode == 1)
        UpdateChannels();
}

void AudioSource::UpdateChannels()
{
    if (!GetEnabled() || !IsActive())
        return;
    // The index advances only past a shot that is kept, because erasing moves the next one into
    // the same slot. A shot goes when it has stopped playing or when Update3D reports an invalid
    // handle.
    for (size_t i = 0; i < m_OneShots.size();)
    {
        AudioSourceOneShot* shot = m_OneShots[i];
        bool playing = true;
        shot->channel->isPlaying(&playing);
        if (playing && Update3D(shot->channel))
        {
            i++;
            continue;
        }
        shot->channel->stop();
        delete shot;
        m_OneShots.erase(m_OneShots.begin() + long(i));
    }
    if (!m_Channel)
        return;
    bool paused = false;
    int result = m_Channel->getPaused(&paused);
    // The kit no longer knows this handle, so the pointer is dropped and IsPlaying turns false.
    if (result == AudioKit::kErrInvalidHandle)
        m_Channel = nullptr;
    else if (!paused)
        Update3D(m_Channel);
}

bool AudioSource::Update3D(AudioKit::Channel* channel)
{
    bool playing = false;
    // False is returned only for a null channel or an invalid handle. A source without a game
    // object or transform returns true, so its one-shots play on without being positioned.
    if (!channel || channel->isPlaying(&playing) == AudioKit::kErrInvalidHandle)
        return false;
    if (!GetGameObjectPtr() || !QueryTransform())
        return true;
    Transform& transform = GetTransform();
    Vector3f position = transform.GetPosition();
    // Displacement times the inverse frame time: 0.5 units at 50 steps per second gives 25 units
    // per second. A rigidbody's own velocity replaces this estimate.
    Vector3f velocity = (position - m_LastPosition) * GetTimeManager().GetInvDeltaTime();
#if ORVEX_AUDIO_HAS_RIGIDBODY
    if (Rigidbody* body = QueryComponent<Rigidbody>())
        velocity = body->GetVelocity();
#endif
    AudioKit::Vector orientation = KitVector(NormalizeSafe(QuaternionToEuler(transform.GetRotation())));
    channel->set3DConeOrientation(&orientation);
    AudioKit::Vector p = KitVector(position), v = KitVector(velocity);
    channel->set3DAttributes(&p, &v);
    AudioManager* manager = GetAudioManagerPtr();
    if (AudioListener* listener = manager ? manager->GetActiveListener() : nullptr)
    {
        float distance = Magnitude(position - listener->GetLastPosition());
        // Both go to the kit as the curves give them; it refuses a value out of its range and
        // keeps the last one.
        channel->set3DPanLevel(EvaluateCurveAtDistance(m_PanLevelCustomCurve, distance, m_Rolloff.maxDistance));
        // The curve holds a fraction of a full circle: 0.25 becomes a spread of 90 degrees.
        if (GetClip())
            channel->set3DSpread(EvaluateCurveAtDistance(m_SpreadCustomCurve, distance, m_Rolloff.maxDistance) * 360.0f);
    }
    m_LastPosition = position;
    return true;
}

// ---------------------------------------------------------------- life cycle

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    m_Priority = std::clamp(m_Priority, 0, 255);
    m_Pitch = std::clamp(m_Pitch, -3.0f, 3.0f);
    m_DopplerLevel = std::clamp(m_DopplerLevel, 0.0f, 5.0f);
    // Held to the end of the method, so RepairCurves also changes the roll-off curve under the
    // lock.
    RolloffWrite lock;
    m_Rolloff.minDistance = std::max(m_Rolloff.minDistance, 0.0f);
    m_Rolloff.maxDistance = std::max(m_Rolloff.maxDistance, m_Rolloff.minDistance + 0.000001f);
    RepairCurves();
}

void AudioSource::RepairCurves()
{
    AnimationCurve& rolloff = m_Rolloff.curve;
    // An empty roll-off curve becomes a fall from 1 at distance 0 to 0 at the maximum distance. A
    // single key becomes a constant: a value of 1.4 at time 0.7 turns into 1 at time 0.
    if (rolloff.GetKeyCount() == 0)
    {
        rolloff.AddKey(Keyframe(0.0f, 1.0f));
        rolloff.AddKey(Keyframe(1.0f, 0.0f));
    }
    else if (rolloff.GetKeyCount() == 1)
        MakeConstantCurve(rolloff, std::clamp(rolloff.GetKey(0).value, 0.0f, 1.0f));
    const float defaults[] = {1.0f, 0.0f};
    AnimationCurve* curves[] = {&m_PanLevelCustomCurve, &m_SpreadCustomCurve};
    for (int i = 0; i < 2; i++)
    {
        AnimationCurve& curve = *curves[i];
        if (curve.GetKeyCount() == 0)
            MakeConstantCurve(curve, defaults[i]);
        else if (curve.GetKeyCount() == 1)
            MakeConstantCurve(curve, std::clamp(curve.GetKey(0).value, 0.0f, 1.0f));
    }
}

void AudioSource::Reset()
{
    Super::Reset();
    m_Priority = 128;
    m_Pan = 0;
    m_Pitch = 1;
    m_Volume = 1;
    m_Loop = false;
    m_DopplerLevel = 1;
    m_ConeInsideAngle = 360;
    m_ConeOutsideAngle = 360;
    m_ConeOutsideVolume = 1;
    m_Mute = false;
    m_PlayOnAwake = true;
    m_BypassEffects = false;
    {
        // The lock ends with this block; CheckConsistency takes it again for itself.
        RolloffWrite lock;
        m_Rolloff.maxDistance = 500;
        m_Rolloff.minDistance = 1;
        m_Rolloff.mode = 0;
        m_Rolloff.curve = AnimationCurve();
    }
    // Emptied on purpose: CheckConsistency calls RepairCurves, which fills in the defaults, 1 for
    // the pan level and 0 for the spread.
    m_PanLevelCustomCurve = AnimationCurve();
    m_SpreadCustomCurve = AnimationCurve();
    CheckConsistency();
}

void AudioSource::AwakeFromLoad(int awakeMode)
{
    bool active = IsActive();
    // Groups come before the settings, since SetBypassEffects routes channels into them.
    if (active)
        CreateChannelGroups();
    ApplyChannelSettings();
    // Starting from the real position keeps the first velocity in Update3D from being a jump from
    // the origin.
    if (active && (awakeMode & 13) && QueryTransform())
        m_LastPosition = GetTransform().GetPosition();
    Super::AwakeFromLoad(awakeMode);
}

void AudioSource::AddToManager()
{
    if (m_PlayOnAwake && IsGamePlaying() && !IsPlaying() && IsActive() && GetEnabled())
        Play(0);
}

void AudioSource::RemoveFromManager()
{
    Stop();
}

void AudioSource::Deactivate(DeactivateOperation operation)
{
    // A toggle for a level load returns at once and keeps the channel groups.
    if (operation == kDeprecatedDeactivateToggleForLevelLoad)
        return;
    Super::Deactivate(operation);
    ReleaseChannelGroups();
}

void AudioSource::Cleanup()
{
    // Playback stops and the filter units leave the graph before the units themselves are
    // released; the groups they were attached to go last.
    Stop();
    if (GameObject* go = GetGameObjectPtr())
        for (int i = 0; i < go->GetComponentCount(); i++)
        {
            Component* component = go->GetComponentPtrAtIndex(i);
            if (AudioFilter* filter = ObjectCast<AudioFilter>(component))
                filter->ReleaseDSP();
            else if (MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(component))
                if (ScriptAudioFilter* script = behaviour->GetAudioCustomFilter())
                    static_cast<AudioCustomFilter*>(script)->Cleanup();
        }
    ReleaseChannelGroups();
}

// ---------------------------------------------------------------- roll-off

float AudioSource::CalculateRolloffGain(float distance)
{
    const AudioRolloffSettings& r = m_Rolloff;
    float minDistance = r.minDistance, maxDistance = r.maxDistance;
    float gain = 1.0f;
    switch (r.mode)
    {
    case 0:
    {
        // Beyond the minimum, the scale stretches the extra distance: minimum 1, scale 2 and
        // distance 3 give d = 1 + 2 * 2 = 5 and a gain of 0.2. The small floor on d avoids a
        // division by zero.
        float scale = GetAudioManagerPtr() ? GetAudioManagerPtr()->GetMixerRolloffScale() : 1.0f;
        float d = distance;
        if (d > minDistance && scale != 1.0f)
            d = minDistance + scale * (d - minDistance);
        gain = minDistance / std::max(d, 0.000001f);
        break;
    }
    case 1:
    {
        // Linear fall: minimum 10, maximum 20 and distance 15 give 0.5. Nearer than the minimum
        // the quotient exceeds 1 and the final clamp brings it back.
        float range = maxDistance - minDistance;
        gain = range <= 0.0f ? 1.0f : (maxDistance - distance) / range;
        break;
    }
    case 2:
        if (!(maxDistance > 0.0f))
            return 1.0f;
        // The curve's time axis is the fraction of the maximum distance, so 250 of 500 is read at
        // 0.5.
        gain = m_Rolloff.curve.Evaluate(distance / maxDistance);
        break;
    default:
        return 1.0f;
    }
    return std::clamp(gain, 0.0f, 1.0f);
}

AudioSource* AudioChannelGetSource(AudioKit::Channel* channel)
{
    void* user = nullptr;
    if (!channel)
        return nullptr;
    channel->getUserData(&user);
    uintptr_t value = reinterpret_cast<uintptr_t>(user);
    if (!value)
        return nullptr;
    // An odd value is the tagged pointer from OneShotUserData; clearing the bit gives the record,
    // whose source field leads to the owner.
    if (value & 1)
        return reinterpret_cast<AudioSourceOneShot*>(value & ~uintptr_t(1))->source;
    return static_cast<AudioSource*>(user);
}

float AudioRolloffCallback(AudioKit::Channel* channel, float distance)
{
    AudioSource* source = AudioChannelGetSource(channel);
    // A channel with no source attached is silent.
    return source ? source->CalculateRolloffGain(distance) : 0.0f;
}

float EvaluateCurveAtDistance(AnimationCurve& curve, float distance, float maxDistance)
{
    if (curve.GetKeyCount() == 0)
        return 0.0f;
    if (curve.GetKeyCount() == 1)
        return curve.GetKey(0).value;
    float first = 0, last = 0;
    curve.GetRange(first, last);
    // The time is held within the curve's keys: 750 of 500 gives 1.5, which a curve ending at 1
    // reads at 1. Without a positive maximum the last key is used.
    float t = maxDistance > 0.0f ? distance / maxDistance : last;
    return curve.Evaluate(std::clamp(t, first, last));
}

void MakeConstantCurve(AnimationCurve& curve, float value)
{
    Keyframe key(0.0f, value);
    curve.SetKeys(&key, &key + 1);
    curve.InvalidateCache();
}

IMPLEMENT_CLASS(AudioSource)
IMPLEMENT_OBJECT_SERIALIZE(AudioSource)
