/*
 * Owns the kit's SDK and scenes, advances the simulation and brings its results back into the
 * engine. InitializeClass has to succeed before a manager is constructed, because the constructor
 * sets SDK parameters and installs the reports. FixedUpdate then saves old poses, simulates,
 * writes new poses to the transforms and delivers the queued events, in that order. Between steps
 * Interpolate moves the transforms to blended poses, and ResetInterpolation puts the simulated
 * ones back. The SDK and scene pointers are shared globals, and a null SDK turns the step and the
 * settings into no-ops.
 */
#include "Runtime/Dynamics/PhysicsManager.h"

#include <algorithm>
#include <cmath>

#include "Platform/SystemInfo/SystemInfo.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/PhysicsEvents.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Every block the kit takes comes from the engine's allocator under the physics label.
class PhysicsKitAllocator : public pk::UserAllocator
{
public:
    void* mallocDebug(size_t size, const char* fileName, int line) override
    {
        return AllocateAlignedWithLabel(size, 16, kMemPhysics, kAllocateOptionNone, fileName, line);
    }
    void* malloc(size_t size) override { return AllocateAlignedWithLabel(size, 16, kMemPhysics, kAllocateOptionNone, __FILE__, __LINE__); }
    void* realloc(void* memory, size_t size) override
    {
        return ReallocateAlignedWithLabel(memory, size, 16, kMemPhysics, kAllocateOptionNone, __FILE__, __LINE__);
    }
    void free(void* memory) override { ReleaseWithLabel(memory, kMemPhysics); }
};

// Sends the kit's messages to the engine log, with database warnings dropped. A failed kit
// assertion is logged and execution goes on.
class PhysicsErrorStream : public pk::OutputStream
{
public:
    void reportError(int code, const char* message, const char* file, int line) override
    {
        if (code == pk::kErrorDbWarning)
            return;
        WriteLogEntry(message, 0, file, line, kError, 0, 0);
    }
    pk::AssertResponse reportAssertViolation(const char* message, const char* file, int line) override
    {
        WriteLogEntry(message, 0, file, line, kAssert, 0, 0);
        return pk::kAssertContinue;
    }
    void print(const char* message) override { WriteLogEntry(message, 0, __FILE__, __LINE__, kLog, 0, 0); }
};

// The kit receives the addresses of both objects in InitializeClass, so they are globals that
// outlast the SDK.
PhysicsKitAllocator gAllocator;
PhysicsErrorStream gErrorStream;
pk::Sdk* gSDK = nullptr;
pk::Scene* gScene = nullptr;
// Made once and kept when RecreateSceneIfEmpty replaces the main scene.
pk::Scene* gSpareScene = nullptr;
std::vector<void*> gClothScenes;
// The manager whose queues the installed reports fill.
PhysicsManager* gReportOwner = nullptr;

// Indexed by actor group: group 0 asks for no contact reports, group 1 for start and end, group 2
// for continued touch as well.
const uint32_t kActorGroupFlags[3] = { 0, pk::kNotifyStartTouch | pk::kNotifyEndTouch,
                                       pk::kNotifyStartTouch | pk::kNotifyEndTouch | pk::kNotifyTouch };

// Overwrites gScene without releasing it, so a caller that replaces a scene must release the old
// one first.
void CreateScene()
{
    pk::SceneDesc desc = gSDK->getDefaultSceneDesc();
    desc.flags &= ~4u;
    if (gSpareScene == nullptr)
        gSpareScene = gSDK->createScene(desc);
    gScene = gSDK->createScene(desc);
    // The hook is set per scene, so a recreated main scene has to be given it again.
    gSpareScene->setBeforeRead(&Collider::SyncStaleStaticPoses);
    gScene->setBeforeRead(&Collider::SyncStaleStaticPoses);
    // Only a starting value; AwakeFromLoad replaces it with the manager's own gravity.
    gScene->setGravity({ 0.0f, -9.81f, 0.0f });
    gScene->setTiming(1.0f, 8, 1);
    int processors = GetProcessorCount();
    // Four slots per processor, capped at 32: 4 processors give 16 slots, 12 give 32, and a single
    // one gives 1.
    gClothScenes.assign(processors > 1 ? std::min(4 * processors, 32) : 1, nullptr);
    // A pair reports whatever either side asks for: groups 0 and 2 together yield start, end and
    // continued touch.
    for (uint16_t i = 0; i < 3; i++)
        for (uint16_t j = 0; j < 3; j++)
            gScene->setActorGroupPairFlags(i, j, kActorGroupFlags[i] | kActorGroupFlags[j]);
    gScene->setGroupCollisionFlag(3, 3, false);
    pk::MaterialDesc material = gSDK->getDefaultMaterialDesc();
    gScene->createMaterial(material);
    material.flags |= 16;
    gScene->createMaterial(material);
}

