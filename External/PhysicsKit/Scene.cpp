/*
 * Runs a scene of actors, shapes, joints and materials on a Bullet dynamics world, and answers ray
 * queries against it. Time handed to simulate is only stored; fetchResults takes the step: flush
 * held-back bounds and filters, apply kinematic targets, step Bullet, then report contacts,
 * triggers and broken joints. Collision filtering works twice, per object pair in the broadphase
 * and per child shape through Bullet's global callbacks, both ending in the same shape test. Ray
 * queries gather objects from the broadphase tree and test their shapes one by one, so bounds must
 * be flushed before the tree is read.
 */
#include "External/PhysicsKit/PhysicsKit.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

namespace pk
{
namespace
{
// Relies on the user pointer of a collision shape being either null or its kit shape; the
// static_cast checks nothing, so storing another type there would corrupt the callbacks below.
Shape* ShapeOfCollisionShape(const btCollisionShape* shape)
{
    return shape ? static_cast<Shape*>(shape->getUserPointer()) : nullptr;
}

// The kit shape of a contact side: the nearest wrapper level that belongs to a shape.
Shape* ShapeOfWrapper(const btCollisionObjectWrapper* wrapper)
{
    // Walks from the innermost wrapper outwards, so a child of a compound is matched before the
    // compound that holds it. A mesh triangle, for example, has no kit shape of its own and
    // resolves through its parent.
    for (; wrapper; wrapper = wrapper->m_parent)
        if (Shape* shape = ShapeOfCollisionShape(wrapper->getCollisionShape()))
            return shape;
    return nullptr;
}

// Installed as Bullet's child pair callback for compounds, where returning false skips the pair of
// children. The object filter lets two actors pair as soon as one combination of their shapes may
// collide, so this test is what keeps their other combinations apart.
bool ChildShapesCollide(const btCollisionShape* a, const btCollisionShape* b)
{
    Shape* first = ShapeOfCollisionShape(a);
    Shape* second = ShapeOfCollisionShape(b);
    // A side without a kit shape cannot be judged by group or flags, so the pair goes through.
    if (first == nullptr || second == nullptr)
        return true;
    return first->getActor().getScene().ShapesCollide(*first, *second);
}

// Mode 1 takes the smaller value, 2 the product, 3 the larger, and any other value the average.
// For 0.5 and 0.4 that gives 0.4, 0.2, 0.5 and 0.45.
float Combine(float a, float b, int mode)
{
    switch (mode)
    {
    case 1: return std::min(a, b);
    case 2: return a * b;
    case 3: return std::max(a, b);
    default: return (a + b) * 0.5f;
    }
}

// Bullet calls this when a contact point is added, for objects that carry its custom material
// callback flag. It overwrites the friction and restitution Bullet combined itself. Bullet's hook
// is global, so the scene is found through the shape's actor rather than passed in.
bool CombineMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1, int, int)
{
    Shape* a = ShapeOfWrapper(w0);
    Shape* b = ShapeOfWrapper(w1);
    if (a == nullptr || b == nullptr)
        return false;
    Scene& scene = a->getActor().getScene();
    Material* ma = scene.getMaterialFromIndex(a->getMaterial());
    Material* mb = scene.getMaterialFromIndex(b->getMaterial());
    // Both descriptors start with their default values, which stand in when no material is found.
    MaterialDesc da, db;
    if (ma)
        ma->saveToDesc(da);
    if (mb)
        mb->saveToDesc(db);
    // When the two materials ask for different modes, the higher number wins: modes 1 and 2 give
    // 2, so the values are multiplied. Friction and restitution choose their modes separately.
    int frictionMode = std::max(da.frictionCombineMode, db.frictionCombineMode);
    int restitutionMode = std::max(da.restitutionCombineMode, db.restitutionCombineMode);
    point.m_combinedFriction = Combine(da.dynamicFriction, db.dynamicFriction, frictionMode);
    point.m_combinedRestitution = Combine(da.restitution, db.restitution, restitutionMode);
    return false;
}

// Hands each candidate pair of the broadphase to the scene. Once a filter callback is set,
// Bullet's pair cache asks it instead of comparing group and mask bits, so the bits given when an
// object is added do not decide its pairs.
struct ObjectFilter : btOverlapFilterCallback
{
    explicit ObjectFilter(const Scene& s) : scene(s) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override
    {
        return scene.ObjectsMayTouch(*static_cast<btCollisionObject*>(p0->m_clientObject),
                                     *static_cast<btCollisionObject*>(p1->m_clientObject));
    }
    const Scene& scene;
};

// Builds the same key for both argument orders by putting the smaller group in the high half: (5,
// 2) and (2, 5) both give 2 * 65536 + 5 = 131077.
uint32_t PairKey(uint16_t a, uint16_t b)
{
    return (uint32_t(std::min(a, b)) << 16) | std::max(a, b);
}

// A kinematic actor counts as dynamic elsewhere but not here, because contacts do not push it.
bool Moving(const Actor& actor)
{
    return actor.isDynamic() && !actor.readBodyFlag(kBodyKinematic);
}

// Collects the objects whose bounds the ray meets, without testing their shapes. They come in tree
// order, not by distance, so a search for the nearest hit must look through them all.
struct RayCandidates : btBroadphaseRayCallback
{
    RayCandidates(const btVector3& from, const btVector3& to)
    {
        // The two ends must differ, as a zero vector cannot be normalized; VisitRayCandidates
        // makes sure of that by requiring a positive length.
        btVector3 dir = (to - from).normalized();
        for (int i = 0; i < 3; i++)
        {
            // The base class leaves these fields to the derived class, and the tree's box test
            // reads them. A zero component gets a huge inverse instead of a division by zero.
            m_rayDirectionInverse[i] = dir[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
        }
        // The direction has unit length, so this is the length of the ray, and boxes beyond its
        // end are not collected.
        m_lambda_max = dir.dot(to - from);
    }
    bool process(const btBroadphaseProxy* proxy) override
    {
        objects.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
    std::vector<btCollisionObject*> objects;
};

// Bullet's closest-hit callback keeps the fraction, point and normal of a hit but not its
// triangle, so the triangle index is stored here on the way through. Without shape information the
// face is 0.
struct FaceRayCallback : btCollisionWorld::ClosestRayResultCallback
{
    using ClosestRayResultCallback::ClosestRayResultCallback;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        face = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : 0;
        return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
    }
    int face = 0;
};

// Exact slab test of a box in its own frame; Bullet's convex cast is only approximate.
bool RayBox(const btVector3& from, const btVector3& dir, const btVector3& half, float maxT, float& t, btVector3& normal)
{
    // The ray is inside the box between the latest entry and the earliest exit over the three
    // axes. Starting exit at maxT turns a box beyond the ray's end into a miss, and starting enter
    // at 0 ignores planes behind the origin.
    float enter = 0.0f, exit = maxT;
    int axis = -1;
    float sign = 0.0f;
    for (int i = 0; i < 3; i++)
    {
        // A ray parallel to this pair of planes never crosses them: it misses if it starts outside
        // them, and otherwise the axis sets no limit. This also avoids dividing by almost zero.
        if (std::fabs(dir[i]) < 1e-12f)
        {
            if (from[i] < -half[i] || from[i] > half[i])
                return false;
            continue;
        }
        // With half size 1, origin x = -3 and direction +x, t0 = 2 and t1 = 4: the ray enters at 2
        // through the low face, with normal -x. From x = 3 along -x the values come out as 4 and
        // 2, so they are swapped and the normal becomes +x.
        float t0 = (-half[i] - from[i]) / dir[i];
        float t1 = (half[i] - from[i]) / dir[i];
        float s = -1.0f;
        if (t0 > t1)
        {
            std::swap(t0, t1);
            s = 1.0f;
        }
        // The comparison is strict, so an origin lying exactly on a face and heading inwards gives
        // t0 = 0, sets no axis and is treated as starting inside.
        if (t0 > enter)
        {
            enter = t0;
            axis = i;
            sign = s;
        }
        exit = std::min(exit, t1);
        if (enter > exit)
            return false;
    }
    if (axis < 0)
        return false;   // the ray starts inside the box
    t = enter;
    normal.setValue(0, 0, 0);
    normal[axis] = sign;
    return true;
}

// Finds u and v so that point = a + u * (b - a) + v * (c - a); u is the weight of the second
// vertex and v that of the third. The point must be in the mesh's own frame. For a = (0,0,0), b =
// (4,0,0), c = (0,4,0) and point (1,2,0), the denominator is 256, u = 64 / 256 = 0.25 and v = 128
// / 256 = 0.5.
bool Barycentric(const MeshData& mesh, int face, const btVector3& point, float& u, float& v)
{
    // The last of the face's three indices must lie inside the list; the size_t arithmetic keeps a
    // large face number from overflowing int.
    if (face < 0 || size_t(face) * 3 + 2 >= mesh.indices.size())
        return false;
    const btVector3& a = mesh.vertices[mesh.indices[face * 3]];
    const btVector3& b = mesh.vertices[mesh.indices[face * 3 + 1]];
    const btVector3& c = mesh.vertices[mesh.indices[face * 3 + 2]];
    btVector3 e0 = b - a, e1 = c - a, p = point - a;
    float d00 = e0.dot(e0), d01 = e0.dot(e1), d11 = e1.dot(e1), d20 = p.dot(e0), d21 = p.dot(e1);
    float denominator = d00 * d11 - d01 * d01;
    // The denominator is near zero when the triangle has almost no area. On failure u and v are
    // left as they were, and RaycastShape has set them to 0 beforehand.
    if (std::fabs(denominator) < 1e-20f)
        return false;
    u = (d11 * d20 - d01 * d21) / denominator;
    v = (d00 * d21 - d01 * d20) / denominator;
    return true;
}
}

// Shape-level ray test shared by the scene queries and Shape::raycast.
bool RaycastShape(const Shape& shape, const btCollisionObject& object, const btTransform& world, const MeshData* mesh,
                  const btCollisionShape& collision, ShapeType type, const Vec3& halfExtents, const btVector3& from,
                  const btVector3& dir, float length, RaycastHit& hit)
{
    // dir must have unit length here, since distances come out in multiples of it; both callers
    // normalize it first. On a miss in either branch, hit is left untouched.
    if (type == kShapeBox)
    {
        // The test runs in the box's frame, where its sides are parallel to the axes. The
        // transform only rotates and moves, so t measured there is also the world distance, and
        // only the normal has to be turned back.
        btTransform inverse = world.inverse();
        btVector3 localFrom = inverse * from;
        btVector3 localDir = inverse.getBasis() * dir;
        float t;
        btVector3 normal;
        if (!RayBox(localFrom, localDir, ToBt(halfExtents), length, t, normal))
            return false;
        hit.distance = t;
        hit.worldImpact = FromBt(from + dir * t);
        hit.worldNormal = FromBt(world.getBasis() * normal);
        hit.faceID = 0;
        hit.u = hit.v = 0.0f;
        hit.shape = const_cast<Shape*>(&shape);
        return true;
    }
    btVector3 to = from + dir * length;
    FaceRayCallback callback(from, to);
    // Only the positions of the two transforms matter for a ray, so their rotation is the
    // identity. The shape and its world transform are passed separately from the object, which
    // lets one shape of a multi-shape actor be tested by itself.
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to),
                                    const_cast<btCollisionObject*>(&object), &collision, world, callback);
    if (!callback.hasHit())
        return false;
    // Bullet gives the hit as a fraction of the segment: 0.25 on a ray of length 10 is a distance
    // of 2.5.
    hit.distance = callback.m_closestHitFraction * length;
    hit.worldImpact = FromBt(callback.m_hitPointWorld);
    hit.worldNormal = FromBt(callback.m_hitNormalWorld.normalized());
    // The face number has a meaning only for meshes; other types report 0 even if Bullet supplied
    // an index.
    hit.faceID = type == kShapeMesh ? static_cast<uint32_t>(callback.face) : 0;
    hit.u = hit.v = 0.0f;
    if (type == kShapeMesh && mesh)
        Barycentric(*mesh, callback.face, world.inverse() * callback.m_hitPointWorld, hit.u, hit.v);
    hit.shape = const_cast<Shape*>(&shape);
    return true;
}

