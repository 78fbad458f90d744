#pragma once
// The process-wide owner of the crowd that steers every navigation agent on the scene's mesh.

#include <vector>

#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>

#include "Runtime/NavMesh/HeightMeshQuery.h"
#include "Runtime/Numerics/Vector3.h"

class NavMeshAgent;

class NavMeshManager
{
public:
    // The crowd starts small and doubles when an agent finds it full.
    enum { kInitialCrowdCapacity = 4, kMaxPathResult = 100 };

    NavMeshManager() = default;
    ~NavMeshManager();
    NavMeshManager(const NavMeshManager&) = delete;
    NavMeshManager& operator=(const NavMeshManager&) = delete;

    // Points the crowd at mesh (agents of another mesh leave first); null empties the crowd.
    void Initialize(const dtNavMesh* mesh, const HeightFieldList* heightFields);
    // Advances the crowd by the frame's delta time and runs every agent's step.
    void Update();
    // Tells every agent to leave and empties the crowd unless it already runs on mesh.
    void RemoveAllAgents(const dtNavMesh* mesh);

    dtCrowd* GetCrowd() const { return m_Crowd; }
    const dtNavMesh* GetNavMesh() const { return m_Crowd ? m_NavMesh : nullptr; }
    HeightMeshQuery* GetHeightQuery() const { return m_HeightQuery; }

    // A crowd slot for agent at position (the crowd grows when full), or -1 without a crowd.
    int AddAgent(NavMeshAgent* agent, const Vector3f& position, const dtCrowdAgentParams& params);
    void RemoveAgent(int slot);

    // Holds a slot in place (the crowd keeps its path) and lets it move again.
    void StopAgent(int slot);
    void ResumeAgent(int slot);
    bool IsAgentStopped(int slot) const;
    // Moves the end of the slot's current target on its polygon without planning a new path.
    bool AdjustMoveTarget(int slot, dtPolyRef polygon, const float* position);

private:
    void ReleaseCrowd();
    void InstallHeightQuery(const dtMeshHeader& header, const HeightFieldList* heightFields);
    void InstallAvoidancePresets();
    dtCrowd* NewCrowd(int capacity, const dtNavMesh* mesh) const;
    bool GrowCrowd();

    dtCrowd* m_Crowd = nullptr;
    dtCrowdAgentDebugInfo* m_DebugInfo = nullptr;
    HeightMeshQuery* m_HeightQuery = nullptr;
    const dtNavMesh* m_NavMesh = nullptr;
    float m_MaxAgentRadius = 0.0F;
    // The speed each stopped slot had; negative while the slot moves.
    std::vector<float> m_StoppedSpeed;
};

NavMeshManager& GetNavMeshManager();
NavMeshManager* GetNavMeshManagerPtr();
void CreateNavMeshManager();
void DestroyNavMeshManager();
