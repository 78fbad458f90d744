/*
 * Keeps each behaviour's manager membership in step with its enabled flag and active state, and
 * runs the per-order update passes. Enabling, loading and deactivating all funnel into
 * UpdateEnabledState, which calls the subclass's AddToManager or RemoveFromManager only on a
 * change. Nodes handed to a manager wait in a pending list until a pass merges them into the
 * active one. InitializeClass must run before the global getters are used, since they dereference
 * the manager pointers unchecked.
 */
#include "Runtime/BaseClasses/Behaviour.h"

#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

Behaviour::Behaviour(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_Enabled(1), m_IsAdded(0)
{
}

Behaviour::~Behaviour()
{
}

void Behaviour::UpdateEnabledState(bool active)
{
    // With m_Enabled 1 and m_IsAdded 1, a call with active false gives false against true, so the
    // behaviour is removed; a second such call returns early.
    bool shouldBeAdded = active && m_Enabled;
    if (shouldBeAdded == (m_IsAdded != 0))
        return;
    // Set first: the manager calls may re-enter through script code.
    m_IsAdded = shouldBeAdded;
    if (shouldBeAdded)
        AddToManager();
    else
        RemoveFromManager();
}

void Behaviour::SetEnabled(bool enabled)
{
    if ((m_Enabled != 0) == enabled)
        return;
    // Stored before the update because UpdateEnabledState reads m_Enabled.
    m_Enabled = enabled;
    UpdateEnabledState(IsActive());
}

void Behaviour::AwakeFromLoad(int mode)
{
    Super::AwakeFromLoad(mode);
    UpdateEnabledState(IsActive());
}

void Behaviour::Deactivate(DeactivateOperation operation)
{
    // Passes false whatever IsActive says and leaves m_Enabled alone, so a later AwakeFromLoad on
    // an active object adds the behaviour again.
    UpdateEnabledState(false);
}

IMPLEMENT_CLASS(Behaviour)

template<class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask | kTreatIntegerValueAsBoolean);
    transfer.Align();
}

// ------------------------------------------------------------ update lists

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (Entries::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        it->second->active.clear();
        it->second->pending.clear();
        delete it->second;
    }
    m_Lists.clear();
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    // A new order gets a null entry from operator[], filled below. The map sorts by key, so order
    // -100 runs before order 0.
    Lists*& lists = m_Lists[executionOrder];
    if (lists == nullptr)
        lists = new Lists();
    lists->pending.push_back(node);
}

void BaseBehaviourManager::RemoveBehaviour(BehaviourListNode& node)
{
    node.RemoveFromList();
}

void BaseBehaviourManager::IntegrateLists()
{
    for (Entries::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
        it->second->active.append(it->second->pending);
}

template<class Call>
void BaseBehaviourManager::CommonUpdate(Call call)
{
    IntegrateLists();
    // A call may add a new order to the map without invalidating the iterator. If order 0 adds the
    // first behaviour of order 100, this loop reaches that group but finds its active list empty,
    // so it first runs next pass.
    for (Entries::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        // Each node moves back to the active list before its call, so a
        // behaviour removed during the pass leaves whichever list holds it
        // and one added during the pass waits in the pending list.
        BehaviourList running;
        running.swap(it->second->active);
        while (!running.empty())
        {
            BehaviourListNode& node = running.front();
            it->second->active.push_back(node);
            call(*node.GetData());
        }
    }
}

void BehaviourManager::Update()
{
    CommonUpdate([](Behaviour& behaviour) { behaviour.Update(); });
}

void FixedBehaviourManager::Update()
{
    CommonUpdate([](Behaviour& behaviour) { behaviour.FixedUpdate(); });
}

void LateBehaviourManager::Update()
{
    CommonUpdate([](Behaviour& behaviour) { behaviour.LateUpdate(); });
}

void UpdateManager::Update()
{
    // Makes the same Update call as BehaviourManager, but over its own separate lists.
    CommonUpdate([](Behaviour& behaviour) { behaviour.Update(); });
}

namespace
{
BehaviourManager* g_BehaviourManager = nullptr;
FixedBehaviourManager* g_FixedBehaviourManager = nullptr;
LateBehaviourManager* g_LateBehaviourManager = nullptr;
UpdateManager* g_UpdateManager = nullptr;
}

void Behaviour::InitializeClass()
{
    g_BehaviourManager = new BehaviourManager();
    g_FixedBehaviourManager = new FixedBehaviourManager();
    g_LateBehaviourManager = new LateBehaviourManager();
    g_UpdateManager = new UpdateManager();
}

void Behaviour::CleanupClass()
{
    delete g_BehaviourManager;
    g_BehaviourManager = nullptr;
    delete g_FixedBehaviourManager;
    g_FixedBehaviourManager = nullptr;
    delete g_LateBehaviourManager;
    g_LateBehaviourManager = nullptr;
    delete g_UpdateManager;
    g_UpdateManager = nullptr;
}

BaseBehaviourManager& GetBehaviourManager() { return *g_BehaviourManager; }
BaseBehaviourManager& GetFixedBehaviourManager() { return *g_FixedBehaviourManager; }
BaseBehaviourManager& GetLateBehaviourManager() { return *g_LateBehaviourManager; }
BaseBehaviourManager& GetUpdateManager() { return *g_UpdateManager; }

IMPLEMENT_OBJECT_SERIALIZE(Behaviour)