Scene::Scene(Sdk& sdk, const SceneDesc& desc)
    : m_Sdk(&sdk), m_MaxTimestep(desc.maxTimestep), m_MaxIter(desc.maxIter), m_TimeStepMethod(desc.timeStepMethod)
{
    // These hooks are global variables in Bullet, shared by the scenes of the process, so one
    // installation is enough. They hold no scene pointer and find the scene through the shapes.
    static bool callbacksInstalled = false;
    if (!callbacksInstalled)
    {
        callbacksInstalled = true;
        gCompoundChildShapePairCallback = ChildShapesCollide;
        gCompoundCompoundChildShapePairCallback = ChildShapesCollide;
        gContactAddedCallback = CombineMaterials;
    }
    // Each pool is threaded through all its elements when it is made, so each element's memory
    // is resident from the start; pairs past the pools take blocks of their own.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = kScenePairPoolSize;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = kScenePairPoolSize;
    m_Config = std::make_unique<btDefaultCollisionConfiguration>(pools);
    m_Dispatcher = std::make_unique<btCollisionDispatcher>(m_Config.get());
    m_Broadphase = std::make_unique<btDbvtBroadphase>();
    m_Solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    m_World = std::make_unique<btDiscreteDynamicsWorld>(m_Dispatcher.get(), m_Broadphase.get(), m_Solver.get(), m_Config.get());
    // The filter must be in place before the first object enters the world, because pairs are
    // judged when they are found.
    m_Filter = std::make_unique<ObjectFilter>(*this);
    m_Broadphase->getOverlappingPairCache()->setOverlapFilterCallback(m_Filter.get());
    // The last argument asks for the callback before each internal step instead of after it. The
    // pointer passed here is what PreTick reads back as the world's user info.
    m_World->setInternalTickCallback(PreTick, this, true);
    m_World->setGravity(ToBt(desc.gravity));
    // A mass of 0 makes a body static in Bullet. The body is not added to the world here.
    btRigidBody::btRigidBodyConstructionInfo fixedInfo(0.0f, nullptr, nullptr);
    m_FixedBody = std::make_unique<btRigidBody>(fixedInfo);
    for (auto& row : m_CollisionMatrix)
        for (bool& cell : row)
            cell = true;
    // Material 0 is the default material.
    createMaterial(sdk.getDefaultMaterialDesc());
}

