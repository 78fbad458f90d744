#pragma once
// The physics kit: scenes of actors with shapes, joints, ray queries, contact and
// trigger reports, mesh cooking and capsule controllers, over Bullet. The engine talks
// only to this interface; Bullet stays behind it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>

namespace pk
{
const uint32_t kSdkVersion = 0x02080300;
// The largest finite float: what "infinite" distances, forces and torques travel as.
const float kMaxFloat = 3.4028235e38f;

struct Vec3
{
    float x = 0, y = 0, z = 0;
};
struct Quat
{
    float x = 0, y = 0, z = 0, w = 1;
};
// Rotation, then translation.
struct Pose
{
    Quat q;
    Vec3 p;
};
struct ExtVec3
{
    double x = 0, y = 0, z = 0;
};
struct Ray
{
    Vec3 orig;
    Vec3 dir;
};

class Actor;
class Shape;
class Scene;
class Joint;
class Sdk;

// Where the kit takes its memory from.
class UserAllocator
{
public:
    virtual ~UserAllocator() {}
    virtual void* mallocDebug(size_t size, const char* fileName, int line) = 0;
    virtual void* malloc(size_t size) = 0;
    virtual void* realloc(void* memory, size_t size) = 0;
    virtual void free(void* memory) = 0;
    virtual void checkMemory() {}
};

enum AssertResponse
{
    kAssertContinue = 0,
    kAssertIgnore = 1,
    kAssertBreakpoint = 2
};

// Where the kit reports errors, failed assertions and prints.
class OutputStream
{
public:
    virtual ~OutputStream() {}
    virtual void reportError(int code, const char* message, const char* file, int line) = 0;
    virtual AssertResponse reportAssertViolation(const char* message, const char* file, int line) = 0;
    virtual void print(const char* message) = 0;
};

// Error codes the kit reports.
enum ErrorCode
{
    kErrorInvalidParameter = 1,
    kErrorInvalidOperation = 2,
    kErrorOutOfMemory = 3,
    kErrorInternal = 4,
    kErrorDbWarning = 206
};

// A byte stream the kit cooks into and loads from.
class Stream
{
public:
    virtual ~Stream() {}
    virtual uint8_t readByte() const = 0;
    virtual uint16_t readWord() const = 0;
    virtual uint32_t readDword() const = 0;
    virtual float readFloat() const = 0;
    virtual double readDouble() const = 0;
    virtual void readBuffer(void* buffer, uint32_t size) const = 0;
    virtual Stream& storeByte(uint8_t value) = 0;
    virtual Stream& storeWord(uint16_t value) = 0;
    virtual Stream& storeDword(uint32_t value) = 0;
    virtual Stream& storeFloat(float value) = 0;
    virtual Stream& storeDouble(double value) = 0;
    virtual Stream& storeBuffer(const void* buffer, uint32_t size) = 0;
};

// Numbered SDK parameters the engine uses.
enum Parameter
{
    kParamSkinWidth = 1,
    kParamSleepLinVelSquared = 2,
    kParamSleepAngVelSquared = 3,
    kParamBounceThreshold = 4,
    kParamMaxAngularVelocity = 7,
    kParamContinuousCD = 8,
    kParamCCDEpsilon = 73,
    kParamVisualizationScale = 98,
    kParamCount = 128
};

struct SdkDesc
{
    uint32_t words[7] = { 65536, 256, 2048, 0, 0x80000000u, 128, 0xFFFFFFFFu };
};

// Body flags.
enum BodyFlag
{
    kBodyDisableGravity = 1,
    kBodyFrozenPosX = 2,
    kBodyFrozenPosY = 4,
    kBodyFrozenPosZ = 8,
    kBodyFrozenRotX = 16,
    kBodyFrozenRotY = 32,
    kBodyFrozenRotZ = 64,
    kBodyKinematic = 128,
    kBodyDefaultFlags = 2304
};

// Shape flags.
enum ShapeFlag
{
    kShapeTriggerOnEnter = 1,
    kShapeTriggerOnLeave = 2,
    kShapeTriggerOnStay = 4,
    kShapeTriggerEnable = 7,
    kShapeDisableRaycasting = 64,
    kShapeDisableCollision = 0x400,
    kShapeDynamicDynamicCCD = 0x2000,
    kShapeDefaultFlags = 0x120008
};

enum ShapeType
{
    kShapePlane = 0,
    kShapeSphere = 1,
    kShapeBox = 2,
    kShapeCapsule = 3,
    kShapeConvex = 5,
    kShapeMesh = 6,
    kShapeTypeLast = 9
};

enum TriggerState
{
    kTriggerEnter = 1,
    kTriggerLeave = 2,
    kTriggerStay = 4
};

enum PairEvent
{
    kNotifyStartTouch = 2,
    kNotifyEndTouch = 4,
    kNotifyTouch = 8
};

// Pair flags inside the contact stream.
enum ContactPairFlag
{
    kContactDeletedShape0 = 8,
    kContactDeletedShape1 = 16
};

enum ForceMode
{
    kForce = 0,
    kImpulse = 1,
    kVelocityChange = 2,
    kSmoothImpulse = 3,
    kSmoothVelocityChange = 4,
    kAcceleration = 5
};

enum ShapesType
{
    kStaticShapes = 1,
    kDynamicShapes = 2,
    kAllShapes = 3
};

enum JointState
{
    kJointUnbound = 0,
    kJointSimulating = 1,
    kJointBroken = 2
};

enum RevoluteFlag
{
    kRevoluteLimitEnabled = 1,
    kRevoluteMotorEnabled = 2,
    kRevoluteSpringEnabled = 4
};

struct CCDSkeleton;
struct MeshData;

struct SimpleTriangleMesh
{
    uint32_t numVertices = 0;
    uint32_t numTriangles = 0;
    uint32_t pointStrideBytes = 12;
    uint32_t triangleStrideBytes = 12;
    const void* points = nullptr;
    const void* triangles = nullptr;
    uint32_t flags = 0;
};

struct ShapeDesc
{
    explicit ShapeDesc(ShapeType t) : type(t) {}
    virtual ~ShapeDesc() {}
    bool isValid() const;

