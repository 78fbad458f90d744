/*
 * Ties a game object to one slot of the crowd that NavMeshManager owns. AddToManager takes the
 * slot; after each crowd step the manager calls UpdateState, which stops or resumes the agent,
 * replans if needed and then copies position and heading to the transform. crowdIndex is -1
 * outside the crowd, and targetPolyRef is -1 while no destination is requested; SetDestination
 * uses the latter to choose between a new path request and a mere shift of the end point.
 */
#include "Runtime/NavMesh/NavMeshAgent.h"

#include <cmath>
#include <cstring>

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/Numerics/Quaternion.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const float kTwoPi = 6.2831853F;
// Stands for a distance that is not known and for a heading not yet read from the transform.
const float kInfinity = std::numeric_limits<float>::infinity();

dtCrowd* GetCrowd()
{
    NavMeshManager* manager = GetNavMeshManagerPtr();
    return manager ? manager->GetCrowd() : nullptr;
}

void DefaultSlotParameters(dtCrowdAgentParams& params)
{
    // Fields not set below stay zero, including userData, which the manager fills in when the
    // agent is added.
    std::memset(&params, 0, sizeof(params));
    params.radius = 0.5F;
    params.height = 2.0F;
    params.maxAcceleration = 8.0F;
    params.maxSpeed = 3.5F;
    // The ranges follow from the radius: 0.5 gives 6 for neighbours and 15 for path optimisation.
    // They are not recomputed if the radius is changed later.
    params.collisionQueryRange = params.radius * 12.0F;
    params.pathOptimizationRange = params.radius * 30.0F;
    params.separationWeight = 2.0F;
    params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    // The manager installs its avoidance presets from index 1, so 3 selects its third row, { 7, 2,
    // 3 }.
    params.obstacleAvoidanceType = 3;
    params.queryFilterType = 0;
}
}

float NavMeshDeltaAngle(float from, float to)
{
    // Differences above half a turn become the shorter turn the other way: from 0 to 3/2 pi comes
    // out as -pi/2.
    float delta = CurveRepeat(to - from, kTwoPi);
    if (delta > kTwoPi * 0.5F)
        delta -= kTwoPi;
    return delta;
}

float NavMeshTurnHeading(float heading, float vx, float vz, float angularSpeedDegrees, float dt)
{
    // Below a speed of about 0.03 the direction of the velocity means little, so the heading is
    // kept.
    if (vx * vx + vz * vz <= 0.001F)
        return heading;
    // The arguments are x, then z, so heading 0 looks along +z and grows towards +x.
    float delta = NavMeshDeltaAngle(heading, std::atan2(vx, vz));
    float speed = std::sqrt(vx * vx + vz * vz);
    // A fast agent turns at most at its angular speed; a slow one by a share of the remaining
    // angle, so that it settles without overshooting.
    float maxStep = dt * std::min(angularSpeedDegrees * kTwoPi / 360.0F, std::fabs(delta) * (speed + 1.0F));
    // A long frame could still pass the goal: a remaining angle of 0.1 at speed 3 and dt 0.5
    // allows a step of 0.2, which is cut to 0.1 here.
    float step = std::min(std::fabs(delta), maxStep);
    return heading + (delta < 0.0F ? -step : step);
}