// Joints go before the actors they connect. Each release removes its entry from the list, which is
// what ends the loops.
Scene::~Scene()
{
    while (!m_Joints.empty())
        releaseJoint(*m_Joints.back());
    while (!m_Actors.empty())
        releaseActor(*m_Actors.back());
}

void Scene::setGravity(const Vec3& gravity)
{
    m_World->setGravity(ToBt(gravity));
}

Vec3 Scene::getGravity() const
{
    return FromBt(m_World->getGravity());
}

// At least one iteration is kept, because with 0 the fixed method would take no step and discard
// its time.
void Scene::setTiming(float maxTimestep, uint32_t maxIter, uint32_t method)
{
    m_MaxTimestep = maxTimestep;
    m_MaxIter = std::max<uint32_t>(1, maxIter);
    m_TimeStepMethod = method;
}

// The flags choose which contact events ReportContacts sends for the two groups. They do not
// affect whether the groups collide.
void Scene::setActorGroupPairFlags(uint16_t group0, uint16_t group1, uint32_t flags)
{
    m_PairFlags[PairKey(group0, group1)] = flags;
}

uint32_t Scene::getActorGroupPairFlags(uint16_t group0, uint16_t group1) const
{
    auto found = m_PairFlags.find(PairKey(group0, group1));
    // A pair of groups that was never set has no flags, so its contacts are not reported.
    return found == m_PairFlags.end() ? 0 : found->second;
}

void Scene::setGroupCollisionFlag(uint16_t group0, uint16_t group1, bool enable)
{
    // The matrix covers groups 0 to 31; a larger number would index outside it.
    if (group0 > 31 || group1 > 31)
        return;
    // Leaving early when nothing changes matters, since a dirty flag makes the next RefreshFilters
    // take each actor out of the world and put it back.
    if (m_CollisionMatrix[group0][group1] == enable && m_CollisionMatrix[group1][group0] == enable)
        return;
    // Both halves are written so that the answer does not depend on which shape is asked about
    // first.
    m_CollisionMatrix[group0][group1] = enable;
    m_CollisionMatrix[group1][group0] = enable;
    m_FiltersDirty = true;
}

bool Scene::getGroupCollisionFlag(uint16_t group0, uint16_t group1) const
{
    return group0 <= 31 && group1 <= 31 && m_CollisionMatrix[group0][group1];
}

// The one rule on whether two shapes may meet, shared by the broadphase filter, the child shape
// callback and the trigger tests. A group above 31 collides with nothing, as its matrix lookup
// gives false.
bool Scene::ShapesCollide(const Shape& a, const Shape& b) const
{
    if (a.getFlag(kShapeDisableCollision) || b.getFlag(kShapeDisableCollision))
        return false;
    if (a.isTrigger() && b.isTrigger())
        return false;
    return getGroupCollisionFlag(a.getGroup(), b.getGroup());
}

// Judges whole objects for the broadphase. The user pointer of a ghost is its trigger Shape, while
// that of any other object is its Actor, so the ghost check must come before either cast.
bool Scene::ObjectsMayTouch(const btCollisionObject& a, const btCollisionObject& b) const
{
    const btGhostObject* ghostA = btGhostObject::upcast(&a);
    const btGhostObject* ghostB = btGhostObject::upcast(&b);
    if (ghostA && ghostB)
        return false;
    if (ghostA || ghostB)
    {
        const Shape& trigger = *static_cast<const Shape*>((ghostA ? a : b).getUserPointer());
        const Actor& other = *static_cast<const Actor*>((ghostA ? b : a).getUserPointer());
        // A trigger needs a dynamic actor on one side, and a kinematic one is enough. Solid pairs
        // below are stricter: a kinematic actor and a static one do not pair there, yet a trigger
        // on either can still notice the other.
        if (&trigger.getActor() == &other || (!trigger.getActor().isDynamic() && !other.isDynamic()))
            return false;
        for (uint32_t i = 0; i < other.getNbShapes(); i++)
            if (!other.getShapes()[i]->isTrigger() && ShapesCollide(trigger, *other.getShapes()[i]))
                return true;
        return false;
    }
    const Actor& first = *static_cast<const Actor*>(a.getUserPointer());
    const Actor& second = *static_cast<const Actor*>(b.getUserPointer());
    if (&first == &second || (!Moving(first) && !Moving(second)))
        return false;
    // Only solid shapes collide between actors (triggers are ghosts of their own); a body that
    // collides as its one shape has no child filter behind this one, so this answer is final.
    for (uint32_t i = 0; i < first.getNbShapes(); i++)
        for (uint32_t j = 0; j < second.getNbShapes(); j++)
        {
            const Shape& a = *first.getShapes()[i];
            const Shape& b = *second.getShapes()[j];
            if (!a.isTrigger() && !b.isTrigger() && ShapesCollide(a, b))
                return true;
        }
    return false;
}

