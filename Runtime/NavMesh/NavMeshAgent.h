#pragma once
// A behaviour that walks its game object over the navigation mesh, steered by one crowd slot.

#include <limits>

#include <recastnavigation/DetourCrowd.h>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Numerics/Vector3.h"

// The agent is not in the player's class list; its ID lives with the class.
enum
{
    ClassID_NavMeshAgent = 195
};

class NavMeshAgent : public Behaviour
{
public:
    REGISTER_DERIVED_CLASS(NavMeshAgent, Behaviour)

    enum Flags
    {
        kUpdatePosition = 1 << 0,
        kUpdateRotation = 1 << 1,
        kWithinStoppingDistance = 1 << 2,
        kStoppedOnRequest = 1 << 3,
    };

    NavMeshAgent(MemLabelId label, ObjectCreationMode mode);

    void AddToManager() override;
    void RemoveFromManager() override;

    bool SetDestination(const Vector3f& target);
    void ResetPath();
    float GetRemainingDistance() const;

    void UpdateState(float deltaTime);
    void UpdateTransform(float deltaTime);

    bool HasPath() const;
    bool IsPathValid() const;
    bool IsPathPartial() const;
    bool IsMoveTargetValid() const;
    bool HasMoveTarget() const;
    bool IsPathStale() const;

    int GetCrowdIndex() const { return crowdIndex; }
    const Vector3f& GetDestination() const { return destination; }
    float GetHeading() const { return heading; }
    bool GetFlag(int flag) const { return (flags & flag) != 0; }
    void SetFlag(int flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }

    // How the agent's crowd slot is made when it joins the crowd.
    dtCrowdAgentParams& GetSlotParameters() { return m_SlotParams; }

    Vector3f destination;
    float baseOffset = 0.0F;
    float angularSpeed = 120.0F;
    float heading = std::numeric_limits<float>::infinity();
    float stoppingDistance = 0.0F;

private:
    const dtCrowdAgent* GetSlot() const;
    bool LogIfOutsideCrowd(const char* operation) const;

    int crowdIndex = -1;
    int targetPolyRef = -1;

public:
    bool autoRepath = true;

private:
    unsigned char flags = kUpdatePosition | kUpdateRotation;
    dtCrowdAgentParams m_SlotParams;
};

// DeltaAngle(a, b): the signed turn in (-pi, pi] from heading a to heading b.
float NavMeshDeltaAngle(float from, float to);
// The heading after one frame of turning towards the direction of velocity (x, z).
float NavMeshTurnHeading(float heading, float velocityX, float velocityZ, float angularSpeedDegrees, float deltaTime);