NavMeshAgent::NavMeshAgent(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , destination(0.0F, 0.0F, 0.0F)
{
    // AddAgent copies these values, so later changes through GetSlotParameters reach the crowd
    // only when the agent is added again.
    DefaultSlotParameters(m_SlotParams);
}

const dtCrowdAgent* NavMeshAgent::GetSlot() const
{
    dtCrowd* crowd = GetCrowd();
    // The Has and Is queries below all answer false when there is no slot.
    if (!crowd || crowdIndex < 0)
        return nullptr;
    return crowd->getAgent(crowdIndex);
}

bool NavMeshAgent::LogIfOutsideCrowd(const char* operation) const
{
    // True means that the caller must give up; after false it may use the crowd and the slot
    // without testing them.
    if (crowdIndex != -1 && GetSlot())
        return false;
    ErrorString(Format("\"%s\" can only be called on an active agent that has been placed on a NavMesh.", operation));
    return true;
}

void NavMeshAgent::AddToManager()
{
    NavMeshManager* manager = GetNavMeshManagerPtr();
    if (!manager || crowdIndex != -1)
        return;
    Vector3f position = GetTransform().GetPosition();
    // The crowd tracks the point on the ground: with baseOffset 1, a transform at height 3 joins
    // at height 2. UpdateTransform applies the offset again on the way back.
    position.y -= baseOffset;
    // A refused agent gets -1, the same value as "not in the crowd", so a later call tries again.
    crowdIndex = manager->AddAgent(this, position, m_SlotParams);
    targetPolyRef = -1;
}

void NavMeshAgent::RemoveFromManager()
{
    if (crowdIndex == -1)
        return;
    // The manager may already be gone; the index is cleared in either case.
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
        manager->RemoveAgent(crowdIndex);
    crowdIndex = -1;
    targetPolyRef = -1;
}

bool NavMeshAgent::SetDestination(const Vector3f& target)
{
    if (LogIfOutsideCrowd("SetDestination"))
        return false;
    dtCrowd* crowd = GetCrowd();
    const dtQueryFilter* filter = crowd->getFilter(GetSlot()->params.queryFilterType);
    const float point[3] = { target.x, target.y, target.z };
    dtPolyRef polygon = 0;
    float nearest[3];
    dtStatus status = crowd->getNavMeshQuery()->findNearestPoly(point, crowd->getQueryExtents(), filter, &polygon, nearest);
    // The search can succeed and still find no polygon within the query extents, so the reference
    // is tested as well.
    if (dtStatusFailed(status) || polygon == 0)
        return false;

    // A target on the polygon already requested only moves the end point, which saves planning a
    // whole new path.
    if (targetPolyRef == -1 || (dtPolyRef)targetPolyRef != polygon)
    {
        if (!crowd->requestMoveTarget(crowdIndex, polygon, nearest))
            return false;
        targetPolyRef = (int)polygon;
    }
    else if (!GetNavMeshManager().AdjustMoveTarget(crowdIndex, (dtPolyRef)targetPolyRef, nearest))
    {
        return false;
    }
    // Keeps the point snapped to the mesh, not the one passed in; UpdateState sends it again when
    // it replans.
    destination = Vector3f(nearest[0], nearest[1], nearest[2]);
    SetFlag(kStoppedOnRequest, false);
    return true;
}

void NavMeshAgent::ResetPath()
{
    if (LogIfOutsideCrowd("ResetPath"))
        return;
    GetCrowd()->resetMoveTarget(crowdIndex);
    // Resetting the target leaves the old corners and corridor in the slot. The corridor is cut
    // down to the agent's current polygon and position so that nothing remains to be followed.
    dtCrowdAgent* slot = GetCrowd()->getEditableAgent(crowdIndex);
    slot->ncorners = 0;
    slot->corridor.reset(slot->corridor.getFirstPoly(), slot->npos);
    SetFlag(kWithinStoppingDistance, false);
    SetFlag(kStoppedOnRequest, false);
    // Makes the next SetDestination request a full path even for the same polygon.
    targetPolyRef = -1;
}

float NavMeshAgent::GetRemainingDistance() const
{
    if (LogIfOutsideCrowd("GetRemainingDistance"))
        return kInfinity;
    const dtCrowdAgent* slot = GetSlot();
    // The slot holds only the next few corners. The distance is known only if the last of them
    // ends the path, and it is measured as a straight line from the agent, not summed over the
    // corners.
    int n = slot->ncorners;
    if (n > 0)
    {
        // The library also marks the end of a partial path, where it stops short of the target.
        if ((slot->cornerFlags[n - 1] & DT_STRAIGHTPATH_END) && !slot->partial)
            return dtVdist(slot->npos, &slot->cornerVerts[(n - 1) * 3]);
        return kInfinity;
    }
    if (slot->state == DT_CROWDAGENT_STATE_WALKING)
        return dtVdist(slot->npos, slot->targetPos);
    return kInfinity;
}

bool NavMeshAgent::HasPath() const
{
    const dtCrowdAgent* slot = GetSlot();
    // While crossing a link the crowd keeps no corners, yet the agent is still on its path.
    return slot && targetPolyRef != -1 && (slot->ncorners > 0 || slot->state == DT_CROWDAGENT_STATE_OFFMESH);
}

bool NavMeshAgent::IsPathValid() const
{
    const dtCrowdAgent* slot = GetSlot();
    return slot && slot->state != DT_CROWDAGENT_STATE_INVALID && slot->targetState != DT_CROWDAGENT_TARGET_FAILED;
}

bool NavMeshAgent::IsPathPartial() const
{
    const dtCrowdAgent* slot = GetSlot();
    return slot && slot->partial;
}

bool NavMeshAgent::IsMoveTargetValid() const
{
    const dtCrowdAgent* slot = GetSlot();
    return slot && slot->targetState == DT_CROWDAGENT_TARGET_VALID;
}

bool NavMeshAgent::HasMoveTarget() const
{
    const dtCrowdAgent* slot = GetSlot();
    // Unlike IsMoveTargetValid, this also counts a target whose path is still being requested or
    // planned.
    return slot && slot->targetState != DT_CROWDAGENT_TARGET_NONE && slot->targetState != DT_CROWDAGENT_TARGET_FAILED;
}

bool NavMeshAgent::IsPathStale() const
{
    const dtCrowdAgent* slot = GetSlot();
    // The corridor ends on another polygon than the requested one, or nothing is requested.
    return slot && (slot->targetRef == 0 || slot->targetRef != slot->corridor.getLastPoly());
}

void NavMeshAgent::UpdateState(float dt)
{
    float remaining = GetRemainingDistance();
    // The comparison is strict, so a stopping distance of 0 never puts the agent in range, nor
    // does an infinite distance.
    bool inRange = remaining < stoppingDistance && HasPath();
    SetFlag(kWithinStoppingDistance, inRange);
    // Runs on every update; the manager ignores a repeated stop or resume.
    if (GetFlag(kStoppedOnRequest) || inRange)
        GetNavMeshManager().StopAgent(crowdIndex);
    else
        GetNavMeshManager().ResumeAgent(crowdIndex);

    if (autoRepath)
    {
        // The library keeps no replanning distance of its own: a partial path is planned
        // again once the agent is within its own radius of the path's end.
        float replanDistance = GetSlot()->params.radius;
        if (!IsPathValid() || (!IsMoveTargetValid() && IsPathPartial() && IsPathStale() && remaining <= replanDistance))
        {
            // Has to come before SetDestination: with targetPolyRef still set, the same polygon
            // would only have its end point adjusted and no new path would be planned.
            ResetPath();
            SetDestination(destination);
        }
    }
    if (GetFlag(kWithinStoppingDistance) && !HasMoveTarget())
        ResetPath();
    UpdateTransform(dt);
}

void NavMeshAgent::UpdateTransform(float dt)
{
    const dtCrowdAgent* slot = GetSlot();
    // Leaves before the message is switched off, so the two SetMessageEnabled calls always pair
    // up.
    if (!slot)
        return;
    // The agent's own moves are not news to it.
    MessageHandler& messages = GetMessageHandler();
    messages.SetMessageEnabled(ClassID(NavMeshAgent), kOnTransformChanged.messageID, false);
    Transform& transform = GetTransform();
    if (GetFlag(kUpdatePosition))
    {
        Vector3f p(slot->npos[0], slot->npos[1], slot->npos[2]);
        if (baseOffset != 0.0F)
            transform.MovePositionByLocalOffset(p, Vector3f(0.0F, baseOffset, 0.0F));
        else
            transform.SetPosition(p);
    }
    if (GetFlag(kUpdateRotation))
    {
        // Read from the transform only once. Afterwards the agent's own heading decides, and a
        // rotation set from outside is overwritten while kUpdateRotation is on.
        if (heading == kInfinity)
            heading = QuaternionToEuler(transform.GetRotation()).y;
        heading = NavMeshTurnHeading(heading, slot->vel[0], slot->vel[2], angularSpeed, dt);
        // The rotation is built from the heading alone, so any tilt of the object is lost.
        transform.SetRotationWithoutNormalizing(AxisAngleToQuaternion(Vector3f(0.0F, 1.0F, 0.0F), heading));
    }
    messages.SetMessageEnabled(ClassID(NavMeshAgent), kOnTransformChanged.messageID, true);
}

IMPLEMENT_CLASS(NavMeshAgent)