// Runs at the start of a step. The bounds are flushed even when the filters are unchanged, since
// Step counts on it.
void Scene::RefreshFilters()
{
    FlushStaleBounds();
    if (!m_FiltersDirty)
        return;
    m_FiltersDirty = false;
    // Pairs that the new switches forbid or allow are found again by rejoining the world.
    for (Actor* actor : m_Actors)
    {
        // Pairs already in the broadphase are not judged again when a switch changes; removing an
        // object drops its pairs, and adding it searches afresh. Ghosts are separate world
        // objects, so they are removed and added themselves.
        actor->ReaddToWorld();
        for (Shape* shape : actor->m_Shapes)
            if (shape->m_Ghost)
            {
                m_World->removeCollisionObject(shape->m_Ghost.get());
                m_World->addCollisionObject(shape->m_Ghost.get(), btBroadphaseProxy::SensorTrigger, btBroadphaseProxy::AllFilter);
            }
    }
}

// Scripts move a static collider several times a frame (a character's root, then its body),
// and only the last position is ever read, so in a scene without dynamic actors its bounds
// wait for the next read.
void Scene::UpdateStaticBounds(btCollisionObject& object)
{
    if (m_DynamicActors > 0)
    {
        // Moves put off while there was no dynamic actor are applied before this one, which keeps
        // the order of the moves.
        FlushStaleBounds();
        m_World->updateSingleAabb(&object);
        return;
    }
    // The mark says the object is already in the list, so many moves between two reads cost one
    // update. The mark and the list must change together, because ForgetStaleBounds takes one as
    // proof of the other.
    if (object.getUserIndex3() == kStaleBoundsMark)
        return;
    object.setUserIndex3(kStaleBoundsMark);
    m_StaleBounds.push_back(&object);
}

// Every pair has a dynamic actor on one side (ObjectsMayTouch): in a scene without one the
// broadphase's search for the moved object's new pairs could only find pairs it refuses, and
// no pair exists. The search is left out; the tree, its stages and the bounds change as always.
// The search's count of new pairs only sets how many pairs the next step's clean-up looks at,
// which is every pair either way: each pair then was made after this move and raised it.
void Scene::FlushStaleBounds() const
{
    // The owner's held-back moves come first, so that every move meets the broadphase in the
    // order it would have without them (the order of equally near hits of a ray follows it).
    if (m_BeforeRead && !m_InBeforeRead)
    {
        m_InBeforeRead = true;
        m_BeforeRead();
        m_InBeforeRead = false;
    }
    if (m_StaleBounds.empty())
        return;
    const bool deferred = m_Broadphase->m_deferedcollide;
    m_Broadphase->m_deferedcollide = true;
    for (btCollisionObject* object : m_StaleBounds)
    {
        // The mark is cleared even for an object that has left the world and has no broadphase
        // handle, so that a later move can enter it in the list again.
        object->setUserIndex3(kNoStaleBoundsMark);
        if (object->getBroadphaseHandle())
            m_World->updateSingleAabb(object);
    }
    // Restored before returning, as later moves in a scene with dynamic actors need the search for
    // new pairs.
    m_Broadphase->m_deferedcollide = deferred;
    m_StaleBounds.clear();
}

// The list holds plain pointers, so an object must be taken out before it is destroyed. The mark
// guarantees that find succeeds; erasing the end iterator would be undefined.
void Scene::ForgetStaleBounds(btCollisionObject& object)
{
    if (object.getUserIndex3() != kStaleBoundsMark)
        return;
    object.setUserIndex3(kNoStaleBoundsMark);
    m_StaleBounds.erase(std::find(m_StaleBounds.begin(), m_StaleBounds.end(), &object));
}

Material* Scene::createMaterial(const MaterialDesc& desc)
{
    // The list stays within 65535 entries, so the largest index, 65534, fits the 16-bit index that
    // shapes store.
    if (m_Materials.size() >= 0xFFFF)
        return nullptr;
    // Slots emptied by releaseMaterial are used again, starting at 1 because slot 0 holds the
    // default. A shape that still carries a released index therefore takes on whichever material
    // is created in that slot next.
    for (size_t i = 1; i < m_Materials.size(); i++)
        if (!m_Materials[i])
        {
            m_Materials[i] = std::make_unique<Material>();
            m_Materials[i]->m_Index = static_cast<uint16_t>(i);
            m_Materials[i]->loadFromDesc(desc);
            return m_Materials[i].get();
        }
    m_Materials.push_back(std::make_unique<Material>());
    m_Materials.back()->m_Index = static_cast<uint16_t>(m_Materials.size() - 1);
    m_Materials.back()->loadFromDesc(desc);
    return m_Materials.back().get();
}

void Scene::releaseMaterial(Material& material)
{
    // The default material stays.
    if (material.m_Index != 0 && material.m_Index < m_Materials.size())
        m_Materials[material.m_Index].reset();
}

// A released or out-of-range index falls back to the default material, so shapes need no update
// when their material is released.
Material* Scene::getMaterialFromIndex(uint16_t index) const
{
    if (index < m_Materials.size() && m_Materials[index])
        return m_Materials[index].get();
    return m_Materials.empty() ? nullptr : m_Materials[0].get();
}

Actor* Scene::createActor(const ActorDesc& desc)
{
    if (!desc.isValid())
    {
        m_Sdk->Error(kErrorInvalidParameter, "createActor: invalid actor descriptor", __FILE__, __LINE__);
        return nullptr;
    }
    // Actors take their memory from the SDK's allocator, as the Bullet objects under them do.
    static_assert(alignof(Actor) <= 16, "the user allocator's blocks are 16-byte aligned");
    void* block = m_Sdk->getAllocator().malloc(sizeof(Actor));
    if (block == nullptr)
    {
        m_Sdk->Error(kErrorOutOfMemory, "createActor: out of memory", __FILE__, __LINE__);
        return nullptr;
    }
    // Placement new builds the actor in the allocator's block, so releaseActor has to call the
    // destructor itself and return the block to the same allocator; a plain delete would not
    // match.
    Actor* actor = new (block) Actor(*this, desc);
    m_Actors.push_back(actor);
    return actor;
}

// An actor that is not in this scene's list is ignored. The search compares addresses only, so the
// actor is not read before it is found.
void Scene::releaseActor(Actor& actor)
{
    auto found = std::find(m_Actors.begin(), m_Actors.end(), &actor);
    if (found == m_Actors.end())
        return;
    m_Actors.erase(found);
    actor.~Actor();
    m_Sdk->getAllocator().free(&actor);
}

