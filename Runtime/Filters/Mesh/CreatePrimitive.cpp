/*
 * Builds an object for a shape number from a table row that gives its name, collider class and
 * built-in mesh. The mesh is assigned before the collider is reset, and the renderer then gets the
 * built-in material. A resource that cannot be found leaves a null reference, and the object is
 * returned all the same.
 */
#include "Runtime/Filters/Mesh/CreatePrimitive.h"

#include <algorithm>

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"

namespace
{
struct PrimitiveKind
{
    const char* name;
    const char* collider;
    const char* mesh;
};

// Indexed by PrimitiveType, so the rows must keep the enum's order: type 2 picks the cylinder,
// which uses the capsule's collider class.
const PrimitiveKind kKinds[] = {
    { "Sphere", "SphereCollider", "New-Sphere.fbx" },
    { "Capsule", "CapsuleCollider", "New-Capsule.fbx" },
    { "Cylinder", "CapsuleCollider", "New-Cylinder.fbx" },
    { "Cube", "BoxCollider", "Cube.fbx" },
    { "Plane", "MeshCollider", "New-Plane.fbx" },
};

Object* BuiltinResource(int classID, const char* name)
{
    BuiltinResourceTable& table = GetBuiltinResourceTable();
    return table.IsFilled() ? table.GetResource(classID, name) : nullptr;
}

// Searches by base class because the collider's concrete class differs from row to row. The cast
// is unchecked, so T must suit classID.
template<class T>
T* FirstComponentDerivedFrom(GameObject& go, int classID)
{
    for (int i = 0; i < go.GetComponentCount(); i++)
    {
        Component& component = go.GetComponentAtIndex(i);
        if (component.IsDerivedFrom(classID))
            return static_cast<T*>(&component);
    }
    return nullptr;
}
} // namespace

GameObject* CreatePrimitive(int type)
{
    if (type < kPrimitiveSphere || type > kPrimitivePlane)
        return nullptr;
    const PrimitiveKind& kind = kKinds[type];
    GameObject& go = CreateGameObjectWithComponents(kind.name, "MeshFilter", kind.collider, "MeshRenderer", nullptr);

    Mesh* mesh = static_cast<Mesh*>(BuiltinResource(ClassID(Mesh), kind.mesh));
    if (MeshFilter* filter = go.QueryComponent<MeshFilter>())
        filter->SetSharedMesh(PPtr<Mesh>(mesh));

    // The collider fits itself to the mesh it now finds.
    ResetAndAwakeObject(FirstComponentDerivedFrom<Component>(go, ClassID(Collider)));

    if (Renderer* renderer = FirstComponentDerivedFrom<Renderer>(go, ClassID(Renderer)))
    {
        // Slot 0 has to exist before it is set; a larger count is kept.
        renderer->SetMaterialCount(std::max(renderer->GetMaterialCount(), 1));
        renderer->SetMaterial(PPtr<Material>(static_cast<Material*>(BuiltinResource(ClassID(Material), "Default-Diffuse.mat"))), 0);
    }
    return &go;
}
