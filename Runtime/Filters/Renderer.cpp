/*
 * Keeps each renderer's entry in the render scene in step with its component state. Changes to
 * transform, bounds or materials only set dirty flags and mark the scene entry; matrices and
 * bounds are worked out when somebody asks for them. Joining the scene is put off: the renderer is
 * linked into a global pending list, and UpdateAllRenderers adds it and sends its bounds, layer
 * and LOD data. Leaving happens at once. All scene calls go through one global services pointer,
 * and they are skipped while it is null.
 */
#include "Runtime/Filters/Renderer.h"

#include <cmath>

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Filters/RendererScene.h"
#include "Runtime/GfxDevice/GeometryUtils.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Set from outside and not owned here. While it is null no renderer gets a scene handle.
RendererSceneServices* gScene = nullptr;
// The nodes are members of the renderers themselves, so a renderer has to unlink before it dies;
// the destructor does that.
List<ListNode<Renderer>> gPendingRenderers;
// Shared by all static batch renderers without a root, and created on first need.
Transform* gIdentityTransform = nullptr;

void OnTransformChangedMessage(Object* receiver, int, MessageData&)
{
    static_cast<Renderer*>(receiver)->TransformChanged();
}

void OnLayersChangedMessage(Object* receiver, int, MessageData&)
{
    static_cast<Renderer*>(receiver)->UpdateLayerInScene();
}

bool IsFiniteAABB(const AABB& box)
{
    return IsFinite(box.m_Center) && IsFinite(box.m_Extent);
}
} // namespace

void SetRendererSceneServices(RendererSceneServices* services)
{
    gScene = services;
}

RendererSceneServices* GetRendererSceneServices()
{
    return gScene;
}

List<ListNode<Renderer>>& GetPendingRenderers()
{
    return gPendingRenderers;
}

// --- BaseRenderer ---

BaseRenderer::BaseRenderer(int rendererType) : m_RendererType(uint8_t(rendererType))
{
}

BaseRenderer::~BaseRenderer() = default;

// The flags are cleared last because UpdateTransformInfo reads them to decide what to compute
// again.
void BaseRenderer::RefreshTransformInfo()
{
    UpdateTransformInfo();
    m_TransformDirty = false;
    m_BoundsDirty = false;
}

// -1 becomes 255 in the byte, and GetLightmapIndexInt turns 255 back into -1. An index of 300
// therefore logs and ends up as no lightmap.
void BaseRenderer::SetLightmapIndex(int index)
{
    if (index < -1 || index > 255)
    {
        ErrorString("Lightmap index must be less than 256");
        m_LightmapIndex = 255;
        return;
    }
    m_LightmapIndex = uint8_t(index);
}

// The result tells whether a block exists, not whether a value was set: a block none of whose
// names the pass reads still gives true. When the pass reads no names at all, material and device
// are left alone.
bool BaseRenderer::ApplyPropertyBlock(Material& material, const std::vector<int>& passPropertyNames)
{
    if (!m_CustomProperties)
        return false;
    if (passPropertyNames.empty())
        return true;
    for (const MaterialPropertyBlock::Property& property : m_CustomProperties->GetProperties())
    {
        bool used = false;
        for (int name : passPropertyNames)
            used = used || name == property.nameID;
        if (!used)
            continue;
        const float* value = m_CustomProperties->GetValue(property);
        switch (property.kind)
        {
        case MaterialPropertyBlock::kFloat: material.SetFloat(property.nameID, value[0]); break;
        case MaterialPropertyBlock::kVector:
            material.SetColor(property.nameID, ColorRGBAf(value[0], value[1], value[2], value[3]));
            break;
        case MaterialPropertyBlock::kMatrix: material.SetMatrix(property.nameID, Matrix4x4f(value)); break;
        default: break;
        }
    }
    if (GfxDevice* device = GetGfxDevicePtr())
        device->InvalidateState();
    return true;
}

// --- Renderer ---

IMPLEMENT_CLASS(Renderer)
IMPLEMENT_OBJECT_SERIALIZE(Renderer)

Renderer::Renderer(MemLabelId label, ObjectCreationMode mode, int rendererType)
    : Component(label, mode), BaseRenderer(rendererType), m_PendingNode(this)
{
}

