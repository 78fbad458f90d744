/*
 * Converts the kit's callback data into engine records while the kit's objects are still valid.
 * The report methods only append to the queues they were given, and raycast hits go through the
 * same conversion whether they come singly or through the collector. Colliders and joints are
 * found again through the userData pointer of the kit object.
 */
#include "Runtime/Dynamics/PhysicsEvents.h"

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/Rigidbody.h"

namespace
{
Collider* OwnerOf(pk::Shape* shape)
{
    return shape ? static_cast<Collider*>(shape->userData) : nullptr;
}

// The actor's first shape stands for the whole actor; without shapes there is no owner.
Collider* FirstShapeOwner(pk::Actor* actor)
{
    return actor && actor->getNbShapes() > 0 ? OwnerOf(actor->getShapes()[0]) : nullptr;
}

Vector3f VelocityOf(pk::Actor* actor)
{
    return actor && actor->isDynamic() ? FromKit(actor->getLinearVelocity()) : Vector3f::zero;
}
}

RaycastHit RaycastHitFromKit(const pk::RaycastHit& hit)
{
    RaycastHit result;
    result.point = FromKit(hit.worldImpact);
    result.normal = FromKit(hit.worldNormal);
    result.faceID = hit.faceID;
    result.distance = hit.distance;
    result.uv = Vector2f(hit.u, hit.v);
    result.collider = OwnerOf(hit.shape);
    return result;
}

void TriggerMessage::onTrigger(pk::Shape& triggerShape, pk::Shape& otherShape, pk::TriggerState status)
{
    m_Queue.push_back({ static_cast<int>(status), OwnerOf(&triggerShape), OwnerOf(&otherShape) });
}

void ContactMessage::onContactNotify(pk::ContactPair& pair, uint32_t events)
{
    CollisionRecord record;
    record.events = static_cast<int>(events);
    record.receiverSide = 0;
    for (int side = 0; side < 2; side++)
    {
        pk::Actor* actor = pair.actors[side];
        // Only a dynamic actor's userData is read as a Rigidbody; otherwise the collider alone
        // identifies the side.
        record.bodies[side] = actor && actor->isDynamic() ? static_cast<Rigidbody*>(actor->userData) : nullptr;
        record.colliders[side] = FirstShapeOwner(actor);
    }
    record.sumNormalForce = FromKit(pair.sumNormalForce);
    record.sumFrictionForce = FromKit(pair.sumFrictionForce);
    // Velocity of side 0 as seen from side 1; a static actor counts as standing still.
    record.relativeVelocity = VelocityOf(pair.actors[0]) - VelocityOf(pair.actors[1]);
    pk::ContactStreamIterator it(pair.stream);
    while (it.goNextPair())
    {
        uint32_t flags = it.getShapeFlags();
        // A deleted shape must not be asked for its owner, so its flag is checked first.
        Collider* first = (flags & pk::kContactDeletedShape0) ? nullptr : OwnerOf(it.getShape(0));
        Collider* second = (flags & pk::kContactDeletedShape1) ? nullptr : OwnerOf(it.getShape(1));
        while (it.goNextPatch())
        {
            // One normal serves all points of a patch, so it is read once per patch and copied
            // into each contact.
            Vector3f normal = FromKit(it.getPatchNormal());
            while (it.goNextPoint())
                record.contacts.push_back({ { first, second }, FromKit(it.getPoint()), normal });
        }
    }
    m_Queue.push_back(std::move(record));
}

bool BrokenJointMessage::onJointBreak(float breakingForce, pk::Joint& brokenJoint)
{
    Joint* joint = static_cast<Joint*>(brokenJoint.userData);
    int instanceID = 0;
    if (joint)
    {
        // The component has to drop its pointer now, or a later ReleaseJoint would release the
        // joint a second time.
        joint->ForgetBrokenJoint();
        // An ID is queued rather than a pointer, since the component may be gone by the time of
        // delivery.
        instanceID = joint->GetInstanceID();
    }
    m_Queue.push_back({ breakingForce, instanceID });
    return true;
}

bool RaycastCollector::onHit(const pk::RaycastHit& hit)
{
    m_Hits.push_back(RaycastHitFromKit(hit));
    return true;
}
