/*
 * Puts actors and their shapes on top of Bullet rigid bodies. A solid shape becomes a child of the
 * actor's compound, a trigger shape gets a ghost object of its own, and a body with one suitable
 * solid shape uses that shape directly. A dynamic body sits at its centre of mass, so poses pass
 * through m_ComLocal on their way in and out, while a static actor keeps its pose in m_StaticPose.
 * Changing a shape means detaching it, rebuilding it and attaching it again, and mass, freezing,
 * gravity and kinematic state are then pushed to the body from stored values. ApplyKinematicTarget
 * runs before a step and PreStep before each internal step.
 */
#include "External/PhysicsKit/PhysicsKit.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

namespace pk
{
namespace
{
// Bullet calls its contact-added callback for contacts of bodies that carry this flag.
const int kKitFlags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;

// Gives 0 for a frozen axis and 1 for a free one: with just the fy bit set the result is (1, 0,
// 1), which cancels motion along y.
btVector3 FrozenFactor(uint32_t flags, uint32_t fx, uint32_t fy, uint32_t fz)
{
    return btVector3((flags & fx) ? 0.0f : 1.0f, (flags & fy) ? 0.0f : 1.0f, (flags & fz) ? 0.0f : 1.0f);
}
}

// ---- Shape

Shape::Shape(Actor& actor, const ShapeDesc& desc)
    : userData(desc.userData)
    , m_Actor(&actor)
    , m_Type(desc.type)
    , m_LocalPose(desc.localPose)
    , m_Flags(desc.shapeFlags)
    , m_Group(desc.group)
    , m_Material(desc.materialIndex)
    , m_Skeleton(desc.ccdSkeleton)
    , m_Dimensions(desc.dimensions)
    , m_Radius(desc.radius)
    , m_Height(desc.height)
    , m_Mesh(desc.meshData)
{
    // The mesh is shared and counted by hand; the destructor gives this reference back.
    if (m_Mesh)
        m_Mesh->references++;
    RebuildCollisionShape();
}

Shape::~Shape()
{
    if (m_Mesh)
        m_Mesh->references--;
}

// Replaces m_Collision and thereby destroys the old shape. The compound, the body and the ghost
// hold plain pointers to it, so an attached shape must be detached before this call and attached
// again after it.
void Shape::RebuildCollisionShape()
{
    std::unique_ptr<btCollisionShape> shape;
    switch (m_Type)
    {
    case kShapeBox:
        shape = std::make_unique<btBoxShape>(ToBt(m_Dimensions));
        break;
    case kShapeSphere:
        shape = std::make_unique<btSphereShape>(m_Radius);
        break;
    case kShapeCapsule:
        // Bullet's height is the distance between the centres of the two end spheres: radius 0.5
        // and height 1 make a capsule 2 units long.
        shape = std::make_unique<btCapsuleShape>(m_Radius, m_Height);
        break;
    case kShapeConvex:
    {
        auto hull = std::make_unique<btConvexHullShape>();
        // False puts off the bounds calculation, which is then done once after the last point
        // instead of once per point.
        for (const btVector3& v : m_Mesh->vertices)
            hull->addPoint(v, false);
        hull->recalcLocalAabb();
        shape = std::move(hull);
        break;
    }
    case kShapeMesh:
    {
        // Made once and kept for later rebuilds. It reads the mesh's own arrays without copying
        // them, so they must stay in place while the shape exists. The vertex stride is a whole
        // btVector3, which skips its unused fourth component.
        if (!m_MeshInterface)
            m_MeshInterface = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(m_Mesh->indices.size() / 3), m_Mesh->indices.data(), 3 * sizeof(int),
                static_cast<int>(m_Mesh->vertices.size()), const_cast<btScalar*>(&m_Mesh->vertices[0][0]), sizeof(btVector3));
        shape = std::make_unique<btBvhTriangleMeshShape>(m_MeshInterface.get(), true);
        break;
    }
    default:
        // Any other type gets a box without extent, so m_Collision is never null after a rebuild.
        shape = std::make_unique<btBoxShape>(btVector3(0, 0, 0));
        break;
    }
    // The way back from a Bullet shape to its Shape; ShapeOfContactSide depends on it.
    shape->setUserPointer(this);
    m_Collision = std::move(shape);
}

// Exact for boxes, spheres and capsules. A capsule is a cylinder plus one sphere: radius 1 and
// height 2 give 3.14159 x (2 + 1.33333), about 10.47. Hulls and meshes are estimated by their
// bounding box, which is larger than the body inside.
float Shape::Volume() const
{
    switch (m_Type)
    {
    case kShapeBox:
        return 8.0f * m_Dimensions.x * m_Dimensions.y * m_Dimensions.z;
    case kShapeSphere:
        return 4.18879f * m_Radius * m_Radius * m_Radius;
    case kShapeCapsule:
        return 3.14159265f * m_Radius * m_Radius * (m_Height + 1.33333f * m_Radius);
    default:
    {
        btVector3 low, high;
        m_Collision->getAabb(btTransform::getIdentity(), low, high);
        btVector3 size = high - low;
        return size.x() * size.y() * size.z();
    }
    }
}