// Frees the owned property block and takes this renderer out of the animation, the LOD group and
// the pending list, which would otherwise keep pointers to it.
Renderer::~Renderer()
{
    delete m_CustomProperties;
    m_CustomProperties = nullptr;
    if (m_CullingAnimation)
        m_CullingAnimation->RemoveContainedRenderer(*this);
    if (m_LODGroup && gScene)
        gScene->RemoveFromLODGroup(*m_LODGroup, *this);
    m_PendingNode.RemoveFromList();
}

void Renderer::InitializeClass()
{
    RegisterMessageHandler(ClassID(Renderer), kOnTransformChanged, OnTransformChangedMessage, 0);
    RegisterMessageHandler(ClassID(Renderer), kOnLayersChanged, OnLayersChangedMessage, 0);
    InstallRendererAnimationServices(true);
}

void Renderer::CleanupClass()
{
    InstallRendererAnimationServices(false);
}

template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask);
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", kHideInEditorMask);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", kHideInEditorMask);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", kHideInEditorMask);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kHideInEditorMask);
    transfer.Transfer(m_UseLightProbes, "m_UseLightProbes");
    // A one-byte flag comes just before; the padding lets the reference after it start on an
    // aligned position. Reading and writing share this function, so the order of the calls is the
    // data layout.
    transfer.Align();
    transfer.Transfer(m_LightProbeAnchor, "m_LightProbeAnchor");
}

// Passing m_Visible back to SetVisible changes no value but decides scene membership afresh. The
// last line queues every active renderer, even a disabled one, because UpdateRenderer checks again
// before adding; an inactive one is taken off the list.
void Renderer::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    if ((awakeMode & 1) == 0)
        SetVisible(m_Visible);
    SetPendingUpdate(IsActive());
}

// Loaded data may hold different numbers of subset indices and materials; this makes them match.
void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    ResizeSubsetIndices();
}

void Renderer::ResetAfterAttach()
{
    Super::ResetAfterAttach();
    SetMaterialCount(1);
}

// Ends both ties to the frame update at once, so that neither the scene nor a later
// UpdateAllRenderers reaches an inactive renderer.
void Renderer::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    RemoveFromScene();
    SetPendingUpdate(false);
}

// Outside the scene there is nothing to update: UpdateSceneData sends the same flag when the
// renderer joins.
void Renderer::SupportedMessagesDidChange(int supportedMessages)
{
    if (IsInScene() && gScene)
        gScene->SetNeedsWillRenderObject(m_SceneHandle, (supportedMessages & kHasOnWillRenderObject) != 0);
}

int Renderer::GetLayer() const
{
    GameObject* go = GetGameObjectPtr();
    return go ? int(go->GetLayer()) : 0;
}

// Without subset indices, material n draws subset n. In a static batch with indices {4, 7},
// material 1 draws subset 7. The list is as long as the material list, so materialIndex must be a
// valid slot.
int Renderer::GetSubsetIndex(int materialIndex) const
{
    return m_SubsetIndices.empty() ? materialIndex : int(m_SubsetIndices[materialIndex]);
}

// Subset indices mark a static batch member, whose own transform is then ignored.
Transform& Renderer::GetTransformForRendering() const
{
    if (m_SubsetIndices.empty())
        return GetTransform();
    if (Transform* root = m_StaticBatchRoot.Dereference())
        return *root;
    if (!gIdentityTransform)
        InitIdentityTransform();
    return *gIdentityTransform;
}

void Renderer::UpdateTransformInfo()
{
    Transform& transform = GetTransformForRendering();
    if (m_TransformDirty)
    {
        // Reset here because the code below sets it only for transforms with scale.
        m_TransformInfo.invScale = 1.0F;
        m_TransformInfo.transformType = uint32_t(transform.CalculateLocalToWorldMatrix(m_TransformInfo.worldMatrix));
    }
    if (m_BoundsDirty)
        UpdateLocalAABB();
    // World bounds must be taken before the split below, which writes another matrix into
    // worldMatrix.
    TransformAABB(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix, m_TransformInfo.worldAABB);
    if (m_TransformInfo.transformType & (2 | 4))
    {
        Matrix4x4f scaleMatrix;
        float uniformScale = 1.0F;
        const int split = transform.CalculateTransformMatrix(m_TransformInfo.worldMatrix, scaleMatrix, uniformScale);
        // A uniform scale of 2 is stored as 0.5.
        m_TransformInfo.invScale = 1.0F / uniformScale;
        if (split & 4)
        {
            // The drawn matrix carries no scale: the bounds describe the pre-scaled copy.
            UpdateLocalAABB();
            // Copied because the result goes into the same field the source is read from.
            AABB local = m_TransformInfo.localAABB;
            TransformAABB(local, scaleMatrix, m_TransformInfo.localAABB);
        }
    }
}

