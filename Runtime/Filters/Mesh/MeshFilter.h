#pragma once
// Names the mesh that the game object's mesh renderer draws.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"

class Mesh;
class MeshRenderer;

class MeshFilter : public Component
{
    REGISTER_DERIVED_CLASS(MeshFilter, Component)
    DECLARE_OBJECT_SERIALIZE(MeshFilter)
public:
    MeshFilter(MemLabelId label, ObjectCreationMode mode);
    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(int awakeMode) override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Also hands the mesh to the game object's mesh renderer.
    void SetSharedMesh(PPtr<Mesh> mesh);
    void SetMeshFromScript(Mesh* mesh) { SetMeshFromScript(PPtr<Mesh>(mesh), mesh); }
    // mesh is the object of the ID (null for none): a script's wrapper holds the ID, so the
    // mesh itself is neither read nor looked up.
    void SetMeshFromScript(PPtr<Mesh> id, Mesh* mesh);
    // The filter's own copy of its mesh (made and assigned on first request).
    Mesh* GetInstantiatedMesh();
    void AssignMeshToRenderer();

private:
    MeshRenderer* FindRenderer() const;

    PPtr<Mesh> m_Mesh;
};
