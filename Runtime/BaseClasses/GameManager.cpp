/*
 * Holds the table that maps slot numbers to manager objects, and the class name of each slot.
 * Lookups and SetManagerByIndex check the slot range first, so a bad slot yields null, an empty
 * name or no change. InitializeManagerClassIDsGlobal turns the names into class IDs and stores
 * them in the same table. The table does not own its managers: a manager clears its own entries
 * when it is destroyed.
 */
#include "Runtime/BaseClasses/GameManager.h"

#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
// Zero-initialized, so a slot reads as null until it is filled.
ManagerContext gManagerTable = {};

// The order must match ManagerContext::Slot: entry 7, for example, belongs to kTimeManager.
const char* const kManagerClassNames[ManagerContext::kManagerCount] = {
    "PlayerSettings", "InputManager", "TagManager", "AudioManager", "ScriptMapper", "MonoManager",
    "RenderManager", "TimeManager", "AnimationManager", "DelayedCallManager", "PhysicsManager",
    "BuildSettings", "NotificationManager", "QualitySettings", "ResourceManager", "NetworkManager",
    "MasterServerInterface", "NavMeshLayers", "Scene", "RenderSettings", "HaloManager",
    "LightmapSettings", "NavMeshSettings",
};

bool IsValidSlot(int slot)
{
    return slot >= 0 && slot < ManagerContext::kManagerCount;
}
}

GameManager::~GameManager()
{
    // Searches the whole table because a manager does not store its slot; a slot since given to
    // another manager is left alone.
    for (Object*& manager : gManagerTable.m_Managers)
    {
        if (manager == this)
            manager = nullptr;
    }
}

const char* GlobalGameManager::GetName() const
{
    return ClassIDToString(GetClassID()).c_str();
}

const char* LevelGameManager::GetName() const
{
    return ClassIDToString(GetClassID()).c_str();
}

const char* GetManagerClassName(int slot)
{
    return IsValidSlot(slot) ? kManagerClassNames[slot] : "";
}

Object* GetManagerByIndex(int slot)
{
    return IsValidSlot(slot) ? gManagerTable.m_Managers[slot] : nullptr;
}

Object* GetManagerIfExists(int slot)
{
    return GetManagerByIndex(slot);
}

Object* GetManagerPtrByIndex(int slot)
{
    return GetManagerByIndex(slot);
}

void SetManagerByIndex(int slot, Object* manager)
{
    if (IsValidSlot(slot))
        gManagerTable.m_Managers[slot] = manager;
}

ManagerContext& GetManagerTable()
{
    return gManagerTable;
}

void InitializeManagerClassIDs(ManagerContext& table)
{
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        table.m_ManagerClassIDs[slot] = -1;
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        table.m_ManagerClassIDs[slot] = Object::StringToClassID(kManagerClassNames[slot]);
}

void InitializeManagerClassIDsGlobal()
{
    InitializeManagerClassIDs(gManagerTable);
}

bool IsGamePlaying()
{
    return true;
}

IMPLEMENT_CLASS(GameManager)
IMPLEMENT_CLASS(GlobalGameManager)
IMPLEMENT_CLASS(LevelGameManager)
IMPLEMENT_OBJECT_SERIALIZE(GlobalGameManager)
IMPLEMENT_OBJECT_SERIALIZE_WITH_ROOT_TYPE(LevelGameManager, "GameManager")