void Renderer::SetMaterial(PPtr<Material> material, int index)
{
    m_Materials[index] = material;
}

// New slots start as null references. An unchanged count returns early and so dirties nothing.
void Renderer::SetMaterialCount(int count)
{
    if (count == int(m_Materials.size()))
        return;
    m_Materials.resize(size_t(count));
    ResizeSubsetIndices();
    BoundsChanged();
}

// An empty list means "not in a static batch" and has to stay empty. Added slots map to their own
// number: {5, 6} grown to three materials becomes {5, 6, 2}. Shrinking cuts the end off.
void Renderer::ResizeSubsetIndices()
{
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t old = m_SubsetIndices.size();
    m_SubsetIndices.resize(m_Materials.size());
    for (size_t i = old; i < m_SubsetIndices.size(); ++i)
        m_SubsetIndices[i] = uint32_t(i);
    BoundsChanged();
}

// The list is fitted to the material count, so three indices for two materials lose the last. The
// transform counts as changed because an empty or filled list selects a different transform to
// draw with.
void Renderer::SetSubsetIndices(const std::vector<uint32_t>& indices)
{
    m_SubsetIndices = indices;
    ResizeSubsetIndices();
    TransformChanged();
}

// The slot may be missing or null; index must not be negative. Only a result that differs from the
// shared material is stored. Asking for index 2 with one slot grows the list to three and leaves
// slot 1 null.
Material* Renderer::GetAndAssignInstantiatedMaterial(int index, bool allowInEditMode)
{
    Material* shared = index < int(m_Materials.size()) ? m_Materials[index].Dereference() : nullptr;
    Material* copy = Material::GetInstantiatedMaterial(shared, this, allowInEditMode);
    if (copy != shared)
    {
        if (int(m_Materials.size()) < index + 1)
            SetMaterialCount(index + 1);
        m_Materials[index] = copy;
    }
    return copy;
}

void Renderer::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    m_Enabled = enabled;
    // Runs the membership decision again with the new enabled state; the visible flag itself stays
    // as it was.
    SetVisible(m_Visible);
}

bool Renderer::ShouldBeInScene() const
{
    return m_Enabled && m_Visible && IsActive();
}

// Does nothing when the node is already in the wanted state, so a renderer is never linked twice.
void Renderer::SetPendingUpdate(bool add)
{
    if (m_PendingNode.IsInList() == add)
        return;
    if (add)
        gPendingRenderers.push_front(m_PendingNode);
    else
        m_PendingNode.RemoveFromList();
}

// Joining only queues the renderer, while leaving takes effect before the call returns. A renderer
// that is still queued when it stops qualifying may stay in the list; UpdateRenderer then finds
// that it should not be added.
void Renderer::SetVisible(bool visible)
{
    m_Visible = visible;
    const bool should = ShouldBeInScene();
    if (should == IsInScene())
        return;
    if (should)
    {
        SetPendingUpdate(true);
        return;
    }
    RemoveFromScene();
    SetPendingUpdate(false);
    // Asked after the removal, so the animation decides without this renderer in the scene.
    if (m_CullingAnimation)
        m_CullingAnimation->RecomputeVisibility();
}

void Renderer::RemoveFromScene()
{
    if (m_SceneHandle == -1)
        return;
    // Read before the handle is cleared, since IsVisibleInScene is false without one. The handle
    // is cleared before the notification, so handlers find the renderer already out of the scene.
    const bool wasVisible = IsVisibleInScene();
    if (gScene)
        gScene->RemoveRenderer(m_SceneHandle);
    m_SceneHandle = -1;
    if (wasVisible)
        RendererBecameInvisible();
}

// The state may have changed since the renderer was queued, hence the new check. One already in
// the scene keeps its handle and only has its data sent again.
void Renderer::UpdateRenderer()
{
    if (!ShouldBeInScene())
    {
        RemoveFromScene();
        return;
    }
    if (!IsInScene() && gScene)
        m_SceneHandle = gScene->AddRenderer(*this);
    UpdateSceneData();
}

