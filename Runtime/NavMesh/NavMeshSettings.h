#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"

// Names the type of the scene's navigation mesh reference; the asset class itself is not built
// in this player, so the reference never resolves.
struct NavMeshAssetType
{
    static const char* GetClassStringStatic() { return "NavMesh"; }
};

// The scene's navigation settings: which navigation mesh the manager steers agents on.
class NavMeshSettings : public LevelGameManager
{
public:
    REGISTER_DERIVED_CLASS(NavMeshSettings, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE(NavMeshSettings)

    NavMeshSettings(MemLabelId label, ObjectCreationMode mode);

    // Create the navigation manager and hook it into the player loop; undo both.
    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(int awakeMode) override;
    void Reset() override {}

    PPtr<NavMeshAssetType>& GetNavMeshReference() { return m_NavMesh; }

private:
    PPtr<NavMeshAssetType> m_NavMesh;
};

template<class TransferFunction>
void NavMeshSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_NavMesh, "m_NavMesh");
}