    ShapeType type;
    Pose localPose;
    uint32_t shapeFlags = kShapeDefaultFlags;
    uint16_t group = 0;
    uint16_t materialIndex = 0;
    CCDSkeleton* ccdSkeleton = nullptr;
    float density = 1.0f;
    float mass = -1.0f;
    float skinWidth = -1.0f;
    void* userData = nullptr;
    const char* name = nullptr;
    // Box: half extents. Capsule: radius, height of the middle part. Sphere: radius.
    Vec3 dimensions;
    float radius = 1.0f;
    float height = 1.0f;
    // Convex and mesh shapes: a loaded mesh.
    MeshData* meshData = nullptr;
};

struct BodyDesc
{
    bool isValid() const;

    Pose massLocalPose;
    Vec3 massSpaceInertia;
    float mass = 0.0f;
    Vec3 linearVelocity;
    Vec3 angularVelocity;
    float wakeUpCounter = 0.4f;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    // -1: the SDK's defaults.
    float maxAngularVelocity = -1.0f;
    float sleepLinearVelocity = -1.0f;
    float sleepAngularVelocity = -1.0f;
    uint32_t solverIterationCount = 4;
    uint32_t flags = kBodyDefaultFlags;
};

struct ActorDesc
{
    bool isValid() const;

    std::vector<ShapeDesc*> shapes;
    const BodyDesc* body = nullptr;
    float density = 0.0f;
    Pose globalPose;
    uint16_t group = 0;
    void* userData = nullptr;
};

struct MaterialDesc
{
    float dynamicFriction = 0.0f;
    float staticFriction = 0.0f;
    float restitution = 0.0f;
    uint32_t flags = 0;
    // 0 average, 1 minimum, 2 multiply, 3 maximum.
    int frictionCombineMode = 0;
    int restitutionCombineMode = 0;
};

class Material
{
public:
    void loadFromDesc(const MaterialDesc& desc) { m_Desc = desc; }
    void saveToDesc(MaterialDesc& desc) const { desc = m_Desc; }
    uint16_t getMaterialIndex() const { return m_Index; }

private:
    friend class Scene;
    MaterialDesc m_Desc;
    uint16_t m_Index = 0;
};

struct RaycastHit
{
    Shape* shape = nullptr;
    Vec3 worldImpact;
    Vec3 worldNormal;
    uint32_t faceID = 0;
    float distance = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    uint16_t materialIndex = 0;
};

class RaycastReport
{
public:
    virtual ~RaycastReport() {}
    // Returns whether the query goes on.
    virtual bool onHit(const RaycastHit& hit) = 0;
};

class TriggerReport
{
public:
    virtual ~TriggerReport() {}
    virtual void onTrigger(Shape& triggerShape, Shape& otherShape, TriggerState status) = 0;
};

// The contact points of one actor pair, as pairs of shapes, patches of one normal, points.
struct ContactPatch
{
    Vec3 normal;
    std::vector<Vec3> points;
    std::vector<float> separations;
};
struct ContactShapePair
{
    Shape* shapes[2] = { nullptr, nullptr };
    uint32_t flags = 0;
    std::vector<ContactPatch> patches;
};

class ContactStreamIterator
{
public:
    explicit ContactStreamIterator(const std::vector<ContactShapePair>& stream) : m_Stream(stream) {}
    bool goNextPair();
    Shape* getShape(int side) const { return m_Stream[m_Pair].shapes[side]; }
    uint32_t getShapeFlags() const { return m_Stream[m_Pair].flags; }
    bool goNextPatch();
    Vec3 getPatchNormal() const { return m_Stream[m_Pair].patches[m_Patch].normal; }
    bool goNextPoint();
    Vec3 getPoint() const { return m_Stream[m_Pair].patches[m_Patch].points[m_Point]; }
    float getSeparation() const { return m_Stream[m_Pair].patches[m_Patch].separations[m_Point]; }

private:
    const std::vector<ContactShapePair>& m_Stream;
    int m_Pair = -1;
    int m_Patch = -1;
    int m_Point = -1;
};

struct ContactPair
{
    Actor* actors[2] = { nullptr, nullptr };
    std::vector<ContactShapePair> stream;
    Vec3 sumNormalForce;
    Vec3 sumFrictionForce;
};

class ContactReport
{
public:
    virtual ~ContactReport() {}
    virtual void onContactNotify(ContactPair& pair, uint32_t events) = 0;
};

class UserNotify
{
public:
    virtual ~UserNotify() {}
    // Returning true lets the kit release the joint.
    virtual bool onJointBreak(float breakingForce, Joint& brokenJoint) = 0;
    virtual void onWake(Actor** actors, uint32_t count) = 0;
    virtual void onSleep(Actor** actors, uint32_t count) = 0;
};

struct JointLimit
{
    float value = 0.0f;
    float restitution = 0.0f;
    float hardness = 0.0f;
};
struct JointLimitPair
{
    JointLimit low;
    JointLimit high;
};
struct MotorDesc
{
    float velTarget = kMaxFloat;
    float maxForce = 0.0f;
    int freeSpin = 0;
};
struct SpringDesc
{
    float spring = 0.0f;
    float damper = 0.0f;
    float targetValue = 0.0f;
};

struct RevoluteJointDesc
{
    bool isValid() const;

