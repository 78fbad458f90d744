/*
 * Keeps the mesh renderer on the same game object supplied with the filter's mesh. The mesh is
 * pushed, not pulled: the setters, loading and the arrival of a component pass m_Mesh on to
 * whatever renderer FindRenderer looks up at that moment, and no pointer to it is kept. Filter and
 * renderer may therefore be added in either order. Class setup also lends FitBounds to the
 * collider code, and class cleanup withdraws it.
 */
#include "Runtime/Filters/Mesh/MeshFilter.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GeometryUtils.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferNameConversions.h"

namespace
{
void OnDidAddComponent(Object* receiver, int, MessageData&)
{
    // The cast holds because InitializeClass registers this handler for MeshFilter.
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer();
}

// Colliders sized on attach fit an active, enabled renderer's box in the game object's
// local space (the renderer's own bounds may sit in a space without the object's scale),
// else the filter's mesh.
bool FitBounds(GameObject& go, AABB& bounds)
{
    Renderer* renderer = go.QueryComponent<Renderer>();
    if (renderer && renderer->IsActive() && renderer->GetEnabled())
    {
        const TransformInfo& info = renderer->GetTransformInfo();
        AABB world;
        TransformAABB(info.localAABB, info.worldMatrix, world);
        TransformAABB(world, go.GetTransform().GetWorldToLocalMatrix(), bounds);
        return true;
    }
    if (MeshFilter* filter = go.QueryComponent<MeshFilter>())
        if (Mesh* mesh = filter->GetSharedMesh().Dereference())
        {
            bounds = mesh->GetBounds();
            return true;
        }
    return false;
}
} // namespace

IMPLEMENT_CLASS(MeshFilter)
IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)

MeshFilter::MeshFilter(MemLabelId label, ObjectCreationMode mode) : Component(label, mode)
{
}

void MeshFilter::InitializeClass()
{
    RegisterMessageHandler(ClassID(MeshFilter), kOnDidAddComponent, OnDidAddComponent, ClassID(Component));
    // Data saved with the field name m_LodMesh and the type PPtr<LodMesh> is accepted for m_Mesh
    // through these two conversions.
    RegisterAllowedNameConversion("MeshFilter", "m_LodMesh", "m_Mesh");
    RegisterAllowedTypeNameConversion("PPtr<LodMesh>", "PPtr<Mesh>");
    SetColliderFitBoundsProvider(FitBounds);
}

void MeshFilter::CleanupClass()
{
    SetColliderFitBoundsProvider(nullptr);
}

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", kDebugPropertyMask);
}

void MeshFilter::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    AssignMeshToRenderer();
}

MeshRenderer* MeshFilter::FindRenderer() const
{
    GameObject* go = GetGameObjectPtr();
    // The lookup is by exact class, so a component of a derived class is not found and the cast
    // fits what is returned.
    return go ? static_cast<MeshRenderer*>(go->QueryComponentExactClassID(ClassID(MeshRenderer))) : nullptr;
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    if (MeshRenderer* renderer = FindRenderer())
        renderer->SetSharedMesh(m_Mesh);
}

void MeshFilter::SetMeshFromScript(PPtr<Mesh> id, Mesh* mesh)
{
    m_Mesh = id;
    if (MeshRenderer* renderer = FindRenderer())
        renderer->SetSharedMesh(id, mesh);
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* copy = Mesh::GetInstantiatedMesh(m_Mesh.Dereference(), *this);
    // If the mesh already was this filter's own copy, the ID is the same and nothing is assigned
    // again.
    if (PPtr<Mesh>(copy) != m_Mesh)
        SetSharedMesh(copy);
    return copy;
}

void MeshFilter::AssignMeshToRenderer()
{
    MeshRenderer* renderer = FindRenderer();
    // Runs on each component added and on each load, so a renderer that already has this mesh is
    // left alone.
    if (renderer && renderer->GetSharedMesh() != m_Mesh)
        renderer->SetSharedMesh(m_Mesh);
}
