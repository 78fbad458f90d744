/*
 * Tracks the listener's transform and passes position, velocity and axes to AudioManager, which
 * calls Update and FixedUpdate on listeners in its list. One of the two does the work, depending
 * on an update mode settled at the first call. ApplyFilters puts the object's filter units on the
 * master group and runs again when a component is added or the audio is restarted.
 */
#include "Runtime/Audio/AudioListener.h"

#include <vector>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
const char* const kListenerSource = "Runtime/Audio/AudioListener";

// The cast holds because InitializeClass registers this handler for AudioListener receivers.
void OnAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<AudioListener*>(receiver)->ApplyFilters();
}
}

AudioListener::AudioListener(MemLabelId label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_LastPosition(0, 0, 0), m_UpdateMode(0), m_Node(this)
{
}

AudioListener::~AudioListener()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveListener(*this);
    // Unlinks the node even when the manager is already gone.
    m_Node.RemoveFromList();
}

void AudioListener::InitializeClass()
{
    RegisterMessageHandler(ClassID(AudioListener), kOnDidAddComponent, &OnAddComponent, ClassID(Component));
}

void AudioListener::AddToManager()
{
    // Without this the first velocity would be measured from the origin, as a sudden jump.
    if (QueryTransform())
        m_LastPosition = GetTransform().GetPosition();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddListener(*this);
    ApplyFilters();
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveListener(*this);
}

void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || !manager->GetMasterGroup())
        return;
    std::vector<AudioKit::DSP*> units;
    CollectFilterDSPs(GetGameObjectPtr(), units, true);
    for (AudioKit::DSP* unit : units)
        AttachFilterDSP(unit, manager->GetMasterGroup(), kListenerSource);
}

// Covers AudioFilter components only; AudioManager::CloseAudio cleans up script filters itself.
void AudioListener::ReleaseFilters()
{
    GameObject* go = GetGameObjectPtr();
    if (!go)
        return;
    for (int i = 0; i < go->GetComponentCount(); i++)
        if (AudioFilter* filter = ObjectCast<AudioFilter>(go->GetComponentPtrAtIndex(i)))
            filter->ReleaseDSP();
}

void AudioListener::SettleUpdateMode()
{
    // 0 means undecided. The answer is kept, so the parent chain is searched once.
    if (m_UpdateMode == 0)
        m_UpdateMode = AudioManager::GetSourceUpdateMode(GetGameObjectPtr());
}

void AudioListener::Update()
{
    SettleUpdateMode();
    if (m_UpdateMode == 2)
        UpdateAttributes();
}

void AudioListener::FixedUpdate()
{
    SettleUpdateMode();
    if (m_UpdateMode == 1)
        UpdateAttributes();
}

void AudioListener::UpdateAttributes()
{
    if (!QueryTransform())
        return;
    Transform& transform = GetTransform();
    Vector3f position = transform.GetPosition();
    // Distance since the last call times the inverse step: 0.5 units in 0.02 seconds gives 25 per
    // second.
    Vector3f velocity = (position - m_LastPosition) * GetTimeManager().GetInvDeltaTime();
    // The fallback axes cover a direction that shrinks to zero length, for example under zero
    // scale.
    Vector3f up = NormalizeSafe(transform.TransformDirection(Vector3f(0, 1, 0)), Vector3f(0, 1, 0));
    Vector3f forward = NormalizeSafe(transform.TransformDirection(Vector3f(0, 0, 1)), Vector3f(0, 0, 1));
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetListenerAttributes(position, velocity, forward, up);
    m_LastPosition = position;
}

IMPLEMENT_CLASS(AudioListener)
IMPLEMENT_OBJECT_SERIALIZE(AudioListener)