    Actor* actor[2] = { nullptr, nullptr };
    Vec3 localNormal[2] = { { 1, 0, 0 }, { 1, 0, 0 } };
    Vec3 localAxis[2] = { { 0, 0, 1 }, { 0, 0, 1 } };
    Vec3 localAnchor[2];
    float maxForce = kMaxFloat;
    float maxTorque = kMaxFloat;
    void* userData = nullptr;
    JointLimitPair limit;
    MotorDesc motor;
    SpringDesc spring;
    uint32_t flags = 0;
};

class Joint
{
public:
    ~Joint();
    void loadFromDesc(const RevoluteJointDesc& desc);
    void saveToDesc(RevoluteJointDesc& desc) const;
    JointState getState() const { return m_State; }
    Scene& getScene() const { return *m_Scene; }
    void* userData = nullptr;

    // Hinge angle in radians about the axis, and its rate.
    float getAngle() const;
    float getVelocity() const;

private:
    friend class Scene;
    friend class Actor;
    Joint(Scene& scene) : m_Scene(&scene) {}
    void Build();
    void RemoveConstraint();
    // The joint loses its actors (one of them is going away).
    void Unbind();
    void PreStep(float dt);
    bool CheckBreak(float& force) const;

    Scene* m_Scene;
    RevoluteJointDesc m_Desc;
    JointState m_State = kJointUnbound;
    std::unique_ptr<btHingeConstraint> m_Hinge;
    btJointFeedback m_Feedback;
};

class Shape
{
public:
    ~Shape();
    ShapeType getType() const { return m_Type; }
    Actor& getActor() const { return *m_Actor; }
    void setGroup(uint16_t group);
    uint16_t getGroup() const { return m_Group; }
    void setFlag(uint32_t flag, bool value);
    bool getFlag(uint32_t flag) const { return (m_Flags & flag) != 0; }
    uint32_t getFlags() const { return m_Flags; }
    void setLocalPose(const Pose& pose);
    Pose getLocalPose() const { return m_LocalPose; }
    void setGlobalPose(const Pose& pose);
    Pose getGlobalPose() const;
    void setMaterial(uint16_t index) { m_Material = index; }
    uint16_t getMaterial() const { return m_Material; }
    void setCCDSkeleton(CCDSkeleton* skeleton);
    CCDSkeleton* getCCDSkeleton() const { return m_Skeleton; }
    bool raycast(const Ray& ray, float maxDistance, uint32_t hintFlags, RaycastHit& hit, bool firstHit) const;
    void getWorldBounds(Vec3& min, Vec3& max) const;
    // Box half extents.
    void setDimensions(const Vec3& halfExtents);
    Vec3 getDimensions() const { return m_Dimensions; }
    // Capsule radius and middle-part height.
    void setRadius(float radius);
    void setHeight(float height);
    float getRadius() const { return m_Radius; }
    float getHeight() const { return m_Height; }
    bool isTrigger() const { return (m_Flags & kShapeTriggerEnable) != 0; }

