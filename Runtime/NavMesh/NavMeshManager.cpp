#include "Runtime/NavMesh/NavMeshManager.h"

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/NavMesh/NavMeshAgent.h"

namespace
{
NavMeshManager* s_Manager = nullptr;

const dtMeshHeader* FirstTileHeader(const dtNavMesh& mesh)
{
    if (mesh.getMaxTiles() <= 0)
        return nullptr;
    const dtMeshTile* tile = mesh.getTile(0);
    return tile ? tile->header : nullptr;
}

struct AvoidancePreset { unsigned char divisions, rings, depth; };
const AvoidancePreset kAvoidancePresets[] = { { 5, 2, 1 }, { 5, 2, 2 }, { 7, 2, 3 }, { 7, 3, 3 } };
}

NavMeshManager::~NavMeshManager()
{
    delete m_DebugInfo;
    ReleaseCrowd();
    delete m_HeightQuery;
}

void NavMeshManager::ReleaseCrowd()
{
    if (m_Crowd)
        dtFreeCrowd(m_Crowd);
    m_Crowd = nullptr;
    m_NavMesh = nullptr;
    m_StoppedSpeed.clear();
}

void NavMeshManager::RemoveAllAgents(const dtNavMesh* mesh)
{
    if (!m_Crowd || m_NavMesh == mesh)
        return;
    for (int i = 0; i < m_Crowd->getAgentCount(); ++i)
    {
        const dtCrowdAgent* slot = m_Crowd->getAgent(i);
        if (slot && slot->active && slot->params.userData)
            static_cast<NavMeshAgent*>(slot->params.userData)->RemoveFromManager();
    }
    ReleaseCrowd();
}

void NavMeshManager::Initialize(const dtNavMesh* mesh, const HeightFieldList* heightFields)
{
    RemoveAllAgents(mesh);
    if (!mesh)
    {
        ReleaseCrowd();
        return;
    }
    const dtMeshHeader* header = FirstTileHeader(*mesh);
    if (!header)
        return;

    if (!m_Crowd || m_NavMesh != mesh)
    {
        // The same mesh again keeps the crowd with its agents; initialising it would drop them.
        if (!m_Crowd)
            m_Crowd = dtAllocCrowd();
        if (!m_Crowd)
            return;
        // The library's crowd only reads the mesh.
        if (!m_Crowd->init(kCrowdCapacity, 10.0F * header->walkableRadius, const_cast<dtNavMesh*>(mesh)))
        {
            ReleaseCrowd();
            return;
        }
        m_NavMesh = mesh;
        m_StoppedSpeed.assign(kCrowdCapacity, -1.0F);
    }
    InstallHeightQuery(*header, heightFields);
    InstallAvoidancePresets();
}

void NavMeshManager::InstallHeightQuery(const dtMeshHeader& header, const HeightFieldList* heightFields)
{
    if (!heightFields || heightFields->empty())
        return;
    if (!m_HeightQuery)
        m_HeightQuery = new HeightMeshQuery();
    m_HeightQuery->Init(m_Crowd->getNavMeshQuery(), heightFields, 1.05F * header.walkableClimb);
}

void NavMeshManager::InstallAvoidancePresets()
{
    for (int i = 0; i < 4; ++i)
    {
        dtObstacleAvoidanceParams params = *m_Crowd->getObstacleAvoidanceParams(0);
        params.adaptiveDivs = kAvoidancePresets[i].divisions;
        params.adaptiveRings = kAvoidancePresets[i].rings;
        params.adaptiveDepth = kAvoidancePresets[i].depth;
        m_Crowd->setObstacleAvoidanceParams(i + 1, &params);
    }
}

void NavMeshManager::Update()
{
    if (!m_Crowd || !m_Crowd->getNavMeshQuery())
        return;
    TimeManager* time = GetTimeManagerPtr();
    float dt = time ? time->GetDeltaTime() : 0.0F;
    if (dt == 0.0F)
        return;
    m_Crowd->update(dt, m_DebugInfo);
    for (int i = 0; m_Crowd && i < m_Crowd->getAgentCount(); ++i)
    {
        const dtCrowdAgent* slot = m_Crowd->getAgent(i);
        if (slot && slot->active && slot->params.userData)
            static_cast<NavMeshAgent*>(slot->params.userData)->UpdateState(dt);
    }
}

int NavMeshManager::AddAgent(NavMeshAgent* agent, const Vector3f& position, const dtCrowdAgentParams& params)
{
    if (!m_Crowd)
        return -1;
    dtCrowdAgentParams withOwner = params;
    withOwner.userData = agent;
    const float pos[3] = { position.x, position.y, position.z };
    int slot = m_Crowd->addAgent(pos, &withOwner);
    if (slot >= 0)
        m_StoppedSpeed[slot] = -1.0F;
    return slot;
}

void NavMeshManager::RemoveAgent(int slot)
{
    if (!m_Crowd || slot < 0 || slot >= m_Crowd->getAgentCount())
        return;
    m_Crowd->removeAgent(slot);
    m_StoppedSpeed[slot] = -1.0F;
}

bool NavMeshManager::IsAgentStopped(int slot) const
{
    return m_Crowd && slot >= 0 && slot < (int)m_StoppedSpeed.size() && m_StoppedSpeed[slot] >= 0.0F;
}

void NavMeshManager::StopAgent(int slot)
{
    if (!m_Crowd || slot < 0 || slot >= m_Crowd->getAgentCount() || IsAgentStopped(slot))
        return;
    dtCrowdAgent* agent = m_Crowd->getEditableAgent(slot);
    dtCrowdAgentParams params = agent->params;
    m_StoppedSpeed[slot] = params.maxSpeed;
    params.maxSpeed = 0.0F;
    m_Crowd->updateAgentParameters(slot, &params);
    dtVset(agent->vel, 0.0F, 0.0F, 0.0F);
    dtVset(agent->dvel, 0.0F, 0.0F, 0.0F);
    dtVset(agent->nvel, 0.0F, 0.0F, 0.0F);
}

void NavMeshManager::ResumeAgent(int slot)
{
    if (!IsAgentStopped(slot))
        return;
    dtCrowdAgentParams params = m_Crowd->getAgent(slot)->params;
    params.maxSpeed = m_StoppedSpeed[slot];
    m_StoppedSpeed[slot] = -1.0F;
    m_Crowd->updateAgentParameters(slot, &params);
}

bool NavMeshManager::AdjustMoveTarget(int slot, dtPolyRef polygon, const float* position)
{
    if (!m_Crowd || slot < 0 || slot >= m_Crowd->getAgentCount())
        return false;
    dtCrowdAgent* agent = m_Crowd->getEditableAgent(slot);
    if (!agent->active || agent->targetRef != polygon)
        return false;
    dtVcopy(agent->targetPos, position);
    // A path already planned ends on the same polygon: only its end point moves.
    if (agent->targetState == DT_CROWDAGENT_TARGET_VALID)
    {
        const dtQueryFilter* filter = m_Crowd->getFilter(agent->params.queryFilterType);
        agent->corridor.moveTargetPosition(position, const_cast<dtNavMeshQuery*>(m_Crowd->getNavMeshQuery()), filter);
    }
    return true;
}

NavMeshManager& GetNavMeshManager()
{
    return *s_Manager;
}

NavMeshManager* GetNavMeshManagerPtr()
{
    return s_Manager;
}

void CreateNavMeshManager()
{
    if (!s_Manager)
        s_Manager = new NavMeshManager();
}

void DestroyNavMeshManager()
{
    delete s_Manager;
    s_Manager = nullptr;
}