Joint* Scene::createJoint(const RevoluteJointDesc& desc)
{
    // An empty actor slot passes the scene test; an actor that is given must belong to this scene,
    // because a Bullet constraint can only join bodies of one world.
    if (!desc.isValid() || (desc.actor[0] && &desc.actor[0]->getScene() != this) || (desc.actor[1] && &desc.actor[1]->getScene() != this))
    {
        m_Sdk->Error(kErrorInvalidParameter, "createJoint: invalid joint descriptor", __FILE__, __LINE__);
        return nullptr;
    }
    Joint* joint = new Joint(*this);
    joint->m_Desc = desc;
    joint->userData = desc.userData;
    // The description is copied first, since Build takes no arguments and has to work from the
    // joint's own data.
    joint->Build();
    m_Joints.push_back(joint);
    return joint;
}

void Scene::releaseJoint(Joint& joint)
{
    auto found = std::find(m_Joints.begin(), m_Joints.end(), &joint);
    if (found == m_Joints.end())
        return;
    m_Joints.erase(found);
    delete &joint;
}

// Only notes the time; nothing moves until fetchResults. A negative or NaN time becomes 0, and a
// second call before fetchResults replaces the first instead of adding to it.
void Scene::simulate(float elapsedTime)
{
    m_PendingStep = std::max(0.0f, elapsedTime);
}

bool Scene::fetchResults(bool block)
{
    // A negative value means that no step is waiting. Zero is a real request: it refreshes
    // contacts and sends reports without moving anything.
    if (m_PendingStep < 0.0f)
        return false;
    float dt = m_PendingStep;
    // Cleared before stepping, so a report callback that calls fetchResults during the step gets
    // false instead of starting another step.
    m_PendingStep = -1.0f;
    Step(dt);
    return true;
}

void Scene::flushCaches()
{
    // The bounds have to be current before the trees are rebuilt from them.
    FlushStaleBounds();
    m_Broadphase->optimize();
}

// Bullet calls this at the start of each internal step, so with several steps in one fetchResults
// the actors and joints are prepared for each of them, with that step's own length.
void Scene::PreTick(btDynamicsWorld* world, btScalar dt)
{
    Scene& scene = *static_cast<Scene*>(world->getWorldUserInfo());
    for (Actor* actor : scene.m_Actors)
        actor->PreStep(dt);
    for (Joint* joint : scene.m_Joints)
        joint->PreStep(dt);
}

void Scene::Step(float dt)
{
    // Flushes the stale bounds first.
    RefreshFilters();
    // Bullet has one iteration count for the whole world, so the largest request among the moving
    // actors is used: requests of 4 and 8 give 8 for both.
    uint32_t iterations = 1;
    for (Actor* actor : m_Actors)
    {
        actor->ApplyKinematicTarget();
        actor->SyncGhosts();
        if (Moving(*actor))
            iterations = std::max(iterations, actor->getSolverIterationCount());
    }
    // The loop above may have put off further bounds, and the collision pass must not see old
    // ones.
    FlushStaleBounds();
    btContactSolverInfo& solver = m_World->getSolverInfo();
    solver.m_numIterations = static_cast<int>(iterations);
    // Contacts approaching slower than the bounce threshold do not bounce.
    solver.m_restitutionVelocityThreshold = std::fabs(m_Sdk->getParameter(kParamBounceThreshold));
    float stepped = dt;
    if (dt <= 0.0f)
    {
        m_World->performDiscreteCollisionDetection();
    }
    else if (m_TimeStepMethod == 1)
    {
        // Variable: the elapsed time in equal steps of at most the maximum time step.
        int steps = static_cast<int>(std::ceil(dt / std::max(m_MaxTimestep, 1e-6f)));
        steps = std::max(1, std::min(steps, static_cast<int>(m_MaxIter)));
        stepped = dt / steps;
        for (int i = 0; i < steps; i++)
            m_World->stepSimulation(stepped, 0, stepped);
    }
    else
    {
        // Fixed: whole steps of the maximum time step; the rest waits for the next call.
        m_FixedAccumulator += dt;
        uint32_t steps = 0;
        while (m_FixedAccumulator >= m_MaxTimestep && steps < m_MaxIter)
        {
            m_World->stepSimulation(m_MaxTimestep, 0, m_MaxTimestep);
            m_FixedAccumulator -= m_MaxTimestep;
            steps++;
        }
        // At the limit the remaining time is dropped. Carrying it over would let a backlog grow
        // whenever frames take longer than the limit can cover.
        if (steps == m_MaxIter)
            m_FixedAccumulator = 0.0f;
        stepped = m_MaxTimestep;
    }
    // Ghosts are brought to where the step left their actors, since ReportTriggers tests overlaps
    // at the final positions.
    for (Actor* actor : m_Actors)
        actor->SyncGhosts();
    CollectReports(stepped);
}

// dt is the length of a single step, not of the frame, because Bullet's contact points hold the
// impulses of the last step and are turned into forces with it.
void Scene::CollectReports(float dt)
{
    ReportContacts(dt);
    ReportTriggers();
    BreakJoints();
}

// Without this, the next ReportContacts would read a destroyed actor while looking for ended
// touches. remove_if keeps the order of the rest, which the binary search there depends on.
void Scene::ForgetActorPairs(const Actor& actor)
{
    m_TouchingActors.erase(std::remove_if(m_TouchingActors.begin(), m_TouchingActors.end(),
                                          [&](const std::pair<Actor*, Actor*>& pair) { return pair.first == &actor || pair.second == &actor; }),
                           m_TouchingActors.end());
}

// The same duty for trigger pairs, where the shape may be on either side. erase returns the next
// valid iterator, so the loop must not advance on its own after an erase.
void Scene::ForgetShapePairs(const Shape& shape)
{
    for (auto it = m_TouchingTriggers.begin(); it != m_TouchingTriggers.end();)
        it = (it->first == &shape || it->second == &shape) ? m_TouchingTriggers.erase(it) : std::next(it);
}