    void* userData = nullptr;

private:
    friend class Actor;
    friend class Scene;
    Shape(Actor& actor, const ShapeDesc& desc);
    void RebuildCollisionShape();
    btTransform GetWorldTransform() const;
    float Volume() const;

    Actor* m_Actor;
    ShapeType m_Type;
    Pose m_LocalPose;
    uint32_t m_Flags;
    uint16_t m_Group;
    uint16_t m_Material;
    CCDSkeleton* m_Skeleton;
    Vec3 m_Dimensions;
    float m_Radius;
    float m_Height;
    MeshData* m_Mesh;
    std::unique_ptr<btCollisionShape> m_Collision;
    std::unique_ptr<btStridingMeshInterface> m_MeshInterface;
    // A trigger is a ghost of its own; other shapes are children of the actor's compound.
    std::unique_ptr<btGhostObject> m_Ghost;
};

class Actor
{
public:
    ~Actor();
    Scene& getScene() const { return *m_Scene; }
    uint32_t getNbShapes() const { return static_cast<uint32_t>(m_Shapes.size()); }
    Shape* const* getShapes() const { return m_Shapes.data(); }
    Shape* createShape(const ShapeDesc& desc);
    void releaseShape(Shape& shape);
    void setGroup(uint16_t group) { m_Group = group; }
    uint16_t getGroup() const { return m_Group; }
    bool isDynamic() const { return m_Dynamic; }

    void setGlobalPose(const Pose& pose);
    void setGlobalPosition(const Vec3& position);
    void setGlobalOrientationQuat(const Quat& rotation);
    Pose getGlobalPose() const;
    Vec3 getGlobalPosition() const { return getGlobalPose().p; }
    Quat getGlobalOrientationQuat() const { return getGlobalPose().q; }
    // Kinematic targets, reached in the next step.
    void moveGlobalPose(const Pose& pose);
    void moveGlobalPosition(const Vec3& position);
    void moveGlobalOrientationQuat(const Quat& rotation);

    void setLinearVelocity(const Vec3& velocity);
    Vec3 getLinearVelocity() const;
    void setAngularVelocity(const Vec3& velocity);
    Vec3 getAngularVelocity() const;
    void setMass(float mass);
    float getMass() const { return m_Dynamic ? m_Mass : 0.0f; }
    void setLinearDamping(float damping) { m_LinearDamping = damping; }
    float getLinearDamping() const { return m_LinearDamping; }
    void setAngularDamping(float damping) { m_AngularDamping = damping; }
    float getAngularDamping() const { return m_AngularDamping; }
    // Spreads totalMass (or density x volume when totalMass is 0) over the non-trigger shapes.
    bool updateMassFromShapes(float density, float totalMass);
    void setCMassOffsetLocalPosition(const Vec3& position);
    Vec3 getCMassLocalPosition() const;
    void setMassSpaceInertiaTensor(const Vec3& inertia);
    Vec3 getMassSpaceInertiaTensor() const { return m_Inertia; }
    void raiseBodyFlag(uint32_t flag);
    void clearBodyFlag(uint32_t flag);
    bool readBodyFlag(uint32_t flag) const { return (m_BodyFlags & flag) != 0; }
    void wakeUp(float wakeCounter = 0.4f);
    void putToSleep();
    bool isSleeping() const;
    void addForce(const Vec3& force, ForceMode mode = kForce, bool wakeup = true);
    void addLocalForce(const Vec3& force, ForceMode mode = kForce, bool wakeup = true);
    void addTorque(const Vec3& torque, ForceMode mode = kForce, bool wakeup = true);
    void addLocalTorque(const Vec3& torque, ForceMode mode = kForce, bool wakeup = true);
    bool saveBodyToDesc(BodyDesc& desc) const;
    void setSolverIterationCount(uint32_t count) { m_SolverIterations = count; }
    uint32_t getSolverIterationCount() const { return m_SolverIterations; }