const MessageIdentifier& TriggerMessageFor(int state)
{
    if (state == pk::kTriggerEnter)
        return kOnTriggerEnter;
    if (state == pk::kTriggerLeave)
        return kOnTriggerExit;
    // Any state other than enter or leave counts as staying.
    return kOnTriggerStay;
}

// Every side of a step's event hears it, even one that an earlier handler deactivated; only the
// joint-break delivery asks for activity.
void SendToGameObject(Component* sender, const MessageIdentifier& message, MessageData data)
{
    // A record may lack a component on one side, and that side is skipped.
    if (GameObject* go = sender ? sender->GetGameObjectPtr() : nullptr)
        go->SendMessageAny(message, data);
}

// The body goes first, so the message reaches the object that holds the rigidbody even when the
// collider sits on a child.
Component* CollisionSide(const CollisionRecord& record, int side)
{
    if (record.bodies[side])
        return static_cast<Component*>(record.bodies[side]);
    return static_cast<Component*>(record.colliders[side]);
}
}

PhysicsManager& GetPhysicsManager()
{
    return *static_cast<PhysicsManager*>(GetManagerByIndex(ManagerContext::kPhysicsManager));
}

PhysicsManager* GetPhysicsManagerPtr()
{
    return static_cast<PhysicsManager*>(GetManagerPtrByIndex(ManagerContext::kPhysicsManager));
}

pk::Sdk* GetPhysicsSDK() { return gSDK; }
pk::Scene& GetDynamicsScene() { return *gScene; }
pk::Scene& GetSpareDynamicsScene() { return *gSpareScene; }

const Vector3f& GetGravityVector()
{
    return GetPhysicsManager().GetGravity();
}

bool LayersCollide(int a, int b)
{
    return gScene && gScene->getGroupCollisionFlag(static_cast<uint16_t>(a), static_cast<uint16_t>(b));
}