btTransform Shape::GetWorldTransform() const
{
    return m_Actor->ActorFrame() * ToBt(m_LocalPose);
}

// The trigger pairs of the shape stay: the next step tells by the new group whether each pair
// still touches or has left.
void Shape::setGroup(uint16_t group)
{
    m_Group = group;
    m_Actor->ReaddToWorld();
}

// Stores the flag and moves the shape between ghost, compound child and neither when its role
// changes. Making a solid shape a trigger, for example, takes wasSolid from true to solid false.
// Other flags are just stored.
void Shape::setFlag(uint32_t flag, bool value)
{
    bool wasTrigger = isTrigger();
    bool wasSolid = !wasTrigger && !getFlag(kShapeDisableCollision);
    m_Flags = value ? (m_Flags | flag) : (m_Flags & ~flag);
    bool solid = !isTrigger() && !getFlag(kShapeDisableCollision);
    if (wasTrigger != isTrigger() || wasSolid != solid)
    {
        // Works although m_Flags has already changed: detaching goes by the ghost and the child
        // list, and attaching then reads the new flags.
        m_Actor->DetachShape(*this);
        m_Actor->AttachShape(*this);
        m_Actor->m_Scene->ForgetShapePairs(*this);
    }
}

void Shape::setLocalPose(const Pose& pose)
{
    m_LocalPose = pose;
    // The cheap way for static actors; when it declines, the shape is taken out and put back at
    // its new pose.
    if (m_Actor->PlaceStaticShape(*this))
        return;
    m_Actor->DetachShape(*this);
    m_Actor->AttachShape(*this);
}

void Shape::setGlobalPose(const Pose& pose)
{
    // The local pose is what the actor's frame must be multiplied by to give the wanted world
    // pose.
    setLocalPose(FromBt(m_Actor->ActorFrameInverse() * ToBt(pose)));
}

Pose Shape::getGlobalPose() const
{
    return FromBt(GetWorldTransform());
}

void Shape::setCCDSkeleton(CCDSkeleton* skeleton)
{
    m_Skeleton = skeleton;
    // The swept sphere of the body is chosen there, from the first shape that has a skeleton.
    m_Actor->ApplyMassProperties();
}

void Shape::getWorldBounds(Vec3& min, Vec3& max) const
{
    btVector3 low, high;
    m_Collision->getAabb(GetWorldTransform(), low, high);
    min = FromBt(low);
    max = FromBt(high);
}

// A box that keeps its half extents keeps its collision shape, its place in the world and its
// pairs: activating, re-parenting and rescaling a game object re-apply the same size.
void Shape::setDimensions(const Vec3& halfExtents)
{
    if (halfExtents.x == m_Dimensions.x && halfExtents.y == m_Dimensions.y && halfExtents.z == m_Dimensions.z)
        return;
    m_Dimensions = halfExtents;
    // The order matters: the compound finds the child by the pointer of the old collision shape,
    // which the rebuild destroys.
    m_Actor->DetachShape(*this);
    RebuildCollisionShape();
    m_Actor->AttachShape(*this);
}

// Unlike setDimensions, this rebuilds even for an unchanged value. Mass and inertia are not
// recalculated; that takes a call of updateMassFromShapes.
void Shape::setRadius(float radius)
{
    m_Radius = radius;
    m_Actor->DetachShape(*this);
    RebuildCollisionShape();
    m_Actor->AttachShape(*this);
}

void Shape::setHeight(float height)
{
    m_Height = height;
    m_Actor->DetachShape(*this);
    RebuildCollisionShape();
    m_Actor->AttachShape(*this);
}

// ---- Actor