    void* userData = nullptr;

    btRigidBody& GetBody() const { return *m_Body; }

private:
    friend class Scene;
    friend class Shape;
    friend class Joint;
    Actor(Scene& scene, const ActorDesc& desc);
    void AttachShape(Shape& shape);
    void DetachShape(Shape& shape);
    // The compound's bounds and tree for the child transforms a static move left them behind.
    void RefreshCompoundBounds();
    void ChooseBodyShape();
    bool CollidesAsItsShape() const;
    // The actor's own frame in the world, and its body's frame within it.
    btTransform ActorFrame() const;
    btTransform ActorFrameInverse() const;
    btTransform BodyLocal() const;
    void SetComLocal(const btTransform& comLocal);
    void PlaceStaticBody();
    // The kit shape on this actor's side of a contact, from the compound child index Bullet gives.
    Shape* ShapeOfContactSide(int childIndex) const;
    bool PlaceStaticShape(Shape& shape);
    void ApplyMassProperties();
    void ReaddToWorld();
    void SyncGhosts();
    void ApplyMotionFactors();
    void PreStep(float dt);
    void ApplyKinematicTarget();
    void ApplyForce(const btVector3& force, ForceMode mode, bool wakeup);
    void ApplyTorque(const btVector3& torque, ForceMode mode, bool wakeup);
    btTransform ActorToBody() const { return m_ComLocal; }
    float SleepLinear() const;
    float SleepAngular() const;

    Scene* m_Scene;
    uint64_t m_Serial;
    bool m_Dynamic;
    uint16_t m_Group;
    uint32_t m_BodyFlags = 0;
    float m_Mass = 0.0f;
    Vec3 m_Inertia;
    float m_LinearDamping = 0.0f;
    float m_AngularDamping = 0.0f;
    float m_MaxAngularVelocity = -1.0f;
    float m_SleepLinear = -1.0f;
    float m_SleepAngular = -1.0f;
    uint32_t m_SolverIterations = 4;
    // Dynamic actors: the body's frame (centre of mass) in the actor's.
    btTransform m_ComLocal;
    btTransform m_ComLocalInverse;
    // Static actors: the actor's pose, kept as given; their body sits at it or at their one shape.
    btTransform m_StaticPose;
    btTransform m_StaticPoseInverse;
    std::vector<Shape*> m_Shapes;
    std::vector<Joint*> m_Joints;
    btCompoundShape m_Compound;
    bool m_CompoundBoundsStale = false;
    std::unique_ptr<btRigidBody> m_Body;
    bool m_HasTarget = false;
    btTransform m_Target;
};

// Contact manifolds and collision algorithms a scene keeps room for up front.
constexpr int kScenePairPoolSize = 256;

struct SceneDesc
{
    Vec3 gravity;
    uint32_t flags = 68;
    float maxTimestep = 1.0f / 60.0f;
    uint32_t maxIter = 8;
    uint32_t timeStepMethod = 0;
};

class Scene
{
public:
    ~Scene();
    Sdk& getSdk() const { return *m_Sdk; }
    void setGravity(const Vec3& gravity);
    Vec3 getGravity() const;
    void setTiming(float maxTimestep, uint32_t maxIter, uint32_t method);
    void setActorGroupPairFlags(uint16_t group0, uint16_t group1, uint32_t flags);
    uint32_t getActorGroupPairFlags(uint16_t group0, uint16_t group1) const;
    void setGroupCollisionFlag(uint16_t group0, uint16_t group1, bool enable);
    bool getGroupCollisionFlag(uint16_t group0, uint16_t group1) const;