void PhysicsManager::InitializeClass()
{
    // Lets data saved under the misspelt name load into the correctly spelt field.
    RegisterAllowedNameConversion("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    gSDK = pk::Sdk::create(pk::kSdkVersion, &gAllocator, &gErrorStream, pk::SdkDesc());
    if (gSDK == nullptr)
        ErrorString("Couldn't load physics");
    if (!pk::InitCooking(&gAllocator, &gErrorStream))
        ErrorString("Couldn't load physics ");
    // Without an SDK there is nothing to build a scene from. A cooking failure is only logged, and
    // the scenes are still created.
    if (gSDK == nullptr)
        return;
    gSDK->setParameter(pk::kParamVisualizationScale, 0.0f);
    CreateScene();
    CharacterController::CreateControllerManager();
}

// Takes things down in the reverse of their dependence: reports are detached while the scene still
// exists, scenes go back to the SDK, and the SDK itself goes last.
void PhysicsManager::CleanupClass()
{
    if (gSDK == nullptr)
        return;
    CharacterController::ReleaseControllerManager();
    ReleaseReports();
    gSDK->releaseScene(*gScene);
    gSDK->releaseScene(*gSpareScene);
    gScene = gSpareScene = nullptr;
    gClothScenes.clear();
    pk::CloseCooking();
    gSDK->release();
    gSDK = nullptr;
}

PhysicsManager::PhysicsManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_Gravity(0.0f, -9.81f, 0.0f)
    , m_SolverIterationCount(6)
    , m_RaycastsHitTriggers(true)
    , m_LayerCollisionMatrix(32, 0xFFFFFFFFu)
{
    if (gSDK == nullptr)
        return;
    // These parameters belong to the SDK, not to the manager, so a newly constructed manager
    // overwrites what an earlier one had set.
    gSDK->setParameter(pk::kParamSkinWidth, 0.01f);
    gSDK->setParameter(pk::kParamContinuousCD, 1.0f);
    gSDK->setParameter(pk::kParamCCDEpsilon, 0.01f);
    ApplyDefaultMaterial();
    InstallReports();
    // Gathered once here for SetTransformMessageEnabled, which has to switch the message for each
    // collider class.
    Object::FindAllDerivedClasses(ClassID(Collider), m_ColliderClassIDs, true);
}

PhysicsManager::~PhysicsManager()
{
    // A newer manager may have installed its own reports since. Only the owner removes them, and
    // it must, because they refer to its queues.
    if (gReportOwner == this)
        ReleaseReports();
    for (List<RigidbodyListNode>& bucket : m_DepthBuckets)
        bucket.clear();
    m_InterpolatedBodies.clear();
}

void PhysicsManager::InstallReports()
{
    // Removes the previous owner's reports first, since setting new ones over them would leak the
    // old objects.
    ReleaseReports();
    gScene->setUserTriggerReport(new TriggerMessage(m_Triggers));
    gScene->setUserContactReport(new ContactMessage(m_Collisions));
    gScene->setUserNotify(new BrokenJointMessage(m_BrokenJoints));
    gReportOwner = this;
}

void PhysicsManager::ReleaseReports()
{
    if (gScene == nullptr)
        return;
    pk::TriggerReport* trigger = gScene->getUserTriggerReport();
    pk::ContactReport* contact = gScene->getUserContactReport();
    pk::UserNotify* notify = gScene->getUserNotify();
    // Detached before they are deleted, so the scene never holds a pointer to a dead report.
    gScene->setUserTriggerReport(nullptr);
    gScene->setUserContactReport(nullptr);
    gScene->setUserNotify(nullptr);
    delete trigger;
    delete contact;
    delete notify;
    gReportOwner = nullptr;
}

void PhysicsManager::AwakeFromLoad(int mode)
{
    Super::AwakeFromLoad(mode);
    if (gSDK == nullptr)
        return;
    // Loading changes only the members; this is where gravity and the layer matrix reach the
    // scene.
    gScene->setGravity(ToKit(m_Gravity));
    ApplyLayerCollisionMatrix();
    // Skipped while no physics manager is registered; the constructor has already applied the
    // material once by then.
    if (GetManagerPtrByIndex(ManagerContext::kPhysicsManager))
        ApplyDefaultMaterial();
}

void PhysicsManager::Reset()
{
    Super::Reset();
    if (gSDK == nullptr)
        return;
    // Gravity and the matrix change only in the members here and reach the scene with the next
    // AwakeFromLoad, while the skin width goes straight to the SDK.
    m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    m_LayerCollisionMatrix.assign(32, 0xFFFFFFFFu);
    m_SolverIterationCount = 6;
    gSDK->setParameter(pk::kParamSkinWidth, 0.01f);
}

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    // Stored even without a scene, whereas the SDK-backed settings below are dropped when there is
    // no SDK.
    m_Gravity = gravity;
    if (gScene)
        gScene->setGravity(ToKit(gravity));
}

void PhysicsManager::SetSolverIterationCount(int count)
{
    if (gSDK)
        m_SolverIterationCount = std::clamp(count, 1, 100);
}

void PhysicsManager::SetLayerCollisionMask(int layer, uint32_t mask)
{
    // A layer outside 0 to 31 has no entry in the matrix and is ignored.
    if (layer < 0 || layer >= 32)
        return;
    m_LayerCollisionMatrix[layer] = mask;
    ApplyLayerCollisionMatrix();
}

void PhysicsManager::SetMinPenetrationForPenalty(float value)
{
    if (gSDK)
        gSDK->setParameter(pk::kParamSkinWidth, value);
}

float PhysicsManager::GetMinPenetrationForPenalty() const
{
    return gSDK ? gSDK->getParameter(pk::kParamSkinWidth) : 1.0f;
}

void PhysicsManager::SetBounceThreshold(float value)
{
    if (gSDK)
        gSDK->setParameter(pk::kParamBounceThreshold, -value);
}

float PhysicsManager::GetBounceThreshold() const
{
    return gSDK ? -gSDK->getParameter(pk::kParamBounceThreshold) : 0.0f;
}

void PhysicsManager::SetSleepVelocity(float value)
{
    if (gSDK)
        gSDK->setParameter(pk::kParamSleepLinVelSquared, value * value);
}