Actor::Actor(Scene& scene, const ActorDesc& desc)
    : userData(desc.userData), m_Scene(&scene), m_Serial(scene.m_NextSerial++), m_Dynamic(desc.body != nullptr),
      m_Group(desc.group), m_ComLocal(btTransform::getIdentity()), m_StaticPose(ToBt(desc.globalPose)), m_Compound(true)
{
    btTransform pose = ToBt(desc.globalPose);
    m_StaticPoseInverse = m_StaticPose.inverse();
    // Sets the inverse too, which AttachShape needs even for a static actor.
    SetComLocal(btTransform::getIdentity());
    scene.FlushStaleBounds();
    if (m_Dynamic)
        scene.m_DynamicActors++;
    if (desc.body)
    {
        const BodyDesc& body = *desc.body;
        m_BodyFlags = body.flags;
        m_Mass = body.mass;
        m_Inertia = body.massSpaceInertia;
        m_LinearDamping = body.linearDamping;
        m_AngularDamping = body.angularDamping;
        m_MaxAngularVelocity = body.maxAngularVelocity;
        m_SleepLinear = body.sleepLinearVelocity;
        m_SleepAngular = body.sleepAngularVelocity;
        m_SolverIterations = body.solverIterationCount;
        SetComLocal(ToBt(body.massLocalPose));
    }
    // The body starts with mass 0 and gets its real mass from ApplyMassProperties. It has no
    // motion state, so its pose is read and written on the body itself.
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, &m_Compound);
    info.m_startWorldTransform = pose * m_ComLocal;
    info.m_friction = 0.5f;
    m_Body = std::make_unique<btRigidBody>(info);
    m_Body->setUserPointer(this);
    m_Body->setCollisionFlags(m_Body->getCollisionFlags() | kKitFlags);
    // The body is not in the world yet, so the ReaddToWorld inside AttachShape does nothing and
    // the body is added once, complete, further down.
    for (ShapeDesc* shapeDesc : desc.shapes)
    {
        Shape* shape = new Shape(*this, *shapeDesc);
        m_Shapes.push_back(shape);
        AttachShape(*shape);
    }
    if (m_Dynamic)
    {
        // A missing mass or an all-zero inertia is worked out from the shapes. Mass 0 takes the
        // density, or 1 if none is given; mass 5 with zero inertia keeps the 5 and spreads it over
        // the shapes.
        bool computeMass = desc.body->mass == 0.0f || (desc.body->massSpaceInertia.x == 0 && desc.body->massSpaceInertia.y == 0
                                                         && desc.body->massSpaceInertia.z == 0);
        if (computeMass)
            updateMassFromShapes(desc.density > 0 ? desc.density : 1.0f, desc.body->mass);
        m_Body->setLinearVelocity(ToBt(desc.body->linearVelocity));
        m_Body->setAngularVelocity(ToBt(desc.body->angularVelocity));
    }
    ApplyMassProperties();
    // Comes after the mass and flags are set, because Bullet picks the collision filter for
    // static, kinematic or dynamic bodies at this moment.
    scene.m_World->addRigidBody(m_Body.get());
    SyncGhosts();
}

Actor::~Actor()
{
    m_Scene->FlushStaleBounds();
    // Walks a copy, so the loop stays valid even if Unbind changes m_Joints.
    for (Joint* joint : std::vector<Joint*>(m_Joints))
        joint->Unbind();
    // Pairs are forgotten while the actor and its shapes still exist, before anything they could
    // refer to is deleted.
    m_Scene->ForgetActorPairs(*this);
    for (Shape* shape : m_Shapes)
        m_Scene->ForgetShapePairs(*shape);
    for (Shape* shape : m_Shapes)
    {
        DetachShape(*shape);
        delete shape;
    }
    m_Shapes.clear();
    m_Scene->ForgetStaleBounds(*m_Body);
    // The world keeps a plain pointer, so the body must leave it before m_Body frees it.
    m_Scene->m_World->removeRigidBody(m_Body.get());
    if (m_Dynamic)
        m_Scene->m_DynamicActors--;
}

// Catches up on what PlaceStaticShape put off. Setting each child's transform to its current value
// makes Bullet recompute the bounds. It must run before children are added or removed.
void Actor::RefreshCompoundBounds()
{
    if (!m_CompoundBoundsStale)
        return;
    m_CompoundBoundsStale = false;
    for (int i = 0; i < m_Compound.getNumChildShapes(); i++)
        m_Compound.updateChildTransform(i, m_Compound.getChildTransform(i), true);
}

void Actor::AttachShape(Shape& shape)
{
    m_Scene->FlushStaleBounds();
    RefreshCompoundBounds();
    // Children are placed relative to the centre of mass: with that at (0, 1, 0), a shape at (0,
    // 3, 0) goes to (0, 2, 0).
    btTransform local = m_ComLocalInverse * ToBt(shape.m_LocalPose);
    if (shape.isTrigger())
    {
        // The ghost notices overlaps without pushing anything. Its user pointer is the Shape,
        // while the body's is the Actor, so code that reads one must know which object it has.
        shape.m_Ghost = std::make_unique<btGhostObject>();
        shape.m_Ghost->setCollisionShape(shape.m_Collision.get());
        shape.m_Ghost->setUserPointer(&shape);
        shape.m_Ghost->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
        // Bullet skips pairs in which both objects sleep; a ghost that stays active is still
        // tested against sleeping bodies.
        shape.m_Ghost->setActivationState(DISABLE_DEACTIVATION);
        shape.m_Ghost->setWorldTransform((m_Dynamic ? m_Body->getWorldTransform() : m_StaticPose) * local);
        m_Scene->m_World->addCollisionObject(shape.m_Ghost.get(), btBroadphaseProxy::SensorTrigger,
                                             btBroadphaseProxy::AllFilter);
    }
    else if (!shape.getFlag(kShapeDisableCollision))
    {
        m_Compound.addChildShape(local, shape.m_Collision.get());
    }
    // The child count has changed, so the body may switch between the compound and a single shape.
    // Rejoining the world then drops the pairs made with the old arrangement.
    ChooseBodyShape();
    ReaddToWorld();
}

