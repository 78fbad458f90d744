/*
 * Owns the crowd that moves the agents and the single manager instance through which they reach
 * it. Initialize builds a crowd for a mesh, AddAgent hands out slots and doubles the crowd when it
 * is full, and Update steps the crowd before letting each agent read its slot. An agent knows its
 * slot by index and the slot knows its agent through userData, so both have to change together.
 * m_StoppedSpeed runs parallel to the slots: -1 means moving, any other value is the maximum speed
 * to restore.
 */
#include "Runtime/NavMesh/NavMeshManager.h"

#include <algorithm>

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/NavMesh/NavMeshAgent.h"

namespace
{
NavMeshManager* s_Manager = nullptr;

const dtMeshHeader* FirstTileHeader(const dtNavMesh& mesh)
{
    // A mesh may have no tiles, and a tile without data has a null header; callers get null for
    // both.
    if (mesh.getMaxTiles() <= 0)
        return nullptr;
    const dtMeshTile* tile = mesh.getTile(0);
    return tile ? tile->header : nullptr;
}

struct AvoidancePreset { unsigned char divisions, rings, depth; };
// Row i is installed at index i + 1 of the crowd's avoidance parameters.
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
    // The mesh is not owned here, only forgotten.
    m_NavMesh = nullptr;
    m_StoppedSpeed.clear();
}

void NavMeshManager::RemoveAllAgents(const dtNavMesh* mesh)
{
    // Agents survive when the same mesh is set again.
    if (!m_Crowd || m_NavMesh == mesh)
        return;
    // Removal goes through the agent so that it also clears its own crowd index. The count is the
    // crowd's capacity, so slots emptied on the way do not shift the loop.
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
    // For a different mesh the old crowd is already gone at this point, so the manager is left
    // without one.
    if (!header)
        return;

    if (!m_Crowd || m_NavMesh != mesh)
    {
        // The same mesh again keeps the crowd with its agents; a new crowd would drop them.
        ReleaseCrowd();
        // Set before NewCrowd, which reads it here and again on growth. A walkable radius of 0.5
        // allows agents up to 5.
        m_MaxAgentRadius = 10.0F * header->walkableRadius;
        m_Crowd = NewCrowd(kInitialCrowdCapacity, mesh);
        if (!m_Crowd)
            return;
        m_NavMesh = mesh;
        m_StoppedSpeed.assign(kInitialCrowdCapacity, -1.0F);
    }
    // Also done when the crowd was kept, so a new list of height fields takes effect on the same
    // mesh.
    InstallHeightQuery(*header, heightFields);
    InstallAvoidancePresets();
}

dtCrowd* NavMeshManager::NewCrowd(int capacity, const dtNavMesh* mesh) const
{
    dtCrowd* crowd = dtAllocCrowd();
    // The library's crowd only reads the mesh.
    if (crowd && !crowd->init(capacity, m_MaxAgentRadius, const_cast<dtNavMesh*>(mesh)))
    {
        dtFreeCrowd(crowd);
        crowd = nullptr;
    }
    return crowd;
}

// The library's crowd has a fixed capacity, so growing means a crowd twice the size that takes over
// every slot at the same index (agents keep their crowd index) with its path, target and velocities.
bool NavMeshManager::GrowCrowd()
{
    // This is the number of slots, used or not.
    const int capacity = m_Crowd->getAgentCount();
    dtCrowd* grown = NewCrowd(capacity * 2, m_NavMesh);
    // The old crowd has not been touched yet, so a failure leaves all agents as they were.
    if (!grown)
        return false;
    // A new crowd starts with default filters; the area costs and flags set on the old ones would
    // be lost.
    for (int i = 0; i < DT_CROWD_MAX_QUERY_FILTER_TYPE; ++i)
        *grown->getEditableFilter(i) = *m_Crowd->getFilter(i);
    for (int i = 0; i < capacity; ++i)
    {
        const dtCrowdAgent& from = *m_Crowd->getAgent(i);
        // Fresh crowds hand out the lowest free index, so every index is taken in order; holes are freed after.
        int slot = grown->addAgent(from.npos, &from.params);
        dtCrowdAgent& to = *grown->getEditableAgent(slot);
        // addAgent has built a corridor of its own from the nearest polygon. The reset restores
        // the old start and position, and setCorridor then adds the target and the path, which it
        // takes without a position.
        to.corridor.reset(from.corridor.getFirstPoly(), from.corridor.getPos());
        to.corridor.setCorridor(from.corridor.getTarget(), from.corridor.getPath(), from.corridor.getPathCount());
        to.ncorners = from.ncorners;
        std::copy(from.cornerVerts, from.cornerVerts + 3 * DT_CROWDAGENT_MAX_CORNERS, to.cornerVerts);
        std::copy(from.cornerFlags, from.cornerFlags + DT_CROWDAGENT_MAX_CORNERS, to.cornerFlags);
        std::copy(from.cornerPolys, from.cornerPolys + DT_CROWDAGENT_MAX_CORNERS, to.cornerPolys);
        to.state = from.state;
        to.partial = from.partial;
        to.topologyOptTime = from.topologyOptTime;
        to.desiredSpeed = from.desiredSpeed;
        dtVcopy(to.disp, from.disp);
        dtVcopy(to.dvel, from.dvel);
        dtVcopy(to.nvel, from.nvel);
        dtVcopy(to.vel, from.vel);
        to.targetState = from.targetState;
        to.targetRef = from.targetRef;
        dtVcopy(to.targetPos, from.targetPos);
        // The reference belongs to the old crowd's path queue and means nothing in the new one.
        to.targetPathqRef = DT_PATHQ_INVALID;
        to.targetReplan = from.targetReplan;
        // A request queued in the old crowd's path queue is asked again of the new one.
        if (to.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH || to.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE)
            to.targetState = DT_CROWDAGENT_TARGET_REQUESTING;
        to.targetReplanTime = from.targetReplanTime;
    }
    for (int i = 0; i < capacity; ++i)
        if (!m_Crowd->getAgent(i)->active)
            grown->removeAgent(i);
    // Freed only now, since the loops above read from its slots.
    dtFreeCrowd(m_Crowd);
    m_Crowd = grown;
    // Existing entries keep their values, so stopped agents stay stopped; only the added half
    // starts at -1.
    m_StoppedSpeed.resize(capacity * 2, -1.0F);
    InstallAvoidancePresets();
    // The height query still points at the query of the crowd just freed.
    if (m_HeightQuery)
        m_HeightQuery->SetNavQuery(m_Crowd->getNavMeshQuery());
    return true;
}