void Renderer::UpdateSceneData()
{
    if (!IsInScene() || !gScene)
        return;
    gScene->SetRendererAABB(m_SceneHandle, GetWorldAABB());
    GameObject& go = GetGameObject();
    int messages = go.GetSupportedMessages();
    // The cached message mask can be marked stale; it has to be rebuilt before a bit of it is
    // tested.
    if (messages == kSupportedMessagesDirty)
        messages = go.UpdateSupportedMessages();
    gScene->SetNeedsWillRenderObject(m_SceneHandle, (messages & kHasOnWillRenderObject) != 0);
    gScene->SetRendererLayer(m_SceneHandle, GetLayer());
    UpdateLODDataInScene();
}

void Renderer::UpdateLODDataInScene()
{
    if (!IsInScene() || !gScene)
        return;
    // These defaults are what the scene gets for a renderer without a LOD group.
    int index = 0;
    uint32_t mask = 0;
    if (m_LODGroup)
        gScene->GetLODData(*m_LODGroup, *this, index, mask);
    gScene->SetRendererLOD(m_SceneHandle, index, mask);
}

void Renderer::UpdateLayerInScene()
{
    if (IsInScene() && gScene)
        gScene->SetRendererLayer(m_SceneHandle, GetLayer());
}

// Does not queue the renderer; the bounds are recomputed at the next GetWorldAABB or
// GetTransformInfo.
void Renderer::BoundsChanged()
{
    m_BoundsDirty = true;
    if (IsInScene() && gScene)
        gScene->SetDirty(m_SceneHandle);
}

// World bounds depend on the matrix, so a dirty transform always makes the bounds dirty too.
void Renderer::TransformChanged()
{
    m_TransformDirty = true;
    BoundsChanged();
}

void Renderer::RendererBecameVisible()
{
    m_IsVisibleInScene = true;
    if (m_CullingAnimation)
        m_CullingAnimation->SetVisibleFromRenderers(true);
    MessageData data;
    SendMessageAny(kOnBecameVisible, data);
}

// The flag falls first, so message handlers and the animation both read the new state.
void Renderer::RendererBecameInvisible()
{
    m_IsVisibleInScene = false;
    MessageData data;
    SendMessageAny(kOnBecameInvisible, data);
    if (m_CullingAnimation)
        m_CullingAnimation->RecomputeVisibility();
}

// The anchor wins, then the bounds passed in, then the renderer's own. Infinite or NaN bounds have
// no usable centre, so the origin is returned.
Vector3f Renderer::GetLightProbeSamplePosition(const AABB* visibleNodeBounds)
{
    if (Transform* anchor = m_LightProbeAnchor.Dereference())
        return anchor->GetPosition();
    if (visibleNodeBounds)
        return visibleNodeBounds->m_Center;
    const AABB& bounds = GetWorldAABB();
    if (IsFiniteAABB(bounds))
        return bounds.m_Center;
    return Vector3f::zero;
}

void Renderer::SetPropertyBlock(MaterialPropertyBlock* block)
{
    // Without this test, setting the current block again would delete it and keep a dangling
    // pointer.
    if (block == m_CustomProperties)
        return;
    delete m_CustomProperties;
    m_CustomProperties = block;
}

void Renderer::InitIdentityTransform()
{
    if (gIdentityTransform)
        return;
    gIdentityTransform =
        static_cast<Transform*>(Object::Produce(ClassID(Transform), 0, kMemBaseObject, kCreateObjectDefault));
    gIdentityTransform->SetHideFlags(13);
    gIdentityTransform->Reset();
}

void Renderer::CleanupIdentityTransform()
{
    if (!gIdentityTransform)
        return;
    DestroyOneObject(gIdentityTransform);
    // Cleared so that the next static batch renderer without a root creates a new one.
    gIdentityTransform = nullptr;
}

Transform* Renderer::GetIdentityTransform()
{
    return gIdentityTransform;
}

void UpdateAllRenderers()
{
    // Renderers linked at the front during the walk wait for the next one.
    ListElement* sentinel = gPendingRenderers.end().GetElement();
    for (ListElement* node = gPendingRenderers.begin().GetElement(); node != sentinel;)
    {
        // The successor is read before the node is unlinked. Unlinking comes before the update, so
        // a renderer that queues itself again during UpdateRenderer is really linked, not ignored
        // as already pending.
        ListElement* next = node->GetNext();
        Renderer* renderer = static_cast<ListNode<Renderer>*>(node)->GetData();
        node->RemoveFromList();
        renderer->UpdateRenderer();
        node = next;
    }
}