// Also works for a shape that is neither ghost nor child, since Bullet ignores the removal of an
// unknown child. The Shape and its collision shape stay alive.
void Actor::DetachShape(Shape& shape)
{
    m_Scene->FlushStaleBounds();
    RefreshCompoundBounds();
    if (shape.m_Ghost)
    {
        m_Scene->ForgetStaleBounds(*shape.m_Ghost);
        m_Scene->m_World->removeCollisionObject(shape.m_Ghost.get());
        shape.m_Ghost.reset();
    }
    // Bullet fills the gap with the last child, so child indices must not be kept across a
    // removal.
    m_Compound.removeChildShape(shape.m_Collision.get());
    ChooseBodyShape();
    ReaddToWorld();
}

// One solid shape collides as itself when a body can sit at it: a dynamic body sits at its
// centre of mass, so its shape must be there; a static body goes where its shape is. The
// compound wrapper would only add its bounds update and the compound pair path to every step.
void Actor::ChooseBodyShape()
{
    btCollisionShape* shape = &m_Compound;
    if (m_Compound.getNumChildShapes() == 1)
    {
        const btTransform& local = m_Compound.getChildTransform(0);
        const btMatrix3x3& basis = local.getBasis();
        // The comparison is exact: a dynamic body with even a tiny offset or rotation keeps the
        // compound, which can hold the shape away from the centre of mass.
        if (!m_Dynamic || (local.getOrigin() == btVector3(0, 0, 0) && basis == btMatrix3x3::getIdentity()))
            shape = m_Compound.getChildShape(0);
    }
    if (m_Body->getCollisionShape() != shape)
        m_Body->setCollisionShape(shape);
    // A static body sits at its shape or at the actor's pose, depending on the choice just made.
    if (!m_Dynamic)
        PlaceStaticBody();
}

bool Actor::CollidesAsItsShape() const
{
    return m_Body->getCollisionShape() != &m_Compound;
}

// For a dynamic actor the body's pose is frame x m_ComLocal, so multiplying by the inverse gives
// the frame back.
btTransform Actor::ActorFrame() const
{
    return m_Dynamic ? m_Body->getWorldTransform() * m_ComLocalInverse : m_StaticPose;
}

btTransform Actor::ActorFrameInverse() const
{
    return m_Dynamic ? ActorFrame().inverse() : m_StaticPoseInverse;
}

// m_ComLocal and its inverse must change together, which is why the centre of mass is set through
// here. Children already placed are not moved; callers reattach them.
void Actor::SetComLocal(const btTransform& comLocal)
{
    m_ComLocal = comLocal;
    m_ComLocalInverse = comLocal.inverse();
}

// The body's pose within the actor's frame. For a static actor that is the single shape's pose, or
// identity when the compound is used.
btTransform Actor::BodyLocal() const
{
    if (m_Dynamic)
        return m_ComLocal;
    return CollidesAsItsShape() ? m_Compound.getChildTransform(0) : btTransform::getIdentity();
}

void Actor::PlaceStaticBody()
{
    btTransform body = CollidesAsItsShape() ? m_StaticPose * m_Compound.getChildTransform(0) : m_StaticPose;
    m_Body->setWorldTransform(body);
    // Bullet keeps a second pose for interpolation; left behind, it would still show the old
    // place.
    m_Body->setInterpolationWorldTransform(body);
    if (m_Body->isInWorld())
        m_Scene->UpdateStaticBounds(*m_Body);
}

// The index means a compound child only while the body uses the compound. A body with a single
// shape ignores it, as it may then be something else, such as a triangle number. If no child fits,
// the first shape that is not a trigger answers, or null when there is none.
Shape* Actor::ShapeOfContactSide(int childIndex) const
{
    const btCollisionShape* body = m_Body->getCollisionShape();
    if (body != &m_Compound)
        return static_cast<Shape*>(body->getUserPointer());
    if (childIndex >= 0 && childIndex < m_Compound.getNumChildShapes())
        if (Shape* shape = static_cast<Shape*>(m_Compound.getChildShape(childIndex)->getUserPointer()))
            return shape;
    for (Shape* shape : m_Shapes)
        if (!shape->isTrigger())
            return shape;
    return nullptr;
}

// A static actor's moved shape keeps its child slot, its object and its place in the world:
// only its transform and bounds change, which the next collision pass reads. Leaving and
// rejoining the world each move rebuilt every pair of a collider that scripts move each frame.
bool Actor::PlaceStaticShape(Shape& shape)
{
    // False tells setLocalPose to detach and attach instead.
    if (m_Dynamic || !m_Body->isInWorld())
        return false;
    btTransform local = m_ComLocalInverse * ToBt(shape.m_LocalPose);
    if (shape.m_Ghost)
    {
        shape.m_Ghost->setWorldTransform(m_StaticPose * local);
        m_Scene->UpdateStaticBounds(*shape.m_Ghost);
        return true;
    }
    for (int i = 0; i < m_Compound.getNumChildShapes(); i++)
    {
        if (m_Compound.getChildShape(i) != shape.m_Collision.get())
            continue;
        if (CollidesAsItsShape())
        {
            // Nothing reads the compound's bounds while the body collides as its shape: they
            // are brought up to date before the compound's children change.
            m_Compound.getChildList()[i].m_transform = local;
            m_CompoundBoundsStale = true;
            PlaceStaticBody();
            return true;
        }
        m_Compound.updateChildTransform(i, local, true);
        m_Scene->UpdateStaticBounds(*m_Body);
        return true;
    }
    // Reached when the shape has neither ghost nor child, for example with collision disabled.
    return false;
}