    Material* createMaterial(const MaterialDesc& desc);
    void releaseMaterial(Material& material);
    Material* getMaterialFromIndex(uint16_t index) const;
    uint16_t getNbMaterials() const { return static_cast<uint16_t>(m_Materials.size()); }

    Actor* createActor(const ActorDesc& desc);
    void releaseActor(Actor& actor);
    Joint* createJoint(const RevoluteJointDesc& desc);
    void releaseJoint(Joint& joint);

    void setUserTriggerReport(TriggerReport* report) { m_TriggerReport = report; }
    TriggerReport* getUserTriggerReport() const { return m_TriggerReport; }
    void setUserContactReport(ContactReport* report) { m_ContactReport = report; }
    ContactReport* getUserContactReport() const { return m_ContactReport; }
    void setUserNotify(UserNotify* notify) { m_UserNotify = notify; }
    UserNotify* getUserNotify() const { return m_UserNotify; }

    // Group masks select shapes by the bit of their group.
    Shape* raycastClosestShape(const Ray& ray, ShapesType types, RaycastHit& hit, uint32_t groups = 0xFFFFFFFF,
                               float maxDist = kMaxFloat, uint32_t hintFlags = 0xFFFFFFFF) const;
    uint32_t raycastAllShapes(const Ray& ray, RaycastReport& report, ShapesType types, uint32_t groups = 0xFFFFFFFF,
                              float maxDist = kMaxFloat, uint32_t hintFlags = 0xFFFFFFFF) const;
    bool raycastAnyShape(const Ray& ray, ShapesType types, uint32_t groups = 0xFFFFFFFF, float maxDist = kMaxFloat) const;

    // Reports run inside fetchResults, on the calling thread.
    void simulate(float elapsedTime);
    void flushStream() {}
    bool fetchResults(bool block = true);
    void flushCaches();
    uint32_t getNbActors() const { return static_cast<uint32_t>(m_Actors.size()); }
    uint32_t getNbJoints() const { return static_cast<uint32_t>(m_Joints.size()); }
    uint32_t getNbCloths() const { return 0; }

    btDiscreteDynamicsWorld& GetWorld() { return *m_World; }
    // Called before the scene's broadphase is read or changes, so that the owner can bring
    // moves it has held back into the scene first.
    void setBeforeRead(void (*beforeRead)()) { m_BeforeRead = beforeRead; }
    bool ShapesCollide(const Shape& a, const Shape& b) const;
    bool ObjectsMayTouch(const btCollisionObject& a, const btCollisionObject& b) const;

private:
    friend class Sdk;
    friend class Actor;
    friend class Shape;
    friend class Joint;
    Scene(Sdk& sdk, const SceneDesc& desc);
    void Step(float dt);
    void CollectReports(float dt);
    void ReportContacts(float dt);
    void ReportTriggers();
    // The solid shapes of the body's actor that the trigger overlaps (within the skin) as they stand.
    std::vector<Shape*> TriggerOverlaps(Shape& trigger, btCollisionObject& body, float skin);
    // Reports come in the order of their shapes: actors by creation, then shapes on each actor.
    static std::pair<uint64_t, size_t> ReportOrder(const Shape& shape);
    static bool ReportsBefore(const std::pair<Shape*, Shape*>& a, const std::pair<Shape*, Shape*>& b);
    void BreakJoints();
    void ForgetActorPairs(const Actor& actor);
    void ForgetShapePairs(const Shape& shape);
    float ReachOfWorld(const btVector3& origin) const;
    void RefreshFilters();
    // Bounds of a static actor's body or trigger ghost after a move: in a scene without dynamic
    // actors they reach the broadphase at its next use (FlushStaleBounds), once however often
    // the object moved since.
    void UpdateStaticBounds(btCollisionObject& object);
    // Brings the broadphase up to date with every deferred move, the owner's held-back ones
    // (setBeforeRead) first; called before anything reads it or adds or removes an object.
    void FlushStaleBounds() const;
    // Drops a deferred move of an object that leaves the world for good.
    void ForgetStaleBounds(btCollisionObject& object);
    template<class Visit> void VisitRayCandidates(const Ray& ray, float maxDist, ShapesType types, uint32_t groups, Visit visit) const;
    static void PreTick(btDynamicsWorld* world, btScalar dt);