void NavMeshManager::InstallHeightQuery(const dtMeshHeader& header, const HeightFieldList* heightFields)
{
    if (!heightFields || heightFields->empty())
        return;
    if (!m_HeightQuery)
        m_HeightQuery = new HeightMeshQuery();
    // Lifts the asked point by slightly more than one climbable step: a climb of 0.4 gives 0.42,
    // so ground a full step above the agent still counts as below it.
    m_HeightQuery->Init(m_Crowd->getNavMeshQuery(), heightFields, 1.05F * header.walkableClimb);
}

void NavMeshManager::InstallAvoidancePresets()
{
    for (int i = 0; i < 4; ++i)
    {
        // Entry 0 is only read, as the source of the fields not set here; the presets go to
        // entries 1 to 4.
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
    // With no time passed, neither the crowd nor the agents' states are updated.
    if (dt == 0.0F)
        return;
    m_Crowd->update(dt, m_DebugInfo);
    // UpdateState runs code outside this class, so the crowd and its slots are fetched again on
    // each pass.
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
    // Update and RemoveAllAgents find the agent through this pointer, so an agent has to be
    // removed before it is destroyed.
    withOwner.userData = agent;
    const float pos[3] = { position.x, position.y, position.z };
    int slot = m_Crowd->addAgent(pos, &withOwner);
    // A full crowd refuses the agent; after growth it gets the first new index, for example 4 when
    // 4 slots became 8. If growing fails too, the result is -1.
    if (slot < 0 && GrowCrowd())
        slot = m_Crowd->addAgent(pos, &withOwner);
    if (slot >= 0)
        m_StoppedSpeed[slot] = -1.0F;
    return slot;
}

void NavMeshManager::RemoveAgent(int slot)
{
    if (!m_Crowd || slot < 0 || slot >= m_Crowd->getAgentCount())
        return;
    m_Crowd->removeAgent(slot);
    // Otherwise the next agent given this slot could count as stopped.
    m_StoppedSpeed[slot] = -1.0F;
}

bool NavMeshManager::IsAgentStopped(int slot) const
{
    // Zero counts as stopped, so an agent whose maximum speed was 0 is handled like the others.
    return m_Crowd && slot >= 0 && slot < (int)m_StoppedSpeed.size() && m_StoppedSpeed[slot] >= 0.0F;
}

void NavMeshManager::StopAgent(int slot)
{
    // A second stop would save the speed 0 set by the first, and the real one could not be
    // restored.
    if (!m_Crowd || slot < 0 || slot >= m_Crowd->getAgentCount() || IsAgentStopped(slot))
        return;
    dtCrowdAgent* agent = m_Crowd->getEditableAgent(slot);
    dtCrowdAgentParams params = agent->params;
    m_StoppedSpeed[slot] = params.maxSpeed;
    params.maxSpeed = 0.0F;
    m_Crowd->updateAgentParameters(slot, &params);
    // Clearing the velocities halts the agent at once instead of letting it slow down.
    dtVset(agent->vel, 0.0F, 0.0F, 0.0F);
    dtVset(agent->dvel, 0.0F, 0.0F, 0.0F);
    dtVset(agent->nvel, 0.0F, 0.0F, 0.0F);
}

void NavMeshManager::ResumeAgent(int slot)
{
    // This also covers a missing crowd and an index out of range.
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
    // Moving the end point is valid only within the polygon already requested; for another one the
    // caller has to request a new path.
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
    // Requires CreateNavMeshManager to have run; GetNavMeshManagerPtr returns null instead when
    // there is no manager.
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
    // Agents still holding an index are not told, but without a manager their GetSlot returns null
    // and RemoveFromManager just clears the index.
    delete s_Manager;
    s_Manager = nullptr;
}