void Actor::ReaddToWorld()
{
    btDiscreteDynamicsWorld& world = *m_Scene->m_World;
    if (!m_Body || !m_Body->isInWorld())
        return;
    // Pairs and filtering are per object: leaving and rejoining the world rebuilds them.
    world.removeRigidBody(m_Body.get());
    world.addRigidBody(m_Body.get());
}

// Returns null after reporting an invalid descriptor. The new shape does not alter the stored mass
// or inertia; those are merely applied again, along with the choice of swept sphere.
Shape* Actor::createShape(const ShapeDesc& desc)
{
    if (!desc.isValid())
    {
        m_Scene->m_Sdk->Error(kErrorInvalidParameter, "createShape: invalid shape descriptor", __FILE__, __LINE__);
        return nullptr;
    }
    Shape* shape = new Shape(*this, desc);
    m_Shapes.push_back(shape);
    AttachShape(*shape);
    ApplyMassProperties();
    return shape;
}

// A shape of another actor is ignored. It leaves m_Shapes before it is deleted, because
// ApplyMassProperties walks that list afterwards.
void Actor::releaseShape(Shape& shape)
{
    auto found = std::find(m_Shapes.begin(), m_Shapes.end(), &shape);
    if (found == m_Shapes.end())
        return;
    m_Scene->ForgetShapePairs(shape);
    DetachShape(shape);
    m_Shapes.erase(found);
    delete &shape;
    ApplyMassProperties();
}

Pose Actor::getGlobalPose() const
{
    return FromBt(ActorFrame());
}

void Actor::setGlobalPose(const Pose& pose)
{
    // A direct placement cancels a pending kinematic target, which would otherwise override it at
    // the next step.
    m_HasTarget = false;
    if (m_Dynamic)
    {
        btTransform body = ToBt(pose) * m_ComLocal;
        m_Body->setWorldTransform(body);
        m_Body->setInterpolationWorldTransform(body);
        if (m_Body->isInWorld())
            m_Scene->m_World->updateSingleAabb(m_Body.get());
    }
    else
    {
        m_StaticPose = ToBt(pose);
        m_StaticPoseInverse = m_StaticPose.inverse();
        PlaceStaticBody();
    }
    // Ghosts are separate objects and do not follow the body by themselves.
    SyncGhosts();
}

void Actor::setGlobalPosition(const Vec3& position)
{
    Pose pose = getGlobalPose();
    pose.p = position;
    setGlobalPose(pose);
}

void Actor::setGlobalOrientationQuat(const Quat& rotation)
{
    Pose pose = getGlobalPose();
    pose.q = rotation;
    setGlobalPose(pose);
}

// Just stores the target, as a body pose; the actor moves when ApplyKinematicTarget runs. A later
// call before that replaces it.
void Actor::moveGlobalPose(const Pose& pose)
{
    if (!readBodyFlag(kBodyKinematic))
    {
        m_Scene->m_Sdk->Error(kErrorInvalidOperation, "moveGlobalPose: the actor is not kinematic", __FILE__, __LINE__);
        return;
    }
    m_Target = ToBt(pose) * m_ComLocal;
    m_HasTarget = true;
}

void Actor::moveGlobalPosition(const Vec3& position)
{
    // Builds on a pending target, so moving the position and then the orientation before one step
    // keeps both changes. The inverse turns the stored body pose back into an actor pose.
    Pose pose = m_HasTarget ? FromBt(m_Target * m_ComLocalInverse) : getGlobalPose();
    pose.p = position;
    moveGlobalPose(pose);
}

void Actor::moveGlobalOrientationQuat(const Quat& rotation)
{
    Pose pose = m_HasTarget ? FromBt(m_Target * m_ComLocalInverse) : getGlobalPose();
    pose.q = rotation;
    moveGlobalPose(pose);
}

void Actor::setLinearVelocity(const Vec3& velocity)
{
    if (!m_Dynamic)
        return;
    m_Body->setLinearVelocity(ToBt(velocity));
    wakeUp();
}

Vec3 Actor::getLinearVelocity() const
{
    return m_Dynamic ? FromBt(m_Body->getLinearVelocity()) : Vec3();
}

void Actor::setAngularVelocity(const Vec3& velocity)
{
    if (!m_Dynamic)
        return;
    m_Body->setAngularVelocity(ToBt(velocity));
    wakeUp();
}

Vec3 Actor::getAngularVelocity() const
{
    return m_Dynamic ? FromBt(m_Body->getAngularVelocity()) : Vec3();
}