    Sdk* m_Sdk;
    std::unique_ptr<btDefaultCollisionConfiguration> m_Config;
    std::unique_ptr<btCollisionDispatcher> m_Dispatcher;
    std::unique_ptr<btDbvtBroadphase> m_Broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_Solver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_World;
    std::unique_ptr<btOverlapFilterCallback> m_Filter;
    std::unique_ptr<btRigidBody> m_FixedBody;
    bool m_CollisionMatrix[32][32];
    bool m_FiltersDirty = false;
    float m_FixedAccumulator = 0.0f;
    std::map<uint32_t, uint32_t> m_PairFlags;
    std::vector<std::unique_ptr<Material>> m_Materials;
    std::vector<Actor*> m_Actors;
    int m_DynamicActors = 0;
    void (*m_BeforeRead)() = nullptr;
    mutable bool m_InBeforeRead = false;
    // Moved static objects whose broadphase bounds wait for FlushStaleBounds, in move order.
    // Each carries the mark in its third user index (which neither the kit nor the library
    // uses), so that a move is listed once without a set to look it up in.
    mutable std::vector<btCollisionObject*> m_StaleBounds;
    static constexpr int kStaleBoundsMark = 1;
    // The library's initial user index.
    static constexpr int kNoStaleBoundsMark = -1;
    std::vector<Joint*> m_Joints;
    uint64_t m_NextSerial = 1;
    float m_MaxTimestep;
    uint32_t m_MaxIter;
    uint32_t m_TimeStepMethod;
    float m_PendingStep = -1.0f;
    TriggerReport* m_TriggerReport = nullptr;
    ContactReport* m_ContactReport = nullptr;
    UserNotify* m_UserNotify = nullptr;
    // Touching pairs of the last step: actor pairs (lower serial first, the list sorted by
    // serials), trigger pairs by shapes.
    std::vector<std::pair<Actor*, Actor*>> m_TouchingActors;
    std::set<std::pair<Shape*, Shape*>> m_TouchingTriggers;
};

struct TriangleMeshDesc
{
    uint32_t numVertices = 0;
    uint32_t numTriangles = 0;
    uint32_t pointStrideBytes = 12;
    uint32_t triangleStrideBytes = 12;
    const void* points = nullptr;
    const void* triangles = nullptr;
    // 16-bit indices instead of 32-bit ones.
    bool sixteenBitIndices = false;
};

// A cooked mesh loaded into the SDK, shared by the shapes that use it.
struct MeshData
{
    bool convex = false;
    std::vector<btVector3> vertices;
    std::vector<int> indices;
    int references = 0;
};

struct CCDSkeleton
{
    std::vector<btVector3> points;
    std::vector<uint32_t> triangles;
    // Radius of the largest sphere around the centre inside the skeleton's box.
    float innerRadius = 0.0f;
};

class Sdk
{
public:
    // Null, with an error on the stream, for another version or an invalid descriptor.
    static Sdk* create(uint32_t version, UserAllocator* allocator, OutputStream* stream, const SdkDesc& desc,
                       int* errorCode = nullptr);
    void release();

    bool setParameter(int parameter, float value);
    float getParameter(int parameter) const;

    SceneDesc getDefaultSceneDesc() const { return SceneDesc(); }
    MaterialDesc getDefaultMaterialDesc() const;
    Scene* createScene(const SceneDesc& desc);
    void releaseScene(Scene& scene);
    CCDSkeleton* createCCDSkeleton(const SimpleTriangleMesh& mesh);
    void releaseCCDSkeleton(CCDSkeleton& skeleton);
    // Meshes cooked into a stream; null with an error for bytes that are not a cooked mesh.
    MeshData* createTriangleMesh(const Stream& stream);
    MeshData* createConvexMesh(const Stream& stream);
    void releaseMesh(MeshData& mesh);

    OutputStream& getOutputStream() const { return *m_Stream; }
    UserAllocator& getAllocator() const { return *m_Allocator; }
    void Error(int code, const char* message, const char* file, int line) const;

private:
    Sdk(UserAllocator* allocator, OutputStream* stream);
    ~Sdk();
    MeshData* LoadMesh(const Stream& stream, bool convex);