void Scene::ReportContacts(float dt)
{
    typedef std::pair<Actor*, Actor*> ActorPair;
    // A point counts as touching while its distance is at most the skin width. Bullet also keeps
    // points that are further apart, so a manifold by itself does not prove a touch.
    float skin = std::max(m_Sdk->getParameter(kParamSkinWidth), 0.0f);
    // Every touching manifold with its actor pair; sorted by pair (manifold order kept within a
    // pair), each pair's manifolds lie side by side. A pair's contact data is built only when it
    // is reported.
    struct TouchingManifold
    {
        ActorPair key;
        int manifold;
        bool awake;
    };
    struct Touch
    {
        ActorPair key;
        size_t first = 0, last = 0;   // its manifolds in `manifolds`
        bool awake = false;
    };
    const int count = m_Dispatcher->getNumManifolds();
    std::vector<TouchingManifold> manifolds;
    manifolds.reserve(size_t(std::max(count, 0)));
    for (int m = 0; m < count; m++)
    {
        btPersistentManifold* manifold = m_Dispatcher->getManifoldByIndexInternal(m);
        const btCollisionObject* o0 = manifold->getBody0();
        const btCollisionObject* o1 = manifold->getBody1();
        // Triggers have their own report, and the user pointer of a ghost is a Shape, which must
        // not be read as the Actor below.
        if (btGhostObject::upcast(o0) || btGhostObject::upcast(o1))
            continue;
        bool touching = false;
        for (int p = 0; p < manifold->getNumContacts() && !touching; p++)
            touching = !(manifold->getContactPoint(p).getDistance() > skin);
        if (!touching)
            continue;
        Actor* a0 = static_cast<Actor*>(o0->getUserPointer());
        Actor* a1 = static_cast<Actor*>(o1->getUserPointer());
        // The actor created first takes the first place, so a pair has one key whichever way round
        // Bullet stored the bodies.
        ActorPair key = a0->m_Serial > a1->m_Serial ? std::make_pair(a1, a0) : std::make_pair(a0, a1);
        manifolds.push_back({ key, m, o0->isActive() || o1->isActive() });
    }
    // Pairs are reported in the order of their actors' creation (the pair's serials), whatever
    // order the collision pass keeps its contacts in or wherever the actors were allocated.
    auto createdBefore = [](const ActorPair& a, const ActorPair& b) {
        return std::make_pair(a.first->m_Serial, a.second->m_Serial) < std::make_pair(b.first->m_Serial, b.second->m_Serial);
    };
    std::stable_sort(manifolds.begin(), manifolds.end(),
                     [&](const TouchingManifold& a, const TouchingManifold& b) { return createdBefore(a.key, b.key); });
    std::vector<ActorPair> now;
    std::vector<Touch> touches;
    // Neighbours with equal keys are merged into one range. Manifolds of the pairs (1,2), (1,2),
    // (1,5) give touch (1,2) with range 0 to 2 and touch (1,5) with range 2 to 3; the end is
    // exclusive. The list of pairs built alongside comes out sorted too.
    for (size_t i = 0; i < manifolds.size(); i++)
    {
        if (touches.empty() || touches.back().key != manifolds[i].key)
        {
            touches.push_back(Touch());
            touches.back().key = manifolds[i].key;
            touches.back().first = i;
            now.push_back(manifolds[i].key);
        }
        touches.back().last = i + 1;
        touches.back().awake = touches.back().awake || manifolds[i].awake;
    }

    // The contact data of one reported pair: its manifolds' points within the skin, in order.
    auto contactPair = [&](const Touch& touch) {
        ContactPair pair;
        pair.actors[0] = touch.key.first;
        pair.actors[1] = touch.key.second;
        for (size_t i = touch.first; i < touch.last; i++)
        {
            btPersistentManifold* manifold = m_Dispatcher->getManifoldByIndexInternal(manifolds[i].manifold);
            Actor* a0 = static_cast<Actor*>(manifold->getBody0()->getUserPointer());
            Actor* a1 = static_cast<Actor*>(manifold->getBody1()->getUserPointer());
            // The manifold may hold the pair the other way round. Shapes, normal, position and
            // friction direction are then exchanged or negated, so a report always reads from the
            // pair's first actor.
            bool swap = a0->m_Serial > a1->m_Serial;
            ContactShapePair shapes;
            btVector3 normalForce(0, 0, 0), frictionForce(0, 0, 0);
            for (int p = 0; p < manifold->getNumContacts(); p++)
            {
                const btManifoldPoint& point = manifold->getContactPoint(p);
                if (point.getDistance() > skin)
                    continue;
                Shape* s0 = a0->ShapeOfContactSide(point.m_index0);
                Shape* s1 = a1->ShapeOfContactSide(point.m_index1);
                // Normals point from the pair's second actor to its first.
                btVector3 normal = swap ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
                // Each manifold yields one patch, which takes its shapes and normal from the first
                // point within the skin. Later points add only a position and a separation.
                if (shapes.patches.empty())
                {
                    shapes.shapes[0] = swap ? s1 : s0;
                    shapes.shapes[1] = swap ? s0 : s1;
                    shapes.patches.push_back(ContactPatch{ FromBt(normal), {}, {} });
                }
                shapes.patches.back().points.push_back(FromBt(swap ? point.m_positionWorldOnB : point.m_positionWorldOnA));
                shapes.patches.back().separations.push_back(point.getDistance());
                // A step of length zero has no forces, and dividing by it would give infinities.
                // Otherwise an impulse of 0.5 over a step of 0.02 is a force of 25.
                if (dt > 0)
                {
                    normalForce += normal * (point.m_appliedImpulse / dt);
                    frictionForce += (point.m_lateralFrictionDir1 * point.m_appliedImpulseLateral1
                                      + point.m_lateralFrictionDir2 * point.m_appliedImpulseLateral2) * (swap ? -1.0f / dt : 1.0f / dt);
                }
            }
            pair.stream.push_back(shapes);
            pair.sumNormalForce = FromBt(ToBt(pair.sumNormalForce) + normalForce);
            pair.sumFrictionForce = FromBt(ToBt(pair.sumFrictionForce) + frictionForce);
        }
        return pair;
    };

    // Both lists are sorted by creation.
    std::vector<ActorPair> before;
    before.swap(m_TouchingActors);
    // Stored before the callbacks run and whether or not a listener exists, so that a listener set
    // later does not get a start for touches that are already known.
    m_TouchingActors = now;
    for (const Touch& touch : touches)
    {
        const ActorPair& key = touch.key;
        uint32_t flags = getActorGroupPairFlags(key.first->getGroup(), key.second->getGroup());
        uint32_t events = 0;
        // An awake pair that is new can get start and touch together in one call. A pair with both
        // sides asleep gets no touch event but stays in the list, so falling asleep does not look
        // like an end.
        if (!std::binary_search(before.begin(), before.end(), key, createdBefore))
            events |= flags & kNotifyStartTouch;
        if (touch.awake)
            events |= flags & kNotifyTouch;
        if (events && m_ContactReport)
        {
            ContactPair pair = contactPair(touch);
            m_ContactReport->onContactNotify(pair, events);
        }
    }
    for (const ActorPair& key : before)
    {
        if (std::binary_search(now.begin(), now.end(), key, createdBefore))
            continue;
        uint32_t flags = getActorGroupPairFlags(key.first->getGroup(), key.second->getGroup()) & kNotifyEndTouch;
        if (flags && m_ContactReport)
        {
            // An ended touch has no contacts left to describe, so the report carries the two
            // actors and an empty stream.
            ContactPair pair;
            pair.actors[0] = key.first;
            pair.actors[1] = key.second;
            m_ContactReport->onContactNotify(pair, flags);
        }
    }
}