void Actor::setMass(float mass)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!m_Dynamic || !(mass > 0))
        return;
    m_Mass = mass;
    ApplyMassProperties();
}

// Weighs each shape by volume and lets Bullet find the common centre of mass, the principal axes
// and the inertia about them. Returns false, with nothing changed, for a static actor or one
// without a shape that is not a trigger. Shapes with collision disabled do count.
bool Actor::updateMassFromShapes(float density, float totalMass)
{
    if (!m_Dynamic)
        return false;
    std::vector<Shape*> solid;
    for (Shape* shape : m_Shapes)
        if (!shape->isTrigger())
            solid.push_back(shape);
    if (solid.empty())
        return false;
    btCompoundShape compound(false);
    std::vector<btScalar> masses;
    float sum = 0.0f;
    for (Shape* shape : solid)
    {
        // A flat or empty shape still gets a tiny volume, which keeps the sum above zero for the
        // divisions that follow.
        float volume = std::max(shape->Volume(), 1e-9f);
        masses.push_back(volume * (density > 0 ? density : 1.0f));
        sum += masses.back();
        compound.addChildShape(ToBt(shape->m_LocalPose), shape->m_Collision.get());
    }
    // A given total keeps the proportions and overrides the density: volumes 1 and 3 at density 2
    // weigh 2 and 6; with a total of 4 both are halved to 1 and 3.
    if (totalMass > 0)
        for (btScalar& m : masses)
            m *= totalMass / sum;
    float mass = totalMass > 0 ? totalMass : sum;
    btTransform principal;
    btVector3 inertia;
    compound.calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    // Read before the centre of mass changes, since the frame is derived from it. Setting it again
    // at the end moves the body to the new centre while the actor stays where it was.
    Pose pose = getGlobalPose();
    SetComLocal(principal);
    m_Mass = mass;
    m_Inertia = FromBt(inertia.absolute());
    // Children are placed relative to the new centre of mass.
    for (Shape* shape : m_Shapes)
        DetachShape(*shape);
    for (Shape* shape : m_Shapes)
        AttachShape(*shape);
    setGlobalPose(pose);
    ApplyMassProperties();
    return true;
}

// Replaces the position alone; the rotation of the principal axes, the mass and the inertia stay.
// The pose is saved and restored as in updateMassFromShapes.
void Actor::setCMassOffsetLocalPosition(const Vec3& position)
{
    Pose pose = getGlobalPose();
    btTransform comLocal = m_ComLocal;
    comLocal.setOrigin(ToBt(position));
    SetComLocal(comLocal);
    for (Shape* shape : m_Shapes)
        DetachShape(*shape);
    for (Shape* shape : m_Shapes)
        AttachShape(*shape);
    setGlobalPose(pose);
}

Vec3 Actor::getCMassLocalPosition() const
{
    return FromBt(m_ComLocal.getOrigin());
}

// While the actor is kinematic the value is just stored; it reaches the body when that flag is
// cleared.
void Actor::setMassSpaceInertiaTensor(const Vec3& inertia)
{
    m_Inertia = inertia;
    ApplyMassProperties();
}

void Actor::ApplyMassProperties()
{
    if (!m_Dynamic || readBodyFlag(kBodyKinematic))
    {
        // Bullet treats mass 0 as immovable. m_Mass and m_Inertia keep their values, so clearing
        // the kinematic flag restores them.
        m_Body->setMassProps(0.0f, btVector3(0, 0, 0));
    }
    else
    {
        m_Body->setMassProps(m_Mass, ToBt(m_Inertia));
    }
    // setMassProps sets the inertia in the body's own axes; this turns it into world axes for the
    // current rotation.
    m_Body->updateInertiaTensor();
    // Must follow the mass, because Bullet converts gravity into a force with the mass it has at
    // that time.
    ApplyMotionFactors();
    // Continuous detection: the skeleton of the first shape that has one sizes the swept sphere.
    m_Body->setCcdMotionThreshold(0.0f);
    // The threshold was set to 0 just before, which switches continuous detection off; it stays
    // off if no shape has a skeleton, so removing the last one takes effect.
    for (Shape* shape : m_Shapes)
        if (shape->m_Skeleton && m_Dynamic)
        {
            m_Body->setCcdMotionThreshold(shape->m_Skeleton->innerRadius);
            m_Body->setCcdSweptSphereRadius(shape->m_Skeleton->innerRadius);
            break;
        }
}

