/*
 * Keeps each collider's kit shape in step with its component. Derived classes fill a shape
 * descriptor in Create and hand it to FinalizeCreate, which puts the shape on the nearest active
 * rigid body's actor or on a static actor of its own. Cleanup undoes this, telling the two cases
 * apart by the actor's userData, and recreation is a Cleanup followed by Create. Static poses are
 * lazy: a moved collider is queued in a shared list, and SyncStaleStaticPoses, or a query on that
 * collider, writes the pose before it is read.
 */
#include "Runtime/Dynamics/Collider.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
ColliderFitBoundsProvider gFitBoundsProvider = nullptr;

// The shape's group is the layer number, as in FinalizeCreate, so a live shape can take a new
// layer without being recreated.
void OnLayersChanged(Object* receiver, int, MessageData&)
{
    Collider& collider = *static_cast<Collider*>(receiver);
    if (collider.GetShape())
        collider.GetShape()->setGroup(static_cast<uint16_t>(collider.GetGameObject().GetLayer()));
}

void OnForceRecreateCollider(Object* receiver, int, MessageData&)
{
    Collider& collider = *static_cast<Collider*>(receiver);
    // A disabled collider or one on an inactive game object gets no shape.
    if (collider.IsActive() && collider.GetEnabled())
        collider.Create(nullptr);
}

void OnTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    static_cast<Collider*>(receiver)->TransformChanged(data.GetInt());
}
}

// Expects a matrix of rotation and translation only, such as ComputeLocalPose builds; a pose has
// no place for scale.
pk::Pose KitPoseFromMatrix(const Matrix4x4f& matrix)
{
    Quaternionf rotation;
    MatrixToQuaternion(matrix, rotation);
    return KitPose(matrix.GetPosition(), NormalizeSafe(rotation));
}

void SetColliderFitBoundsProvider(ColliderFitBoundsProvider provider)
{
    gFitBoundsProvider = provider;
}

// On false, bounds is a zero box at the origin, whatever the provider may have written to it.
bool CalculateColliderFitBounds(GameObject& go, AABB& bounds)
{
    if (gFitBoundsProvider && gFitBoundsProvider(go, bounds))
        return true;
    bounds = AABB(Vector3f::zero, Vector3f::zero);
    return false;
}

Collider::Collider(MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode), m_IsTrigger(false), m_Enabled(true), m_Shape(nullptr)
{
}

Collider::~Collider()
{
    // Derived overrides of Cleanup no longer run at this point, so a derived class must release
    // its own extras in its own destructor. The call also takes this collider off the stale list,
    // which would otherwise keep a dangling pointer.
    Collider::Cleanup();
}

void Collider::InitializeClass()
{
    RegisterMessageHandler(ClassID(Collider), kOnLayersChanged, OnLayersChanged, 0);
    RegisterMessageHandler(ClassID(Collider), kForceRecreateCollider, OnForceRecreateCollider, 0);
    RegisterMessageHandler(ClassID(Collider), kOnTransformChanged, OnTransformChangedMessage, 0);
}

template<class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material", kDebugPropertyMask);
    transfer.Transfer(m_IsTrigger, "m_IsTrigger", kDebugPropertyMask);
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask | kTreatIntegerValueAsBoolean);
    transfer.Align();
}

void Collider::AwakeFromLoad(int mode)
{
    Super::AwakeFromLoad(mode);
    if (!IsActive() || !m_Enabled)
    {
        Cleanup();
        return;
    }
    // A shape that survived the load only takes over the loaded material and trigger state; it is
    // not rebuilt here.
    if (m_Shape)
    {
        SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    if (!m_Shape)
        Create(nullptr);
}

void Collider::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Cleanup();
}

void Collider::SupportedMessagesDidChange(int supportedMessages)
{
    SetupActorGroup(supportedMessages);
}

void Collider::SetupActorGroup(int supportedMessages)
{
    if (m_Shape == nullptr || m_Shape->getActor().isDynamic())
        return;
    // The stay message outranks enter and exit: an object that handles both gets group 2, one with
    // only enter or exit gets 1, and one with neither gets 0.
    uint16_t group = (supportedMessages & kHasCollisionStay) ? 2 : (supportedMessages & kHasCollisionEnterExit) ? 1 : 0;
    m_Shape->getActor().setGroup(group);
}

void Collider::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    m_Enabled = enabled;
    Cleanup();
    if (IsActive() && m_Enabled)
        Create(nullptr);
}