float PhysicsManager::GetSleepVelocity() const
{
    return gSDK ? std::sqrt(gSDK->getParameter(pk::kParamSleepLinVelSquared)) : 0.0f;
}

void PhysicsManager::SetSleepAngularVelocity(float value)
{
    if (gSDK)
        gSDK->setParameter(pk::kParamSleepAngVelSquared, value * value);
}

float PhysicsManager::GetSleepAngularVelocity() const
{
    return gSDK ? std::sqrt(gSDK->getParameter(pk::kParamSleepAngVelSquared)) : 0.0f;
}

void PhysicsManager::SetMaxAngularVelocity(float value)
{
    if (gSDK)
        gSDK->setParameter(pk::kParamMaxAngularVelocity, value);
}

float PhysicsManager::GetMaxAngularVelocity() const
{
    return gSDK ? gSDK->getParameter(pk::kParamMaxAngularVelocity) : 0.0f;
}

// Reads and writes share this one path. The order of the fields is part of the serialized layout,
// so moving a line changes what existing data means.
template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Gravity, "m_Gravity", kDebugPropertyMask);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", kDebugPropertyMask);
    // Remapping is concerned with object references only, and the fields below hold none.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    // These five live in the SDK: written from it, read straight into it.
    float bounceThreshold = GetBounceThreshold();
    // The locals start from the current SDK values, so a field that the transfer leaves untouched
    // is set back to what it was.
    float sleepVelocity = GetSleepVelocity();
    float sleepAngularVelocity = GetSleepAngularVelocity();
    float maxAngularVelocity = GetMaxAngularVelocity();
    float minPenetration = GetMinPenetrationForPenalty();
    transfer.Transfer(bounceThreshold, "m_BounceThreshold");
    transfer.Transfer(sleepVelocity, "m_SleepVelocity");
    transfer.Transfer(sleepAngularVelocity, "m_SleepAngularVelocity");
    transfer.Transfer(maxAngularVelocity, "m_MaxAngularVelocity");
    transfer.Transfer(minPenetration, "m_MinPenetrationForPenalty");
    transfer.Transfer(m_SolverIterationCount, "m_SolverIterationCount");
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    // The bool before this can end off a word boundary; aligning puts the matrix on one.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kHideInEditorMask);
    if (TransferFunction::IsReading())
    {
        SetBounceThreshold(bounceThreshold);
        SetSleepVelocity(sleepVelocity);
        SetSleepAngularVelocity(sleepAngularVelocity);
        SetMaxAngularVelocity(maxAngularVelocity);
        SetMinPenetrationForPenalty(minPenetration);
        // The count was read straight into the member and so bypassed the clamp in its setter.
        m_SolverIterationCount = std::clamp(m_SolverIterationCount, 1, 100);
        // A short matrix from a file would leave layers without an entry: they collide with all.
        if (m_LayerCollisionMatrix.size() < 32)
            m_LayerCollisionMatrix.resize(32, 0xFFFFFFFFu);
    }
}

void PhysicsManager::ApplyLayerCollisionMatrix()
{
    if (gScene == nullptr)
        return;
    for (int i = 0; i < 32; i++)
        for (int j = i; j < 32; j++)
            gScene->setGroupCollisionFlag(static_cast<uint16_t>(i), static_cast<uint16_t>(j), (m_LayerCollisionMatrix[i] >> j) & 1u);
}

// Copies the chosen material's settings into the scene's material 0. Without a kit material to
// copy from, the kit's default description is used with both frictions set to 0.6.
void PhysicsManager::ApplyDefaultMaterial()
{
    if (gScene == nullptr)
        return;
    m_DefaultMaterialObject = m_DefaultMaterial.Dereference();
    pk::MaterialDesc desc = gSDK->getDefaultMaterialDesc();
    if (m_DefaultMaterialObject && m_DefaultMaterialObject->GetKitMaterial())
        m_DefaultMaterialObject->GetKitMaterial()->saveToDesc(desc);
    else
    {
        desc.dynamicFriction = 0.6f;
        desc.staticFriction = 0.6f;
    }
    // Material 0 is changed in place rather than replaced, so colliders that refer to it by index
    // need no update.
    gScene->getMaterialFromIndex(0)->loadFromDesc(desc);
}