// Gives a shape a place that does not depend on memory addresses: its actor's creation serial,
// then its position on the actor.
std::pair<uint64_t, size_t> Scene::ReportOrder(const Shape& shape)
{
    const Actor& actor = shape.getActor();
    const std::vector<Shape*>& shapes = actor.m_Shapes;
    return { actor.m_Serial, size_t(std::find(shapes.begin(), shapes.end(), &shape) - shapes.begin()) };
}

bool Scene::ReportsBefore(const std::pair<Shape*, Shape*>& a, const std::pair<Shape*, Shape*>& b)
{
    return std::make_pair(ReportOrder(*a.first), ReportOrder(*a.second)) < std::make_pair(ReportOrder(*b.first), ReportOrder(*b.second));
}

namespace
{
// The contacts of one fresh test of two objects: the shape of each contact's side that is not
// the trigger (from the wrapper, else by the child index), within the skin.
struct TriggerContacts : btCollisionWorld::ContactResultCallback
{
    TriggerContacts(const btCollisionObject& ghost, float skin) : ghost(ghost), skin(skin) {}

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override
    {
        if (point.getDistance() > skin)
            return 0;
        // Bullet may pass the two objects in either order, so the trigger's side is recognised by
        // its object and the other side is kept.
        const bool firstIsTrigger = w0->getCollisionObject() == &ghost;
        sides.push_back({ ShapeOfWrapper(firstIsTrigger ? w1 : w0), firstIsTrigger ? index1 : index0 });
        return 0;
    }

    const btCollisionObject& ghost;
    float skin;
    std::vector<std::pair<Shape*, int>> sides;
};
}

// A fresh test of the two as they stand after the step, whatever contacts the step's own pass
// kept from earlier steps.
std::vector<Shape*> Scene::TriggerOverlaps(Shape& trigger, btCollisionObject& body, float skin)
{
    Actor& other = *static_cast<Actor*>(body.getUserPointer());
    TriggerContacts contacts(*trigger.m_Ghost, skin);
    m_World->contactPairTest(trigger.m_Ghost.get(), &body, contacts);
    std::vector<Shape*> shapes;
    for (const auto& side : contacts.sides)
    {
        // The wrapper's shape is used if it belongs to the tested actor; otherwise the child index
        // is looked up on that actor.
        Shape* shape = side.first && &side.first->getActor() == &other ? side.first : other.ShapeOfContactSide(side.second);
        // The broadphase lets a trigger and a body pair if just one of the body's shapes may meet
        // it, so each shape is checked again. Several contacts on one shape add it once.
        if (shape && !shape->isTrigger() && ShapesCollide(trigger, *shape)
            && std::find(shapes.begin(), shapes.end(), shape) == shapes.end())
            shapes.push_back(shape);
    }
    return shapes;
}

// A trigger pair touches in a step when its two shapes may meet (their groups and flags) and
// overlap after the step. Pairs are reported in the order of their shapes (actors by creation,
// then shapes on each actor): enter and stay first, then leave.
void Scene::ReportTriggers()
{
    float skin = std::max(m_Sdk->getParameter(kParamSkinWidth), 0.0f);
    std::vector<std::pair<Shape*, Shape*>> touching;
    btBroadphasePairArray& pairs = m_Broadphase->getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); i++)
    {
        btCollisionObject* o0 = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
        btCollisionObject* o1 = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
        bool firstIsGhost = btGhostObject::upcast(o0) != nullptr;
        // Equal answers mean two ghosts or two solid bodies; a trigger pair has exactly one ghost.
        if (firstIsGhost == (btGhostObject::upcast(o1) != nullptr))
            continue;
        btCollisionObject* ghost = firstIsGhost ? o0 : o1;
        btCollisionObject* body = firstIsGhost ? o1 : o0;
        Shape& trigger = *static_cast<Shape*>(ghost->getUserPointer());
        for (Shape* shape : TriggerOverlaps(trigger, *body, skin))
            touching.push_back({ &trigger, shape });
    }
    std::sort(touching.begin(), touching.end(), ReportsBefore);
    std::set<std::pair<Shape*, Shape*>> before;
    before.swap(m_TouchingTriggers);
    // The set is updated even without a listener, so overlaps that began earlier are reported as
    // stay, not enter, once one is set.
    m_TouchingTriggers.insert(touching.begin(), touching.end());
    if (!m_TriggerReport)
        return;
    for (const auto& pair : touching)
    {
        // The state also serves as the flag to look up, so the trigger shape itself chooses which
        // of the events it sends.
        TriggerState state = before.count(pair) ? kTriggerStay : kTriggerEnter;
        if (pair.first->getFlag(state))
            m_TriggerReport->onTrigger(*pair.first, *pair.second, state);
    }
    std::vector<std::pair<Shape*, Shape*>> left;
    for (const auto& pair : before)
        if (!m_TouchingTriggers.count(pair))
            left.push_back(pair);
    // The set is ordered by pointer, which can differ from run to run, so the pairs that ended are
    // sorted before they are reported.
    std::sort(left.begin(), left.end(), ReportsBefore);
    for (const auto& pair : left)
        if (pair.first->getFlag(kTriggerLeave))
            m_TriggerReport->onTrigger(*pair.first, *pair.second, kTriggerLeave);
}