    UserAllocator* m_Allocator;
    OutputStream* m_Stream;
    float m_Parameters[kParamCount];
    std::vector<Scene*> m_Scenes;
    std::vector<std::unique_ptr<CCDSkeleton>> m_Skeletons;
    std::vector<std::unique_ptr<MeshData>> m_Meshes;
};

// The cooking library: meshes into streams that the SDK loads.
bool InitCooking(UserAllocator* allocator, OutputStream* stream);
void CloseCooking();
bool CookTriangleMesh(const TriangleMeshDesc& desc, Stream& stream);
bool CookConvexMesh(const TriangleMeshDesc& desc, Stream& stream);

// Capsule controllers.
struct ControllerShapeHit
{
    class Controller* controller = nullptr;
    Shape* shape = nullptr;
    ExtVec3 worldPos;
    Vec3 worldNormal;
    Vec3 dir;
    float length = 0.0f;
};
struct ControllersHit
{
    class Controller* controller = nullptr;
    class Controller* other = nullptr;
};
enum ControllerAction
{
    kActionNone = 0,
    kActionPush = 1
};
class UserControllerHitReport
{
public:
    virtual ~UserControllerHitReport() {}
    virtual ControllerAction onShapeHit(const ControllerShapeHit& hit) = 0;
    virtual ControllerAction onControllerHit(const ControllersHit& hit) = 0;
};

struct CapsuleControllerDesc
{
    bool isValid() const;

    ExtVec3 position;
    float radius = 0.0f;
    float height = 0.0f;
    int upDirection = 1;
    float slopeLimit = 0.707f;
    float skinWidth = 0.1f;
    float stepOffset = 0.5f;
    UserControllerHitReport* callback = nullptr;
    int interactionMode = 0;
    int climbingMode = 1;
    void* userData = nullptr;
};

class ControllerManager;

class Controller
{
public:
    ~Controller();
    bool setPosition(const ExtVec3& position);
    const ExtVec3& getPosition() const { return m_Position; }
    Actor* getActor() const { return m_Actor; }
    void setCollision(bool enabled);
    bool getCollision() const { return m_Collision; }
    bool setRadius(float radius);
    bool setHeight(float height);
    float getRadius() const { return m_Desc.radius; }
    float getHeight() const { return m_Desc.height; }
    float getSlopeLimit() const { return m_Desc.slopeLimit; }
    float getStepOffset() const { return m_Desc.stepOffset; }
    float getSkinWidth() const { return m_Desc.skinWidth; }
    UserControllerHitReport* getCallback() const { return m_Desc.callback; }
    void* getUserData() const { return m_Desc.userData; }

private:
    friend class ControllerManager;
    Controller(ControllerManager& manager, Scene& scene, const CapsuleControllerDesc& desc);

    ControllerManager* m_Manager;
    Scene* m_Scene;
    CapsuleControllerDesc m_Desc;
    ExtVec3 m_Position;
    Actor* m_Actor = nullptr;
    bool m_Collision = true;
};

class ControllerManager
{
public:
    Controller* createController(Scene* scene, const CapsuleControllerDesc& desc);
    void releaseController(Controller& controller);
    uint32_t getNbControllers() const { return static_cast<uint32_t>(m_Controllers.size()); }
    // Brings every controller's kinematic actor to its controller's position.
    void updateControllers();
    UserAllocator& getAllocator() const { return *m_Allocator; }

private:
    friend ControllerManager* CreateControllerManager(UserAllocator* allocator);
    friend void ReleaseControllerManager(ControllerManager& manager);
    explicit ControllerManager(UserAllocator* allocator) : m_Allocator(allocator) {}
    ~ControllerManager();

    UserAllocator* m_Allocator;
    std::vector<Controller*> m_Controllers;
};

ControllerManager* CreateControllerManager(UserAllocator* allocator);
void ReleaseControllerManager(ControllerManager& manager);

// Conversions shared by the kit's sources and by tests that drive Bullet directly.
inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline btTransform ToBt(const Pose& p) { return btTransform(ToBt(p.q), ToBt(p.p)); }
inline Vec3 FromBt(const btVector3& v) { return { v.x(), v.y(), v.z() }; }
inline Quat FromBt(const btQuaternion& q) { return { q.x(), q.y(), q.z(), q.w() }; }
inline Pose FromBt(const btTransform& t) { return { FromBt(t.getRotation()), FromBt(t.getOrigin()) }; }
}