// Files a body's node under its depth in the hierarchy so that WriteBackPoses can handle parents
// before children. The last bucket is kept for bodies that are too deep, whose order among
// themselves is not assured. A negative depth goes to bucket 0.
void PhysicsManager::AddToDepthBucket(int depth, RigidbodyListNode& node)
{
    if (depth > kDepthBucketCount - 2)
    {
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        depth = kDepthBucketCount - 1;
    }
    // Unlinked from its old bucket first, so a body whose depth changes is never listed twice.
    node.RemoveFromList();
    m_DepthBuckets[std::max(depth, 0)].push_back(node);
}

// Turned off while physics itself moves transforms, since colliders would otherwise react to poses
// that came from the scene. Each switch-off has to be paired with a switch-on, or later moves by
// game code go unnoticed.
void PhysicsManager::SetTransformMessageEnabled(bool enabled)
{
    MessageHandler& handler = GetMessageHandler();
    for (int classID : m_ColliderClassIDs)
        handler.SetMessageEnabled(classID, kOnTransformChanged.messageID, enabled);
    m_TransformMessagesEnabled = enabled;
}

void PhysicsManager::FixedUpdate()
{
    if (gSDK == nullptr)
        return;
    for (ListNode<RigidbodyInterpolationInfo>& node : m_InterpolatedBodies)
    {
        RigidbodyInterpolationInfo& info = *node.GetData();
        // From this step on there is a simulated pose to show, so Interpolate may handle the body.
        info.noStepYet = false;
        if (info.body->GetInterpolation() == Rigidbody::kInterpolate && info.body->GetActor())
        {
            // Has to be read before simulate: this is the pose at the start of the step, from
            // which Interpolate blends towards the new one.
            info.previousPosition = FromKit(info.body->GetActor()->getGlobalPosition());
            info.previousRotation = FromKit(info.body->GetActor()->getGlobalOrientationQuat());
        }
    }
    gSpareScene->flushCaches();
    gScene->simulate(GetTimeManager().GetFixedDeltaTime());
    gScene->flushStream();
    // Poses and reports are used only after the results have been fetched.
    gScene->fetchResults(true);
    SetTransformMessageEnabled(false);
    WriteBackPoses();
    SetTransformMessageEnabled(true);
    // Comes last, so handlers see transforms at their new poses and their own moves send transform
    // messages again.
    DeliverEvents();
}

void PhysicsManager::WriteBackPoses()
{
    // Goes from shallow to deep. If a child were written first, the later move of its parent would
    // carry it away from its simulated pose.
    for (List<RigidbodyListNode>& bucket : m_DepthBuckets)
    {
        for (RigidbodyListNode& node : bucket)
        {
            Rigidbody& body = *node.GetData();
            pk::Actor* actor = body.GetActor();
            // A sleeping actor has not moved, and a body moved by its transform gets its pose from
            // there, so neither is written back.
            if (actor == nullptr || actor->isSleeping() || body.IsMovedByTransform())
                continue;
            pk::Pose pose = actor->getGlobalPose();
            body.GetTransform().SetPositionAndRotationForPhysics(FromKit(pose.p), FromKit(pose.q));
        }
    }
}

void PhysicsManager::Interpolate()
{
    if (gSDK == nullptr)
        return;
    SetTransformMessageEnabled(false);
    TimeManager& time = GetTimeManager();
    // Time since the last fixed step, which is how far the shown frame is ahead of the simulated
    // state.
    float elapsed = static_cast<float>(time.GetCurTime()) - static_cast<float>(time.GetFixedTime().m_CurFrameTime);
    // With a step of 0.02 and 0.005 elapsed this is 0.25, a quarter of the way from the previous
    // pose to the current one. The clamp keeps a late frame from overshooting.
    float t = std::clamp(elapsed / time.GetFixedDeltaTime(), 0.0f, 1.0f);
    for (ListNode<RigidbodyInterpolationInfo>& node : m_InterpolatedBodies)
    {
        RigidbodyInterpolationInfo& info = *node.GetData();
        pk::Actor* actor = info.body->GetActor();
        // Before its first step a body has no previous pose to blend from.
        if (info.noStepYet || actor == nullptr || actor->isSleeping())
            continue;
        Vector3f position = FromKit(actor->getGlobalPosition());
        Quaternionf rotation = FromKit(actor->getGlobalOrientationQuat());
        if (info.body->GetInterpolation() == Rigidbody::kInterpolate)
        {
            position = position * t + info.previousPosition * (1.0f - t);
            rotation = Slerp(info.previousRotation, rotation, t);
        }
        else
        {
            // Extrapolation runs ahead of the simulated pose by the unclamped time: a speed of 5
            // over 0.01 seconds adds 0.05.
            position = position + FromKit(actor->getLinearVelocity()) * elapsed;
            Vector3f w = FromKit(actor->getAngularVelocity());
            float speed = Magnitude(w);
            // The axis comes from dividing by the speed, so a body that hardly turns keeps its
            // rotation. The extra turn is multiplied on the left because its axis is in world
            // space.
            if (speed > 0.00001f)
                rotation = NormalizeSafe(AxisAngleToQuaternion(w / speed, speed * elapsed)) * rotation;
        }
        info.body->GetTransform().SetPositionAndRotationForPhysics(position, rotation);
    }
    SetTransformMessageEnabled(true);
}

