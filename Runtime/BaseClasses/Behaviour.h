#pragma once

#include <map>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/LinkedList.h"

class Behaviour;
typedef ListNode<Behaviour> BehaviourListNode;

// A component that can be switched on and off. It is in its update lists (or
// its subsystem's registries) exactly while it is enabled and its game object
// is active; every change of either goes through UpdateEnabledState.
class Behaviour : public Component
{
public:
    REGISTER_DERIVED_ABSTRACT_CLASS(Behaviour, Component)
    DECLARE_OBJECT_SERIALIZE(Behaviour)

    Behaviour(MemLabelId label, ObjectCreationMode mode);

    // Create and delete the four update lists.
    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(int mode) override;
    void Deactivate(DeactivateOperation operation) override;

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void SetEnabled(bool enabled);
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;


    bool GetEnabled() const { return m_Enabled != 0; }
    bool IsAddedToManager() const { return m_IsAdded != 0; }
    void UpdateEnabledState(bool active);

public:
    ~Behaviour() override;

    unsigned char m_Enabled;

private:
    unsigned char m_IsAdded;
};

// One per-frame update list: behaviours grouped by execution order, each
// group with the list that runs and the list of those added since its last pass.
class BaseBehaviourManager
{
public:
    virtual ~BaseBehaviourManager();
    virtual void Update() = 0;

    void AddBehaviour(BehaviourListNode& node, int executionOrder);
    void RemoveBehaviour(BehaviourListNode& node);
    void IntegrateLists();

protected:
    typedef List<BehaviourListNode> BehaviourList;
    struct Lists
    {
        BehaviourList active;
        BehaviourList pending;
    };
    typedef std::map<int, Lists*> Entries;

    template<class Call> void CommonUpdate(Call call);

    Entries m_Lists;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

BaseBehaviourManager& GetBehaviourManager();
BaseBehaviourManager& GetFixedBehaviourManager();
BaseBehaviourManager& GetLateBehaviourManager();
BaseBehaviourManager& GetUpdateManager();
