/*
 * Ties a game object's renderers to a record in the LOD group manager. Create obtains an index
 * from the manager and passes it, with a mask of levels, to the scene entry of each renderer it
 * claims; Cleanup undoes both. Transform messages refresh the record's position or distances. When
 * the manager moves a record, its callback brings the new index here, and the group forwards it to
 * its renderers. Registration is rebuilt whole, Cleanup first and Create second.
 */
#include "Runtime/Camera/LODGroup.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Filters/RendererScene.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const int kScaleChangedBit = 8;
// Index 0: registered without a manager record (the group is disabled).
const int kDisabledIndex = 0;
const int kUnregisteredIndex = -1;

void OnTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<LODGroup*>(receiver)->TransformChanged(static_cast<int>(data.data));
}

void SetLODBias(float bias) { GetLODGroupManager().SetLODBias(bias); }
void SetMaximumLODLevel(int level) { GetLODGroupManager().SetMaximumLODLevel(level); }

void OnIndexChanged(LODGroup* group, int index)
{
    if (group)
        group->SetLODGroupIndex(index);
}

// The reference is stored as a plain Object, so a missing object or one of another type yields
// null here instead of a bad cast.
Renderer* ResolveRenderer(const LODRenderer& entry)
{
    Object* object = entry.renderer.Dereference();
    return object && object->IsDerivedFrom(ClassID(Renderer)) ? static_cast<Renderer*>(object) : nullptr;
}

// The values are dropped for a renderer that is not in the scene, as it has no entry to hold them.
void SetRendererLOD(Renderer& renderer, int index, uint32_t mask)
{
    RendererSceneServices* scene = GetRendererSceneServices();
    if (scene && renderer.IsInScene())
        scene->SetRendererLOD(renderer.GetSceneHandle(), index, mask);
}
}

LODGroup::LODGroup(MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode), m_LODGroup(kUnregisteredIndex), m_Enabled(true)
{
    Reset();
}

LODGroup::~LODGroup()
{
    Cleanup();
}

void LODGroup::InitializeClass()
{
    RegisterMessageHandler(ClassID(LODGroup), kOnTransformChanged, &OnTransformChanged, ClassID(int));
    GetLODGroupManager().SetIndexChangedCallback(&OnIndexChanged);
    // Starts from the installed hooks, so writing the set back keeps the ones this class does not
    // own.
    QualitySettingsHooks hooks = GetQualitySettingsHooks();
    hooks.setLODBias = &SetLODBias;
    hooks.setMaximumLODLevel = &SetMaximumLODLevel;
    SetQualitySettingsHooks(hooks);
}

void LODGroup::CleanupClass()
{
    GetLODGroupManager().SetIndexChangedCallback(nullptr);
    QualitySettingsHooks hooks = GetQualitySettingsHooks();
    hooks.setLODBias = nullptr;
    hooks.setMaximumLODLevel = nullptr;
    SetQualitySettingsHooks(hooks);
}

void LODGroup::Reset()
{
    Super::Reset();
    m_LocalReferencePoint = Vector3f(0, 0, 0);
    m_ScreenRelativeTransitionHeight = 0.0F;
    m_Size = 1.0F;
    m_LODs.clear();
}

// Default levels for a newly attached component. With a world size of 1 they end at scaled
// distances of about 1.67, 3.33 and 10.
void LODGroup::ResetAfterAttach()
{
    m_LODs.push_back(LOD(0.6F));
    m_LODs.push_back(LOD(0.3F));
    m_LODs.push_back(LOD(0.1F));
}

void LODGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // The manager keeps each group's active levels in one byte, so a ninth level would have no
    // bit.
    if (m_LODs.size() > static_cast<size_t>(kMaximumLODLevels))
        m_LODs.resize(kMaximumLODLevels);
}

// Loading can replace the levels, the size and the enabled flag, so the record and the renderer
// claims are built anew from them.
void LODGroup::AwakeFromLoad(int mode)
{
    Super::AwakeFromLoad(mode);
    UpdateRegistration(IsActive());
    if (m_LODGroup != kUnregisteredIndex)
    {
        Cleanup();
        Create();
    }
}

void LODGroup::Deactivate(DeactivateOperation operation)
{
    UpdateRegistration(false);
}

void LODGroup::UpdateRegistration(bool active)
{
    Cleanup();
    if (active)
        Create();
}

LODGroupDescription LODGroup::GetDescription() const
{
    LODGroupDescription description;
    for (const LOD& lod : m_LODs)
        description.screenRelativeHeights.push_back(lod.screenRelativeHeight);
    description.screenRelativeTransitionHeight = m_ScreenRelativeTransitionHeight;
    return description;
}

// Expects an unregistered group: a live index would be overwritten here and its record never
// removed. The index is set before the renderers are registered because they are given its value.
void LODGroup::Create()
{
    if (m_Enabled)
        m_LODGroup = GetLODGroupManager().AddLODGroup(this, GetDescription(), GetWorldReferencePoint(), GetWorldSpaceSize());
    else
        m_LODGroup = kDisabledIndex;
    RegisterCachedRenderers();
}