// Puts transforms back on the simulated pose, undoing what Interpolate left there. Transform
// messages are not switched off for this, unlike in the other two places that write poses.
void PhysicsManager::ResetInterpolation()
{
    for (ListNode<RigidbodyInterpolationInfo>& node : m_InterpolatedBodies)
    {
        pk::Actor* actor = node.GetData()->body->GetActor();
        if (actor == nullptr || actor->isSleeping())
            continue;
        pk::Pose pose = actor->getGlobalPose();
        node.GetData()->body->GetTransform().SetPositionAndRotationSafe(FromKit(pose.p), FromKit(pose.q));
    }
}

void PhysicsManager::StepZeroTime()
{
    if (gScene == nullptr)
        return;
    // Takes the scene through a whole step without advancing time. Poses are not written back, and
    // anything the reports queue waits for the next DeliverEvents.
    gScene->simulate(0.0f);
    gScene->flushStream();
    gScene->fetchResults(true);
}

void PhysicsManager::UpdateClothScenes()
{
    float dt = GetTimeManager().GetDeltaTime();
    // The first frame is taken as it is; later ones count for one percent. A mean of 0.02 followed
    // by a frame of 0.12 gives 0.0198 + 0.0012 = 0.021.
    m_SmoothedFrameTime = m_SmoothedFrameTime == 0.0f ? dt : 0.99f * m_SmoothedFrameTime + 0.01f * dt;
    // No component of this player creates cloth scenes: every slot stays empty.
    for (void*& slot : gClothScenes)
        slot = nullptr;
    GetPlayerLoopServices().PhysicsSkinPass();
}

void PhysicsManager::RecreateSceneIfEmpty()
{
    // Anything still in the scene would be lost with it, so it is replaced only when it holds no
    // actors, joints or cloths.
    if (gSDK == nullptr || gScene->getNbActors() > 0 || gScene->getNbJoints() > 0 || gScene->getNbCloths() > 0)
        return;
    // The reports hang on the old scene and have to be taken off while gScene still points to it.
    ReleaseReports();
    gClothScenes.clear();
    gSDK->releaseScene(*gScene);
    CreateScene();
    InstallReports();
    if (Object* manager = GetManagerPtrByIndex(ManagerContext::kPhysicsManager))
        manager->AwakeFromLoad(0);
}

bool PhysicsManager::RaycastClosest(const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask)
{
    pk::RaycastHit kitHit;
    pk::Shape* shape = gScene->raycastClosestShape({ ToKit(ray.origin), ToKit(ray.direction) }, pk::kAllShapes, kitHit,
                                                    static_cast<uint32_t>(layerMask), InfinityToMaxFloat(maxDistance), 0xFFFFFFFFu);
    // On a miss the caller's hit stays untouched.
    if (shape == nullptr)
        return false;
    hit = RaycastHitFromKit(kitHit);
    return true;
}

const std::vector<RaycastHit>& PhysicsManager::RaycastAll(const Ray& ray, float maxDistance, int layerMask)
{
    // Shared by all calls: the next one clears it, so a caller that needs the hits for longer must
    // copy them. The hits stay in the order the kit reports them, not sorted by distance.
    static std::vector<RaycastHit> hits;
    hits.clear();
    RaycastCollector collector(hits);
    gScene->raycastAllShapes({ ToKit(ray.origin), ToKit(ray.direction) }, collector, pk::kAllShapes,
                             static_cast<uint32_t>(layerMask), InfinityToMaxFloat(maxDistance), 0xFFFFFFFFu);
    return hits;
}

