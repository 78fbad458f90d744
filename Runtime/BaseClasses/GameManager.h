/*
 * Declares the manager base classes and the table through which managers are reached. GameManager
 * gives its hooks empty defaults, so a manager overrides just those it needs. The global and level
 * branches each supply a GetName and a Transfer with no fields. ManagerContext numbers the slots,
 * and the free functions after it read and fill the table by those numbers.
 */
#pragma once
// Managers: engine services that are objects themselves, reached through one table of slots.

#include "Runtime/BaseClasses/BaseObject.h"

struct Vector3f;

class GameManager : public Object
{
    REGISTER_DERIVED_ABSTRACT_CLASS(GameManager, Object)
public:
    GameManager(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    // Takes the manager out of the table, so that no slot keeps a dangling pointer.
    ~GameManager() override;

    // Per-frame hooks the player loop calls on the managers that implement them.
    virtual void UpdateCharacterControllers() {}
    virtual void BeforeFixedSteps() {}
    virtual void BeforeRendering() {}
    virtual void FixedUpdate() {}
    virtual void AfterFixedSteps() {}
    virtual void AfterWorldDestroyed() {}
    virtual Object* Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, int layerMask)
    {
        return nullptr;
    }
    virtual void ZeroTimeScaleUpdate() {}
    virtual void Disconnect() {}
    virtual void Update() {}
};

class GlobalGameManager : public GameManager
{
    REGISTER_DERIVED_ABSTRACT_CLASS(GlobalGameManager, GameManager)
    DECLARE_OBJECT_SERIALIZE(GlobalGameManager)
public:
    GlobalGameManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}
    const char* GetName() const override;
};

class LevelGameManager : public GameManager
{
    REGISTER_DERIVED_ABSTRACT_CLASS(LevelGameManager, GameManager)
    DECLARE_OBJECT_SERIALIZE(LevelGameManager)
public:
    LevelGameManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}
    const char* GetName() const override;
};

// Does not call Super::Transfer, so a derived manager that chains up to here gets no base fields.
template<class TransferFunction>
void GlobalGameManager::Transfer(TransferFunction& transfer) {}

template<class TransferFunction>
void LevelGameManager::Transfer(TransferFunction& transfer) {}

// The manager table: slots 0-17 hold global managers, 18-22 level managers.
struct ManagerContext
{
    // These numbers index both arrays below and the name list in GameManager.cpp, so a new slot
    // needs a name at the same position there.
    enum Slot
    {
        kPlayerSettings = 0,
        kInputManager,
        kTagManager,
        kAudioManager,
        kScriptMapper,
        kMonoManager,
        kRenderManager,
        kTimeManager,
        kAnimationManager,
        kDelayedCallManager,
        kPhysicsManager,
        kBuildSettings,
        kNotificationManager,
        kQualitySettings,
        kResourceManager,
        kNetworkManager,
        kMasterServerInterface,
        kNavMeshLayers,
        // Has the value 18, which kScene takes over, so the level managers follow without a gap:
        // kNavMeshSettings is 22 and kManagerCount 23.
        kGlobalManagerCount,
        kScene = kGlobalManagerCount,
        kRenderSettings,
        kHaloManager,
        kLightmapSettings,
        kNavMeshSettings,
        kManagerCount,
    };

    Object* m_Managers[kManagerCount];
    // Filled from the slot names by InitializeManagerClassIDs, whether or not the slot holds a
    // manager.
    int m_ManagerClassIDs[kManagerCount];
};

// The registry name of each slot's class.
const char* GetManagerClassName(int slot);

// Null for an empty slot and for one outside 0 to 22; the next two functions return the same.
Object* GetManagerByIndex(int slot);
Object* GetManagerIfExists(int slot);
Object* GetManagerPtrByIndex(int slot);
// Replaces the pointer without destroying the manager that was there.
void SetManagerByIndex(int slot, Object* manager);
ManagerContext& GetManagerTable();
void InitializeManagerClassIDs(ManagerContext& table);
void InitializeManagerClassIDsGlobal();

// The world always runs in the player.
bool IsGamePlaying();
