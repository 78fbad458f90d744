/*
 * Drives a capsule controller of the physics kit from a component and copies its movement back to
 * the transform. One global manager creates the controllers, so CreateControllerManager must run
 * before Create has any effect. Changes from outside go in through TransformChanged and the
 * setters; UpdateControllers brings the resulting positions out. Contacts with shapes are
 * collected in a global report that GetControllerHitRecords exposes.
 */
#include "Runtime/Dynamics/CharacterController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
// Lower limit for capsule sizes, so that a zero scale still gives the kit a positive radius and
// height.
const float kMinimumSize = 0.00001f;

// The controller manager allocates from the process allocator.
class ControllerManagerAllocator : public pk::UserAllocator
{
public:
    void* mallocDebug(size_t size, const char*, int) override { return std::malloc(size); }
    void* malloc(size_t size) override { return std::malloc(size); }
    void* realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void free(void* memory) override { std::free(memory); }
};

// Stores contacts as records instead of sending messages from inside the kit's callback.
class ControllerHitReport : public pk::UserControllerHitReport
{
public:
    pk::ControllerAction onShapeHit(const pk::ControllerShapeHit& hit) override
    {
        CharacterController* controller = hit.controller ? static_cast<CharacterController*>(hit.controller->getUserData()) : nullptr;
        GameObject* go = controller ? controller->GetGameObjectPtr() : nullptr;
        // A contact is only recorded if the object has a handler for the message. The controller
        // is found through the user data that Create sets.
        if (go && go->WillHandleMessage(kOnControllerColliderHit))
            records.push_back({ hit.shape ? static_cast<Collider*>(hit.shape->userData) : nullptr,
                                Vector3f(float(hit.worldPos.x), float(hit.worldPos.y), float(hit.worldPos.z)),
                                FromKit(hit.worldNormal), FromKit(hit.dir), hit.length });
        return pk::kActionNone;
    }
    pk::ControllerAction onControllerHit(const pk::ControllersHit&) override { return pk::kActionNone; }
    std::vector<ControllerHitRecord> records;
};

struct ControllerManagerHolder
{
    pk::ControllerManager* manager = nullptr;
    ControllerManagerAllocator* allocator = nullptr;
    std::vector<void*> reserved;
};

// Null while no manager exists; Create and UpdateControllers then do nothing.
ControllerManagerHolder* gHolder = nullptr;
ControllerHitReport gHitReport;
// Controllers join in Create and leave in Cleanup, through a node that is part of the component.
List<ListNode<CharacterController>> gLiveControllers;

pk::ExtVec3 ToExt(const Vector3f& v)
{
    return { v.x, v.y, v.z };
}
}

const std::vector<ControllerHitRecord>& GetControllerHitRecords()
{
    return gHitReport.records;
}

void CharacterController::CreateControllerManager()
{
    gHolder = new ControllerManagerHolder();
    gHolder->allocator = new ControllerManagerAllocator();
    gHolder->manager = pk::CreateControllerManager(gHolder->allocator);
}

void CharacterController::ReleaseControllerManager()
{
    if (gHolder == nullptr)
        return;
    gHolder->reserved.clear();
    // The manager's memory came from the allocator, so the manager has to be released before the
    // allocator is deleted.
    pk::ReleaseControllerManager(*gHolder->manager);
    delete gHolder->allocator;
    delete gHolder;
    gHolder = nullptr;
}

CharacterController::CharacterController(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode)
    , m_Height(2.0f)
    , m_Radius(0.3f)
    , m_SlopeLimit(45.0f)
    , m_StepOffset(0.3f)
    , m_SkinWidth(0.08f)
    , m_MinMoveDistance(0.0f)
    , m_Center(0.0f, 0.0f, 0.0f)
    , m_Controller(nullptr)
    , m_DetectCollisions(true)
    , m_LastCollisionFlags(0)
    , m_ControllerNode(this)
{
}

CharacterController::~CharacterController()
{
    // The qualified name states which version runs: a virtual call in a destructor would not reach
    // a derived class anyway.
    CharacterController::Cleanup();
}

template<class TransferFunction>
void CharacterController::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    // Calls Component directly and so passes over Collider, whose own fields are not part of this
    // class's data.
    Component::Transfer(transfer);
    transfer.Transfer(m_Height, "m_Height", kDebugPropertyMask);
    transfer.Transfer(m_Radius, "m_Radius", kDebugPropertyMask);
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", kDebugPropertyMask);
    transfer.Transfer(m_StepOffset, "m_StepOffset", kDebugPropertyMask);
    transfer.Transfer(m_SkinWidth, "m_SkinWidth", kDebugPropertyMask);
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
}

void CharacterController::AwakeFromLoad(int mode)
{
    // Builds the controller anew from the loaded fields; an inactive component gets none here.
    if (IsActive())
        Create(nullptr);
    Collider::AwakeFromLoad(mode);
}

void CharacterController::Reset()
{
    Super::Reset();
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_SlopeLimit = 45.0f;
    m_StepOffset = 0.3f;
    m_SkinWidth = 0.08f;
    m_MinMoveDistance = 0.0f;
    m_Center = Vector3f::zero;
}