bool PhysicsManager::RaycastAny(const Ray& ray, float maxDistance, int layerMask)
{
    return gScene->raycastAnyShape({ ToKit(ray.origin), ToKit(ray.direction) }, pk::kAllShapes,
                                   static_cast<uint32_t>(layerMask), InfinityToMaxFloat(maxDistance));
}

// The result serves as a yes or no: the manager itself on a hit, null on a miss, never the object
// that was hit.
Object* PhysicsManager::Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, int layerMask)
{
    return RaycastAny({ origin, direction }, maxDistance, layerMask) ? this : nullptr;
}

void PhysicsManager::DeliverEvents()
{
    // The queued records hold raw pointers. If a handler could destroy an object at once, later
    // records naming it would point at freed memory.
    SetDisableImmediateDestruction(true);
    DeliverTriggers();
    DeliverCollisions();
    DeliverBrokenJoints();
    SetDisableImmediateDestruction(false);
}

void PhysicsManager::DeliverTriggers()
{
    std::vector<TriggerRecord> triggers;
    // Swapping empties the queue before any handler runs, so records added meanwhile wait for the
    // next delivery and cannot disturb this loop.
    triggers.swap(m_Triggers);
    for (const TriggerRecord& record : triggers)
    {
        const MessageIdentifier& message = TriggerMessageFor(record.state);
        SendToGameObject(record.trigger, message, MessageData::FromObject(record.other, ClassID(Collider)));
        Component* otherSide = record.other;
        // The side that entered hears the event on its rigidbody's object if it has one, otherwise
        // on the collider's own. Both sides are told of the other's collider.
        if (record.other)
            if (Rigidbody* body = record.other->GetRigidbody())
                otherSide = body;
        SendToGameObject(otherSide, message, MessageData::FromObject(record.trigger, ClassID(Collider)));
    }
}

void PhysicsManager::DeliverCollisions()
{
    std::vector<CollisionRecord> collisions;
    collisions.swap(m_Collisions);
    const std::pair<int, const MessageIdentifier*> kinds[] = { { pk::kNotifyStartTouch, &kOnCollisionEnter },
                                                               { pk::kNotifyEndTouch, &kOnCollisionExit },
                                                               { pk::kNotifyTouch, &kOnCollisionStay } };
    // One record can carry several event bits. Each set bit sends its own message to both sides,
    // with enter before exit before stay.
    for (CollisionRecord& record : collisions)
    {
        for (const auto& kind : kinds)
        {
            if (!(record.events & kind.first))
                continue;
            for (int side = 0; side < 2; side++)
            {
                // Both sides share one record, so the receiver is marked before each send.
                record.receiverSide = static_cast<uint8_t>(side);
                SendToGameObject(CollisionSide(record, side), *kind.second,
                                 MessageData(ClassID_Collision, reinterpret_cast<intptr_t>(&record)));
            }
        }
    }
}

void PhysicsManager::DeliverBrokenJoints()
{
    std::vector<BrokenJointRecord> broken;
    broken.swap(m_BrokenJoints);
    for (const BrokenJointRecord& record : broken)
    {
        Joint* joint = dynamic_cast<Joint*>(Object::IDToPointer(record.jointInstanceID));
        // An inactive joint gets no message but is still destroyed below.
        if (joint && joint->IsActive())
            SendToGameObject(joint, kOnJointBreak, MessageData::FromFloat(record.force));
        // Looked up again because the handler may have destroyed the joint, in which case the
        // first pointer is stale.
        joint = dynamic_cast<Joint*>(Object::IDToPointer(record.jointInstanceID));
        if (joint && joint->GetGameObjectPtr())
        {
            // The broken joint itself has to go now, so the ban from DeliverEvents is lifted for
            // this one call and then restored for the handlers that follow.
            SetDisableImmediateDestruction(false);
            DestroyObjectWithComponents(joint);
            SetDisableImmediateDestruction(true);
        }
    }
}

IMPLEMENT_CLASS(PhysicsManager)
IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)