void LODGroup::RegisterCachedRenderers()
{
    for (size_t level = 0; level < m_LODs.size(); level++)
    {
        for (const LODRenderer& entry : m_LODs[level].renderers)
        {
            Renderer* renderer = ResolveRenderer(entry);
            if (renderer == nullptr)
                continue;
            // A renderer belongs to one group at a time; the first to claim it keeps it until that
            // group's Cleanup, and later groups just log a warning.
            LODGroup* owner = renderer->GetLODGroup();
            if (owner == nullptr)
            {
                renderer->SetLODGroup(this);
                m_CachedRenderers.push_back(renderer);
                SetRendererLOD(*renderer, m_LODGroup, 1u << level);
            }
            else if (owner != this)
            {
                WriteLogEntry(Format("Renderer '%s' is registered with more than one LODGroup ('%s' and '%s').",
                                     renderer->GetName(), GetName(), owner->GetName()).c_str(),
                              0, "Runtime/Camera/LODGroup", 0, kWarning, renderer->GetInstanceID(), 0);
            }
            else if (renderer->IsInScene())
            {
                // The renderer was claimed earlier and is listed again, so its mask is rebuilt
                // from all levels. Listed in levels 0 and 1, it is first sent mask 1 and then 3.
                int index;
                uint32_t mask;
                GetLODMask(*renderer, index, mask);
                SetRendererLOD(*renderer, index, mask);
            }
        }
    }
}

// Works from the cached renderers and not from m_LODs, so it releases the right ones even after
// the levels were replaced. Does nothing on an unregistered group, which makes repeated calls
// harmless.
void LODGroup::Cleanup()
{
    if (m_LODGroup == kUnregisteredIndex)
        return;
    for (Renderer* renderer : m_CachedRenderers)
    {
        renderer->SetLODGroup(nullptr);
        // A zero mask marks a renderer as outside any group, so it draws at full fade again.
        SetRendererLOD(*renderer, 0, 0);
    }
    m_CachedRenderers.clear();
    // A disabled group holds the shared index 0, which has no record of its own to remove.
    if (m_LODGroup != kDisabledIndex)
        GetLODGroupManager().RemoveLODGroup(m_LODGroup);
    m_LODGroup = kUnregisteredIndex;
}

// Runs when the manager has moved this group's record. The scene entries still carry the old index
// and would read another group's mask, so each one is rewritten.
void LODGroup::SetLODGroupIndex(int index)
{
    m_LODGroup = index;
    for (Renderer* renderer : m_CachedRenderers)
        if (renderer->IsInScene())
        {
            int group;
            uint32_t mask;
            GetLODMask(*renderer, group, mask);
            SetRendererLOD(*renderer, group, mask);
        }
}

// Matches by instance ID and gathers one bit per level: a renderer in levels 0 and 2 gets mask 5,
// an unlisted one gets 0.
void LODGroup::GetLODMask(const Renderer& renderer, int& outGroupIndex, uint32_t& outMask) const
{
    outMask = 0;
    for (size_t level = 0; level < m_LODs.size(); level++)
        for (const LODRenderer& entry : m_LODs[level].renderers)
            if (entry.renderer.GetInstanceID() == renderer.GetInstanceID())
                outMask |= 1u << level;
    outGroupIndex = m_LODGroup;
}

// Fills the gap with the last entry, as the order of the cache carries no meaning. The renderer's
// own group pointer and scene entry are left as they are.
void LODGroup::RemoveRenderer(Renderer& renderer)
{
    std::vector<Renderer*>::iterator it = std::find(m_CachedRenderers.begin(), m_CachedRenderers.end(), &renderer);
    if (it == m_CachedRenderers.end())
        return;
    *it = m_CachedRenderers.back();
    m_CachedRenderers.pop_back();
}

// Takes the largest absolute axis, so mirroring does not matter: a scale of (1, -3, 2) gives 3.
float LODGroup::GetWorldSpaceScale() const
{
    Transform* transform = QueryTransform();
    if (transform == nullptr)
        return 1.0F;
    Vector3f scale = transform->GetLossyScale();
    return std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
}

Vector3f LODGroup::GetWorldReferencePoint() const
{
    Transform* transform = QueryTransform();
    return transform ? transform->TransformPoint(m_LocalReferencePoint) : m_LocalReferencePoint;
}

void LODGroup::TransformChanged(int changeMask)
{
    // Unregistered and disabled groups have no record to update.
    if (m_LODGroup <= kDisabledIndex)
        return;
    LODGroupManager& manager = GetLODGroupManager();
    // The level distances depend on the world size, so they are recomputed only when the scale
    // changed; a plain move just stores the new point.
    if (changeMask & kScaleChangedBit)
        manager.UpdateLODGroupParameters(m_LODGroup, this, GetDescription(), GetWorldReferencePoint(), GetWorldSpaceSize());
    else
        manager.UpdateLODGroupPosition(m_LODGroup, GetWorldReferencePoint());
}

IMPLEMENT_CLASS(LODGroup)
IMPLEMENT_OBJECT_SERIALIZE(LODGroup)