void Scene::BreakJoints()
{
    // Goes through a copy of the list, because releaseJoint erases from the original during the
    // loop.
    for (Joint* joint : std::vector<Joint*>(m_Joints))
    {
        float force = 0.0f;
        if (joint->getState() != kJointSimulating || !joint->CheckBreak(force))
            continue;
        // The constraint is removed and the state changed before the listener is told, so it sees
        // the joint already broken. If it returns true the joint is released; otherwise it stays
        // in the scene as broken.
        joint->RemoveConstraint();
        joint->m_State = kJointBroken;
        if (m_UserNotify && m_UserNotify->onJointBreak(force, *joint))
            releaseJoint(*joint);
    }
}

// Gives a length beyond which a ray from origin meets no object's bounds, so that huge or infinite
// query distances become a usable segment. The farthest corner of the world's bounds sets it, and
// the extra 1 keeps hits there away from the very end of the ray.
float Scene::ReachOfWorld(const btVector3& origin) const
{
    btVector3 low, high;
    m_Broadphase->getBroadphaseAabb(low, high);
    float reach = 0.0f;
    for (int corner = 0; corner < 8; corner++)
    {
        // The three bits of the corner number choose low or high on each axis: corner 5, binary
        // 101, is high x, low y, high z.
        btVector3 point((corner & 1) ? high.x() : low.x(), (corner & 2) ? high.y() : low.y(), (corner & 4) ? high.z() : low.z());
        reach = std::max(reach, (point - origin).length());
    }
    return reach + 1.0f;
}

// Shared by the three scene queries. It calls visit for each accepted hit, in no order of
// distance, and stops as soon as visit returns false.
template<class Visit>
void Scene::VisitRayCandidates(const Ray& ray, float maxDist, ShapesType types, uint32_t groups, Visit visit) const
{
    btVector3 from = ToBt(ray.orig);
    btVector3 dir = ToBt(ray.dir);
    // The negated comparison also refuses a NaN direction, which a plain test for zero would let
    // through.
    if (m_Actors.empty() || !(dir.length2() > 0.0f) || !std::isfinite(dir.length2()) || !std::isfinite(from.length2()))
        return;
    dir.normalize();
    // Must come before ReachOfWorld and the tree search, as both read the bounds that may have
    // been held back.
    FlushStaleBounds();
    float length = std::min(maxDist, ReachOfWorld(from));
    if (!(length > 0.0f))
        return;
    RayCandidates candidates(from, from + dir * length);
    m_Broadphase->rayTest(from, from + dir * length, candidates);
    for (btCollisionObject* object : candidates.objects)
    {
        // A ghost stands for its one trigger shape. A body stands for the solid shapes of its
        // actor, which are tested separately so that each can pass or fail the filters and give a
        // hit of its own.
        std::vector<Shape*> shapes;
        if (btGhostObject::upcast(object))
            shapes.push_back(static_cast<Shape*>(object->getUserPointer()));
        else
        {
            const Actor& actor = *static_cast<const Actor*>(object->getUserPointer());
            for (uint32_t i = 0; i < actor.getNbShapes(); i++)
                if (!actor.getShapes()[i]->isTrigger() && !actor.getShapes()[i]->getFlag(kShapeDisableCollision))
                    shapes.push_back(actor.getShapes()[i]);
        }
        for (Shape* shape : shapes)
        {
            bool dynamic = shape->getActor().isDynamic();
            // Bit n of groups admits group n, so a mask of 5 admits groups 0 and 2.
            if (!(types & (dynamic ? kDynamicShapes : kStaticShapes)) || shape->getFlag(kShapeDisableRaycasting)
                || !((groups >> shape->getGroup()) & 1u))
                continue;
            RaycastHit hit;
            if (RaycastShape(*shape, *object, shape->GetWorldTransform(), shape->m_Mesh, *shape->m_Collision, shape->getType(),
                             shape->getDimensions(), from, dir, length, hit))
            {
                hit.materialIndex = shape->getMaterial();
                if (!visit(hit))
                    return;
            }
        }
    }
}

Shape* Scene::raycastClosestShape(const Ray& ray, ShapesType types, RaycastHit& hit, uint32_t groups, float maxDist,
                                  uint32_t hintFlags) const
{
    Shape* closest = nullptr;
    VisitRayCandidates(ray, maxDist, types, groups, [&](const RaycastHit& candidate) {
        // The strict comparison keeps the first of several equally near hits, so the order of the
        // candidates decides a tie. hit is left unchanged when nothing is found.
        if (closest == nullptr || candidate.distance < hit.distance)
        {
            hit = candidate;
            closest = candidate.shape;
        }
        return true;
    });
    return closest;
}

// Returns the number of hits handed to the report, including the one at which it asked to stop.
// One shape gives at most one hit.
uint32_t Scene::raycastAllShapes(const Ray& ray, RaycastReport& report, ShapesType types, uint32_t groups, float maxDist,
                                 uint32_t hintFlags) const
{
    uint32_t count = 0;
    VisitRayCandidates(ray, maxDist, types, groups, [&](const RaycastHit& hit) {
        count++;
        return report.onHit(hit);
    });
    return count;
}

bool Scene::raycastAnyShape(const Ray& ray, ShapesType types, uint32_t groups, float maxDist) const
{
    bool any = false;
    // Returning false ends the search at the first hit, which need not be the nearest.
    VisitRayCandidates(ray, maxDist, types, groups, [&](const RaycastHit&) {
        any = true;
        return false;
    });
    return any;
}

// Tests this shape alone, so the type, group and flag filters of the scene queries do not apply.
// The direction is normalized, and the distance in hit is therefore in world units whatever the
// length of ray.dir.
bool Shape::raycast(const Ray& ray, float maxDistance, uint32_t hintFlags, RaycastHit& hit, bool firstHit) const
{
    btVector3 from = ToBt(ray.orig);
    btVector3 dir = ToBt(ray.dir);
    if (!(dir.length2() > 0.0f) || !std::isfinite(dir.length2()) || !std::isfinite(from.length2()))
        return false;
    dir.normalize();
    Vec3 low, high;
    getWorldBounds(low, high);
    float reach = std::max((ToBt(low) - from).length(), (ToBt(high) - from).length()) + 1.0f;
    float length = std::min(maxDistance, reach);
    if (!(length > 0.0f))
        return false;
    // A trigger is represented in Bullet by its own ghost, any other shape by its actor's body.
    const btCollisionObject& object = m_Ghost ? static_cast<const btCollisionObject&>(*m_Ghost) : m_Actor->GetBody();
    if (!RaycastShape(*this, object, GetWorldTransform(), m_Mesh, *m_Collision, m_Type, m_Dimensions, from, dir, length, hit))
        return false;
    hit.materialIndex = m_Material;
    return true;
}
}