void Actor::ApplyMotionFactors()
{
    if (!m_Dynamic)
        return;
    m_Body->setLinearFactor(FrozenFactor(m_BodyFlags, kBodyFrozenPosX, kBodyFrozenPosY, kBodyFrozenPosZ));
    m_Body->setAngularFactor(FrozenFactor(m_BodyFlags, kBodyFrozenRotX, kBodyFrozenRotY, kBodyFrozenRotZ));
    int flags = m_Body->getFlags();
    // Both steps are needed: the flag keeps the world from handing its gravity to the body when it
    // is added again, and the zero clears what it already has.
    if (m_BodyFlags & kBodyDisableGravity)
    {
        m_Body->setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
        m_Body->setGravity(btVector3(0, 0, 0));
    }
    else
    {
        m_Body->setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
        m_Body->setGravity(m_Scene->m_World->getGravity());
    }
    int collisionFlags = m_Body->getCollisionFlags();
    if (m_BodyFlags & kBodyKinematic)
    {
        m_Body->setCollisionFlags(collisionFlags | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Keeps Bullet from putting a kinematic body to sleep.
        m_Body->setActivationState(DISABLE_DEACTIVATION);
    }
    else
    {
        m_Body->setCollisionFlags(collisionFlags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // Bullet's setActivationState refuses to leave DISABLE_DEACTIVATION, so the state has to
        // be forced.
        if (m_Body->getActivationState() == DISABLE_DEACTIVATION)
            m_Body->forceActivationState(ACTIVE_TAG);
    }
}

void Actor::raiseBodyFlag(uint32_t flag)
{
    if (!m_Dynamic)
        return;
    bool wasKinematic = readBodyFlag(kBodyKinematic);
    m_BodyFlags |= flag;
    // Velocities are cleared on the change to kinematic, not when the flag was already set.
    if (!wasKinematic && readBodyFlag(kBodyKinematic))
    {
        m_Body->setLinearVelocity(btVector3(0, 0, 0));
        m_Body->setAngularVelocity(btVector3(0, 0, 0));
    }
    ApplyMassProperties();
    // Rejoining the world makes Bullet choose the filter again, now for a kinematic or dynamic
    // body. It follows ApplyMassProperties, which sets the state that choice is based on.
    ReaddToWorld();
}

void Actor::clearBodyFlag(uint32_t flag)
{
    if (!m_Dynamic)
        return;
    bool wasKinematic = readBodyFlag(kBodyKinematic);
    m_BodyFlags &= ~flag;
    // A target left over from kinematic use must not move the body if the flag is raised again
    // later.
    if (wasKinematic && !readBodyFlag(kBodyKinematic))
        m_HasTarget = false;
    ApplyMassProperties();
    ReaddToWorld();
    if (wasKinematic && !readBodyFlag(kBodyKinematic))
        m_Body->activate(true);
}

void Actor::wakeUp(float wakeCounter)
{
    if (m_Dynamic && !readBodyFlag(kBodyKinematic))
        m_Body->activate(true);
}

void Actor::putToSleep()
{
    if (m_Dynamic && !readBodyFlag(kBodyKinematic))
    {
        // Stopped first, so the body does not resume its old motion when something wakes it.
        m_Body->setLinearVelocity(btVector3(0, 0, 0));
        m_Body->setAngularVelocity(btVector3(0, 0, 0));
        m_Body->setActivationState(ISLAND_SLEEPING);
    }
}

bool Actor::isSleeping() const
{
    if (!m_Dynamic)
        return false;
    if (readBodyFlag(kBodyKinematic))
        return false;
    return m_Body->getActivationState() == ISLAND_SLEEPING;
}

// The modes differ in how mass counts. For mass 2 and a vector of length 10, an impulse adds a
// velocity of 5, a velocity change adds 10, and an acceleration becomes a force of 20, which
// speeds the body up by 10 per second. Static and kinematic actors ignore the call.
void Actor::ApplyForce(const btVector3& force, ForceMode mode, bool wakeup)
{
    if (!m_Dynamic || readBodyFlag(kBodyKinematic))
        return;
    switch (mode)
    {
    case kForce:
        m_Body->applyCentralForce(force);
        break;
    case kImpulse:
    case kSmoothImpulse:
        m_Body->applyCentralImpulse(force);
        break;
    case kVelocityChange:
    case kSmoothVelocityChange:
        // Written straight to the velocity, so frozen axes have to be masked here; Bullet does
        // that itself for forces and impulses.
        m_Body->setLinearVelocity(m_Body->getLinearVelocity() + force * m_Body->getLinearFactor());
        break;
    case kAcceleration:
        m_Body->applyCentralForce(force * m_Mass);
        break;
    }
    // Without wakeup a sleeping body stays asleep.
    if (wakeup)
        m_Body->activate(true);
}

void Actor::ApplyTorque(const btVector3& torque, ForceMode mode, bool wakeup)
{
    if (!m_Dynamic || readBodyFlag(kBodyKinematic))
        return;
    switch (mode)
    {
    case kForce:
        m_Body->applyTorque(torque);
        break;
    case kImpulse:
    case kSmoothImpulse:
        m_Body->applyTorqueImpulse(torque);
        break;
    case kVelocityChange:
    case kSmoothVelocityChange:
        m_Body->setAngularVelocity(m_Body->getAngularVelocity() + torque * m_Body->getAngularFactor());
        break;
    case kAcceleration:
        // Bullet stores the inverse inertia; inverting it gives the tensor that turns an angular
        // acceleration into the torque producing it.
        m_Body->applyTorque(m_Body->getInvInertiaTensorWorld().inverse() * torque);
        break;
    }
    if (wakeup)
        m_Body->activate(true);
}

void Actor::addForce(const Vec3& force, ForceMode mode, bool wakeup)
{
    ApplyForce(ToBt(force), mode, wakeup);
}

void Actor::addLocalForce(const Vec3& force, ForceMode mode, bool wakeup)
{
    // Rotated by the actor's orientation, not the body's, whose axes may be turned to the
    // principal axes.
    ApplyForce(quatRotate(ToBt(getGlobalPose().q), ToBt(force)), mode, wakeup);
}

void Actor::addTorque(const Vec3& torque, ForceMode mode, bool wakeup)
{
    ApplyTorque(ToBt(torque), mode, wakeup);
}

void Actor::addLocalTorque(const Vec3& torque, ForceMode mode, bool wakeup)
{
    ApplyTorque(quatRotate(ToBt(getGlobalPose().q), ToBt(torque)), mode, wakeup);
}

// Copies the stored settings and the current velocities. For a static actor it returns false and
// leaves desc untouched.
bool Actor::saveBodyToDesc(BodyDesc& desc) const
{
    if (!m_Dynamic)
        return false;
    desc.massLocalPose = FromBt(m_ComLocal);
    desc.massSpaceInertia = m_Inertia;
    desc.mass = m_Mass;
    desc.linearVelocity = getLinearVelocity();
    desc.angularVelocity = getAngularVelocity();
    desc.linearDamping = m_LinearDamping;
    desc.angularDamping = m_AngularDamping;
    desc.maxAngularVelocity = m_MaxAngularVelocity;
    desc.sleepLinearVelocity = m_SleepLinear;
    desc.sleepAngularVelocity = m_SleepAngular;
    desc.solverIterationCount = m_SolverIterations;
    desc.flags = m_BodyFlags;
    desc.wakeUpCounter = isSleeping() ? 0.0f : 0.4f;
    return true;
}

float Actor::SleepLinear() const
{
    // A negative value means that the actor has no threshold of its own. The shared parameter is a
    // square, hence the root: 0.04 gives 0.2.
    return m_SleepLinear >= 0 ? m_SleepLinear : std::sqrt(m_Scene->m_Sdk->getParameter(kParamSleepLinVelSquared));
}

float Actor::SleepAngular() const
{
    return m_SleepAngular >= 0 ? m_SleepAngular : std::sqrt(m_Scene->m_Sdk->getParameter(kParamSleepAngVelSquared));
}

void Actor::SyncGhosts()
{
    for (Shape* shape : m_Shapes)
        if (shape->m_Ghost)
        {
            shape->m_Ghost->setWorldTransform(shape->GetWorldTransform());
            // Without a broadphase handle the ghost is not in the world and has no bounds to
            // update there.
            if (shape->m_Ghost->getBroadphaseHandle())
                m_Scene->m_World->updateSingleAabb(shape->m_Ghost.get());
        }
}

// Before a step: the kinematic target becomes the pose that the step's velocity leads to.
void Actor::ApplyKinematicTarget()
{
    if (m_Dynamic && readBodyFlag(kBodyKinematic) && m_HasTarget)
    {
        // The interpolation pose is left at the old place on purpose: Bullet derives a kinematic
        // body's velocity from the difference between the two. The target is used once, so without
        // a new one the body then stands still.
        m_Body->setWorldTransform(m_Target);
        m_HasTarget = false;
    }
}

// Before every internal step: the kit's sleep thresholds, damping and velocity clamp.
void Actor::PreStep(float dt)
{
    if (!m_Dynamic || readBodyFlag(kBodyKinematic))
        return;
    // Set before the check for sleep, so changed thresholds reach sleeping bodies too.
    m_Body->setSleepingThresholds(SleepLinear(), SleepAngular());
    if (!m_Body->isActive())
        return;
    // Damping scales velocity by (1 - damping x dt), not Bullet's (1 - damping)^dt.
    float linear = std::max(0.0f, 1.0f - m_LinearDamping * dt);
    // Damping 0.5 with a step of 0.02 leaves a factor of 0.99. The lower limit of 0 keeps strong
    // damping from reversing the motion: 60 x 0.02 = 1.2 would give -0.2.
    float angular = std::max(0.0f, 1.0f - m_AngularDamping * dt);
    // Bullet's own damping is switched off, or the velocity would be damped twice.
    m_Body->setDamping(0.0f, 0.0f);
    m_Body->setLinearVelocity(m_Body->getLinearVelocity() * linear);
    btVector3 w = m_Body->getAngularVelocity() * angular;
    // A negative value falls back to the shared parameter; a resulting limit of 0 or less means no
    // clamp. Scaling the whole vector keeps the axis: a speed of 14 with a limit of 7 is halved.
    float maxAngular = m_MaxAngularVelocity >= 0 ? m_MaxAngularVelocity : m_Scene->m_Sdk->getParameter(kParamMaxAngularVelocity);
    if (maxAngular > 0 && w.length() > maxAngular)
        w *= maxAngular / w.length();
    m_Body->setAngularVelocity(w);
}
}
