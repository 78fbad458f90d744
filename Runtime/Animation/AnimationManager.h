#pragma once
// Drives every Animation once per frame, or once per fixed step for those that animate physics.

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/GameManager.h"

class AnimationManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(AnimationManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(AnimationManager)
public:
    AnimationManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    ~AnimationManager() override;

    // The player loop's per-frame hook; inside a fixed step it runs the fixed-step list.
    void Update() override;

    void AddToNormalList(AnimationListNode& node) { m_Normal.push_back(node); }
    void AddToFixedList(AnimationListNode& node) { m_Fixed.push_back(node); }

private:
    List<AnimationListNode> m_Normal;
    List<AnimationListNode> m_Fixed;
};

AnimationManager& GetAnimationManager();
AnimationManager* GetAnimationManagerPtr();

template<class TransferFunction>
void AnimationManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