void CharacterController::ResetAfterAttach()
{
    AABB bounds;
    if (CalculateColliderFitBounds(GetGameObject(), bounds))
    {
        // The centre is left as it is, so the sizes are measured from the origin to the far side
        // of the bounds. A centre y of 1 with an extent y of 1 reaches up to 2 and gives a height
        // of 4.
        SetRadius(std::max(bounds.m_Center.x + bounds.m_Extent.x, bounds.m_Center.z + bounds.m_Extent.z));
        SetHeight(2.0f * (bounds.m_Center.y + bounds.m_Extent.y));
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(2.0f);
    }
}

Vector3f CharacterController::GetWorldCenter() const
{
    return GetTransform().TransformPoint(m_Center);
}

// Turns the total height into the length between the two end caps. Height 2 and radius 0.3 at
// scale 1 give 2 - 0.6 = 1.4. At scale (4, 1, 4) the radius is 1.2 and 2 - 2.4 is negative, so the
// length is raised to the minimum.
void CharacterController::GetCapsuleSize(float& radius, float& height) const
{
    Vector3f scale = GetTransform().GetLossyScale();
    radius = m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.z));
    height = std::max(kMinimumSize, std::fabs(m_Height * scale.y)) - 2.0f * radius;
    height = std::max(height, kMinimumSize);
    radius = std::max(radius, kMinimumSize);
}

void CharacterController::ApplyCapsuleSize()
{
    if (m_Controller == nullptr)
        return;
    float radius, height;
    GetCapsuleSize(radius, height);
    m_Controller->setRadius(radius);
    m_Controller->setHeight(height);
}

void CharacterController::Create(const Rigidbody*)
{
    if (gHolder == nullptr)
        return;
    pk::CapsuleControllerDesc desc;
    desc.position = ToExt(GetWorldCenter());
    // The kit takes the limit as a cosine: 45 degrees becomes about 0.707. Beyond 90 degrees the
    // cosine is negative and is held at 0.
    desc.slopeLimit = std::max(0.0f, std::cos(Deg2RadForKit(m_SlopeLimit)));
    desc.skinWidth = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    desc.callback = &gHitReport;
    desc.interactionMode = 2;
    desc.userData = this;
    GetCapsuleSize(desc.radius, desc.height);
    if (m_Controller)
    {
        // The shape belongs to the old controller, so both pointers are cleared with it.
        gHolder->manager->releaseController(*m_Controller);
        m_Controller = nullptr;
        m_Shape = nullptr;
    }
    m_Controller = gHolder->manager->createController(&GetDynamicsScene(), desc);
    if (m_Controller == nullptr)
        return;
    m_Shape = m_Controller->getActor()->getShapes()[0];
    // The user data leads from a kit shape back to this component, as the hit report does for the
    // shapes it meets.
    m_Shape->userData = this;
    m_Shape->setGroup(static_cast<uint16_t>(GetGameObject().GetLayer()));
    m_Controller->setCollision(m_DetectCollisions);
    gLiveControllers.push_back(m_ControllerNode);
}

void CharacterController::Cleanup()
{
    // Without a holder the manager is already released, and only the pointers are dropped.
    if (m_Controller && gHolder)
        gHolder->manager->releaseController(*m_Controller);
    m_Controller = nullptr;
    m_ControllerNode.RemoveFromList();
    m_Shape = nullptr;
}

void CharacterController::ScaleChanged()
{
    ApplyCapsuleSize();
}

void CharacterController::TransformChanged(int changeMask)
{
    Collider::TransformChanged(changeMask);
    if (m_Controller == nullptr)
        return;
    if (changeMask & kScaleChanged)
        ApplyCapsuleSize();
    if (changeMask & kPositionChanged)
    {
        // A move from outside places the controller directly, without a sweep, so the flags of its
        // last move no longer apply.
        m_Controller->setPosition(ToExt(GetWorldCenter()));
        m_LastCollisionFlags = 0;
    }
}

AABB CharacterController::GetBounds()
{
    if (m_Controller == nullptr)
        return Collider::GetBounds();
    Vector3f scale = GetTransform().GetLossyScale();
    float largest = std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
    float extent = std::max(std::fabs(largest * m_Radius), kMinimumSize);
    return AABB(GetWorldCenter(), Vector3f(extent, extent, extent));
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    // Resizes the existing controller in place; without one the value waits for Create.
    ApplyCapsuleSize();
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    ApplyCapsuleSize();
}

void CharacterController::UpdateControllers()
{
    if (gHolder == nullptr)
        return;
    MessageHandler& handler = GetMessageHandler();
    // Writing the transforms below would otherwise come back through TransformChanged, which sets
    // the controller's position again and clears its collision flags.
    handler.SetMessageEnabled(ClassID(CharacterController), kOnTransformChanged.messageID, false);
    gHolder->manager->updateControllers();
    for (ListNode<CharacterController>& node : gLiveControllers)
    {
        CharacterController& controller = *node.GetData();
        const pk::ExtVec3& position = controller.m_Controller->getPosition();
        // The controller's position is the capsule's world centre, so the local centre is taken
        // off again, the reverse of GetWorldCenter.
        controller.GetTransform().MovePositionByLocalOffset(Vector3f(float(position.x), float(position.y), float(position.z)),
                                                            -controller.m_Center);
    }
    handler.SetMessageEnabled(ClassID(CharacterController), kOnTransformChanged.messageID, true);
}

void PhysicsManager::UpdateCharacterControllers()
{
    CharacterController::UpdateControllers();
}

IMPLEMENT_CLASS(CharacterController)
IMPLEMENT_OBJECT_SERIALIZE(CharacterController)
