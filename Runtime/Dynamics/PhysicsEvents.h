/*
 * Connects the kit's callback interfaces to plain vectors of records. Every class here holds only
 * a reference to a vector owned elsewhere, so that vector must outlive the report object.
 */
#pragma once
// The kit's report objects: during a step they only queue records, which the manager
// delivers as engine messages after the pose write-back.

#include <vector>

#include "Runtime/Dynamics/PhysicsTypes.h"

class TriggerMessage : public pk::TriggerReport
{
public:
    explicit TriggerMessage(std::vector<TriggerRecord>& queue) : m_Queue(queue) {}
    void onTrigger(pk::Shape& triggerShape, pk::Shape& otherShape, pk::TriggerState status) override;

private:
    std::vector<TriggerRecord>& m_Queue;
};

class ContactMessage : public pk::ContactReport
{
public:
    explicit ContactMessage(std::vector<CollisionRecord>& queue) : m_Queue(queue) {}
    void onContactNotify(pk::ContactPair& pair, uint32_t events) override;

private:
    std::vector<CollisionRecord>& m_Queue;
};

class BrokenJointMessage : public pk::UserNotify
{
public:
    explicit BrokenJointMessage(std::vector<BrokenJointRecord>& queue) : m_Queue(queue) {}
    bool onJointBreak(float breakingForce, pk::Joint& brokenJoint) override;
    // Waking and sleeping queue nothing; the manager asks an actor directly whether it sleeps.
    void onWake(pk::Actor**, uint32_t) override {}
    void onSleep(pk::Actor**, uint32_t) override {}

private:
    std::vector<BrokenJointRecord>& m_Queue;
};

// Appends each hit of a query to the caller's vector without clearing it, so the caller empties it
// beforehand.
class RaycastCollector : public pk::RaycastReport
{
public:
    explicit RaycastCollector(std::vector<RaycastHit>& hits) : m_Hits(hits) {}
    bool onHit(const pk::RaycastHit& hit) override;

private:
    std::vector<RaycastHit>& m_Hits;
};
