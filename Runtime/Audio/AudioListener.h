#pragma once
// The ear of the scene: hands its position and orientation to the kit as
// listener 0 and puts the filters of its game object on the whole mix.

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Numerics/Vector3.h"

class AudioListener : public AudioBehaviour
{
    REGISTER_DERIVED_CLASS(AudioListener, AudioBehaviour)
    DECLARE_OBJECT_SERIALIZE(AudioListener)
public:
    AudioListener(MemLabelId label, ObjectCreationMode mode);
    ~AudioListener() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void ApplyFilters();
    void ReleaseFilters();
    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    int GetUpdateMode() const { return m_UpdateMode; }
    AudioListenerNode& GetNode() { return m_Node; }

private:
    void UpdateAttributes();
    void SettleUpdateMode();

    Vector3f m_LastPosition;
    int m_UpdateMode;
    AudioListenerNode m_Node;
};

template<class TransferFunction>
void AudioListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