AABB Collider::GetBounds()
{
    // Without a shape the result is a zero-size box at the Transform's position, not an empty or
    // invalid one.
    if (m_Shape == nullptr)
        return AABB(GetTransform().GetPosition(), Vector3f::zero);
    SyncOwnStaticPose();
    pk::Vec3 low, high;
    m_Shape->getWorldBounds(low, high);
    // AABB takes a centre and half sizes: corners (0,0,0) and (2,4,6) give centre (1,2,3) and
    // extent (1,2,3).
    return AABB((FromKit(low) + FromKit(high)) * 0.5f, (FromKit(high) - FromKit(low)) * 0.5f);
}

void Collider::Cleanup()
{
    // Comes before the null check so that the stale mark goes even when there is no shape.
    ForgetStaleStaticPose();
    if (m_Shape == nullptr)
        return;
    // Both are read first because the shape can't be asked once it is released.
    pk::CCDSkeleton* skeleton = m_Shape->getCCDSkeleton();
    pk::Actor& actor = m_Shape->getActor();
    // A non-null userData means a rigid body owns the actor, which must outlive this shape.
    // Otherwise the actor was made for this shape alone and goes with it.
    if (actor.userData)
        actor.releaseShape(*m_Shape);
    else
        actor.getScene().releaseActor(actor);
    if (skeleton && GetPhysicsSDK())
        GetPhysicsSDK()->releaseCCDSkeleton(*skeleton);
    m_Shape = nullptr;
}

void Collider::ReCreate()
{
    if (m_Shape == nullptr)
        return;
    Cleanup();
    Create(nullptr);
}

Vector3f Collider::GetWorldCenter() const
{
    return GetTransform().GetPosition();
}

// Expresses the shape's centre and rotation in the body's frame, leaving scale out on both sides.
// With an unrotated body at (10,0,0) and a centre at (12,1,0), the local position is (2,1,0). On
// false, pose has already been overwritten and must not be used.
bool Collider::ComputeLocalPose(const Transform& own, const Transform& body, Matrix4x4f& pose)
{
    Matrix4x4f world;
    world.SetTR(GetWorldCenter(), own.GetRotation());
    pose = body.GetWorldToLocalMatrixNoScale() * world;
    for (float value : pose.m_Data)
    {
        if (!std::isfinite(value))
        {
            ErrorStringObject("Invalid parameter because it was infinity or nan.", this);
            return false;
        }
    }
    return true;
}

void Collider::TransformChanged(int changeMask)
{
    if (m_Shape == nullptr || !(changeMask & kParentingChanged))
        return;
    // Compares the body the hierarchy gives now with the one carrying the shape. Reparenting under
    // the same body, or from static to static, leaves the shape alone.
    if (FindAttachedRigidbody(nullptr) != GetRigidbody())
        ReCreate();
}

void Collider::UpdateStaticPose()
{
    if (m_Shape)
        m_Shape->setGlobalPose(KitPose(GetWorldCenter(), GetTransform().GetRotation()));
}

namespace
{
// The colliders whose static shapes wait for their transforms' poses, in the order they moved.
std::vector<Collider*>& StaleStaticPoses()
{
    static std::vector<Collider*> colliders;
    return colliders;
}
}

// The flag mirrors membership in the list, so a collider moved five times before a read is queued
// once.
void Collider::MarkStaticPoseStale()
{
    if (m_StaticPoseStale)
        return;
    m_StaticPoseStale = true;
    StaleStaticPoses().push_back(this);
}

void Collider::ForgetStaleStaticPose()
{
    if (!m_StaticPoseStale)
        return;
    m_StaticPoseStale = false;
    std::vector<Collider*>& stale = StaleStaticPoses();
    // The erase relies on the flag: while it is set, the list holds exactly one entry for this
    // collider, so find can't return end.
    stale.erase(std::find(stale.begin(), stale.end(), this));
}

void Collider::SyncStaleStaticPoses()
{
    std::vector<Collider*> stale;
    // Working on a swapped-out list keeps the loop valid if a pose update marks a collider, since
    // that mark lands in the fresh list.
    stale.swap(StaleStaticPoses());
    for (Collider* collider : stale)
    {
        collider->m_StaticPoseStale = false;
        collider->UpdateStaticPose();
    }
    // Keeps the list's storage for the next frame's moves.
    stale.clear();
    // The old storage goes back only if nothing was queued meanwhile; swapping otherwise would
    // drop those entries.
    if (StaleStaticPoses().empty())
        StaleStaticPoses().swap(stale);
}

int Collider::MaterialIndex() const
{
    PhysicMaterial* material = m_Material.Dereference();
    return material ? material->GetMaterialIndex() : 0;
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    m_Shape->setFlag(pk::kShapeTriggerEnable, trigger);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Rays skip a trigger unless the manager lets them hit triggers; a missing manager counts as
    // not letting them. FinalizeCreate applies the same rule to new shapes.
    bool hideFromRays = trigger && !(manager && manager->GetRaycastsHitTriggers());
    m_Shape->setFlag(pk::kShapeDisableRaycasting, hideFromRays);
    UpdateAttachedBodyMass();
}

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    m_Material = material;
    if (m_Shape)
        m_Shape->setMaterial(static_cast<uint16_t>(MaterialIndex()));
}

