#include "Runtime/Animation/AnimationManager.h"

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

AnimationManager::~AnimationManager()
{
    m_Normal.clear();
    m_Fixed.clear();
}

void AnimationManager::Update()
{
    TimeManager& time = GetTimeManager();
    const double now = time.GetCurTime();
    List<AnimationListNode>& chosen = time.IsUsingFixedTimeStep() ? m_Fixed : m_Normal;
    // Each node goes back onto the chosen list before its update: one that leaves the list (or
    // is removed by another) during the walk is simply not visited.
    List<AnimationListNode> waiting;
    waiting.swap(chosen);
    while (!waiting.empty())
    {
        AnimationListNode& node = waiting.front();
        chosen.push_back(node);
        node->UpdateAnimation(now);
    }
    waiting.clear();
}

AnimationManager& GetAnimationManager()
{
    return *GetAnimationManagerPtr();
}

AnimationManager* GetAnimationManagerPtr()
{
    return static_cast<AnimationManager*>(GetManagerIfExists(ManagerContext::kAnimationManager));
}

IMPLEMENT_CLASS(AnimationManager)
IMPLEMENT_OBJECT_SERIALIZE(AnimationManager)
