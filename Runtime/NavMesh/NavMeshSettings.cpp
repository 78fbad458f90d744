/*
 * Ties the navigation manager's lifetime to the settings class and lets the player loop drive it.
 * The manager is created before its update service is installed, and the service is withdrawn
 * before the manager is destroyed. An awake that gets past its early return empties the crowd.
 */
#include "Runtime/NavMesh/NavMeshSettings.h"

#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
class NavMeshPlayerLoop : public NavigationServices
{
public:
    void UpdateNavMesh() override
    {
        if (NavMeshManager* manager = GetNavMeshManagerPtr())
            manager->Update();
    }
};

NavMeshPlayerLoop s_PlayerLoop;
}

NavMeshSettings::NavMeshSettings(MemLabelId label, ObjectCreationMode mode)
    : LevelGameManager(label, mode)
{
}

void NavMeshSettings::InitializeClass()
{
    CreateNavMeshManager();
    InstallPlayerLoopService<NavigationServices>(&s_PlayerLoop);
}

void NavMeshSettings::CleanupClass()
{
    InstallPlayerLoopService<NavigationServices>(nullptr);
    DestroyNavMeshManager();
}

void NavMeshSettings::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    // During play, an awake with mode 0 leaves the running crowd and its agents alone.
    if (awakeMode == 0 && IsGamePlaying())
        return;
    // Without the navigation mesh asset class the reference resolves to nothing, and the scene
    // has no mesh: the crowd is emptied.
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
        manager->Initialize(nullptr, nullptr);
}

IMPLEMENT_CLASS(NavMeshSettings)
IMPLEMENT_OBJECT_SERIALIZE(NavMeshSettings)