bool Collider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit)
{
    if (m_Shape == nullptr)
        return false;
    // A pending move is applied first, or the ray would test the shape at its old place. hit is
    // written only when the ray meets the shape.
    SyncOwnStaticPose();
    pk::RaycastHit kitHit;
    if (!m_Shape->raycast({ ToKit(ray.origin), ToKit(ray.direction) }, InfinityToMaxFloat(maxDistance), 0xFFFFFFFFu, kitHit, false))
        return false;
    hit = RaycastHitFromKit(kitHit);
    return true;
}

// Looks on the own game object first, then up through the parents. An inactive body or ignoreBody
// doesn't end the search; the next ancestor is tried.
Rigidbody* Collider::FindAttachedRigidbody(const Rigidbody* ignoreBody)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    Rigidbody* body = go->QueryComponent<Rigidbody>();
    if (body && body->IsActive() && body != ignoreBody)
        return body;
    Transform* transform = go->QueryTransform();
    for (Transform* parent = transform ? transform->GetParent() : nullptr; parent; parent = parent->GetParent())
    {
        Rigidbody* ancestor = parent->QueryComponent<Rigidbody>();
        if (ancestor && ancestor->IsActive() && ancestor != ignoreBody)
            return ancestor;
    }
    return nullptr;
}

Rigidbody* Collider::GetRigidbody() const
{
    return m_Shape ? static_cast<Rigidbody*>(m_Shape->getActor().userData) : nullptr;
}

void Collider::UpdateAttachedBodyMass()
{
    if (Rigidbody* body = GetRigidbody())
        body->SetMassFromShapes();
}

// Creates the shape from a descriptor whose geometry the caller has filled in. Each early error
// return leaves m_Shape as it was, so callers must be ready for a null shape.
void Collider::FinalizeCreate(pk::ShapeDesc& desc, bool assignMaterial, const Rigidbody* ignoreBody)
{
    if (m_IsTrigger)
    {
        desc.shapeFlags |= pk::kShapeTriggerEnable;
        PhysicsManager* manager = GetPhysicsManagerPtr();
        if (!(manager && manager->GetRaycastsHitTriggers()))
            desc.shapeFlags |= pk::kShapeDisableRaycasting;
    }
    Rigidbody* body = FindAttachedRigidbody(ignoreBody);
    desc.userData = this;
    if (assignMaterial)
        desc.materialIndex = static_cast<uint16_t>(MaterialIndex());
    desc.group = static_cast<uint16_t>(GetGameObject().GetLayer());
    if (!desc.isValid())
    {
        ErrorStringObject("This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.", this);
        return;
    }
    if (body == nullptr)
    {
        pk::ActorDesc actorDesc;
        actorDesc.shapes.push_back(&desc);
        pk::Actor* actor = GetDynamicsScene().createActor(actorDesc);
        if (actor == nullptr)
        {
            ErrorStringObject("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?", this);
            return;
        }
        m_Shape = actor->getShapes()[0];
        // The pose is written right below, so an older pending mark has nothing left to do.
        ForgetStaleStaticPose();
        UpdateStaticPose();
        SetupActorGroup(GetGameObject().GetSupportedMessages());
        return;
    }
    // The skeleton and flag must be in the descriptor before createShape reads it. Any nonzero
    // mode asks for a skeleton, which the base class answers with null; mode 2 also sets the
    // dynamic-dynamic flag.
    if (body->GetCollisionDetectionMode() != 0)
    {
        desc.ccdSkeleton = CreateCCDSkeleton(0.5f);
        if (body->GetCollisionDetectionMode() == 2)
            desc.shapeFlags |= pk::kShapeDynamicDynamicCCD;
    }
    body->Create(true);
    pk::Actor* actor = body->GetActor();
    if (actor == nullptr)
    {
        ErrorStringObject("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?", this);
        return;
    }
    Matrix4x4f pose;
    // A non-finite pose stops here, before the kit sees it, and no shape is made.
    if (!ComputeLocalPose(GetTransform(), body->GetTransform(), pose))
        return;
    desc.localPose = KitPoseFromMatrix(pose);
    m_Shape = actor->createShape(desc);
    // The actor's current mass is passed back in as the shapes change; a trigger skips this
    // update.
    if (!m_IsTrigger)
        actor->updateMassFromShapes(0.0f, actor->getMass());
}

IMPLEMENT_CLASS(Collider)
IMPLEMENT_OBJECT_SERIALIZE(Collider)
