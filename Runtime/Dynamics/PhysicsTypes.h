#pragma once
// Conversions between engine values and the physics kit's, and the records that ray
// queries and physics events hand out.

#include <vector>

#include "External/PhysicsKit/PhysicsKit.h"
#include "Runtime/Numerics/Quaternion.h"
#include "Runtime/Numerics/Vector2.h"
#include "Runtime/Numerics/Vector3.h"

class Collider;
class Rigidbody;

inline pk::Vec3 ToKit(const Vector3f& v) { return { v.x, v.y, v.z }; }
inline pk::Quat ToKit(const Quaternionf& q) { return { q.x, q.y, q.z, q.w }; }
inline Vector3f FromKit(const pk::Vec3& v) { return Vector3f(v.x, v.y, v.z); }
inline Quaternionf FromKit(const pk::Quat& q) { return Quaternionf(q.x, q.y, q.z, q.w); }
inline pk::Pose KitPose(const Vector3f& position, const Quaternionf& rotation) { return { ToKit(rotation), ToKit(position) }; }

// Degrees to the kit's radians, and infinite values as the largest finite float.
inline float Deg2RadForKit(float degrees) { return degrees / 360.0F * 2.0F * 3.1415927F; }
inline float InfinityToMaxFloat(float value) { return value == std::numeric_limits<float>::infinity() ? pk::kMaxFloat : value; }

// A ray hit, field for field the managed record (the collider becomes its wrapper there).
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    uint32_t faceID;
    float distance;
    Vector2f uv;
    Collider* collider;
};

struct Ray
{
    Vector3f origin;
    Vector3f direction;
};

RaycastHit RaycastHitFromKit(const pk::RaycastHit& hit);

struct TriggerRecord
{
    int state;
    Collider* trigger;
    Collider* other;
};

struct ContactPointRecord
{
    Collider* colliders[2];
    Vector3f point;
    Vector3f normal;
};

// One touching pair of a step; the message receivers get its address.
struct CollisionRecord
{
    int events;
    // 0 while the first side receives the message, 1 while the second does.
    uint8_t receiverSide;
    Rigidbody* bodies[2];
    Collider* colliders[2];
    Vector3f sumNormalForce;
    Vector3f sumFrictionForce;
    Vector3f relativeVelocity;
    std::vector<ContactPointRecord> contacts;
};

struct BrokenJointRecord
{
    float force;
    int jointInstanceID;
};
