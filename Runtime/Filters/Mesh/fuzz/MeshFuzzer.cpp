// libFuzzer entry: reads arbitrary bytes as a stored mesh, either as they come
// or patched into a valid stored mesh (plain or compressed, with skin), then
// runs what loading and drawing do with it.
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Filters/Mesh/MeshSkinning.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace
{
// Runs once per process, from the static in the entry point, so that the classes are registered
// before the first mesh is produced.
void InitializeClasses()
{
    RegisterMaximumClassID(kPlayerMaximumClassID);
    RegisterClass<EditorExtension>();
    RegisterClass<NamedObject>();
    RegisterClass<Mesh>();
    Object::InitializeAllClasses();
}

// The caller owns the result and hands it to DestroyOneObject; ValidMesh and Exercise both do so
// before they return.
Mesh* NewMesh()
{
    return static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
}

// Builds a four-vertex mesh through the public setters and returns its serialized bytes. The level
// goes to SetMeshCompression just before writing, so the same geometry yields a different record
// for each level the entry point asks for.
std::vector<uint8_t> ValidMesh(int level)
{
    Mesh* mesh = NewMesh();
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 2}};
    const Vector3f normals[4] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
    const Vector2f uv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const ColorRGBA32 colors[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    mesh->SetVertices(positions, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetUv(0, uv, 4);
    mesh->SetUv(1, uv, 4);
    mesh->SetColors32(colors, 4);
    mesh->SetSubMeshCount(2);
    // The last argument of SetTriangles tells list from strip: sub-mesh 0 stores a list of one
    // triangle, sub-mesh 1 a strip of four indices, so a valid record holds both kinds.
    const int32_t list[3] = {0, 2, 1};
    const int32_t strip[4] = {0, 1, 2, 3};
    mesh->SetTriangles(list, 3, 0, false);
    mesh->SetTriangles(strip, 4, 1, true);
    Mesh::Skin skin(4);
    // The three weights of a vertex add up to 1, and vertex i names bone i first, so the skin
    // refers to bones 0 to 3.
    for (int i = 0; i < 4; ++i)
    {
        skin[i].weight[0] = 0.6F;
        skin[i].weight[1] = 0.3F;
        skin[i].weight[2] = 0.1F;
        skin[i].boneIndex[0] = i;
    }
    mesh->SetBoneWeights(skin.data(), 4);
    mesh->SetMeshCompression(level);
    std::vector<uint8_t> bytes;
    WriteObjectToByteArray(*mesh, bytes);
    DestroyOneObject(mesh);
    return bytes;
}

// Skins the stored vertices in place of a skinned renderer: one interleaved stream,
// identity bones for every index the skin names.
void Skin(Mesh& mesh, int bonesPerVertex)
{
    const VertexData& data = mesh.GetVertexData();
    if (mesh.GetSkin().size() != mesh.GetVertexCount() || !data.HasChannel(kShaderChannelVertex))
        return;
    // The job has one input pointer and one stride, so a mesh with channels in streams 1 to 3
    // can't be described to it.
    for (int s = 1; s < kMaxVertexStreams; ++s)
        if (data.GetStream(s).channelMask)
            return;
    // A highest index of 3 needs 4 matrices. The upper limit bounds the matrix allocation, as the
    // index comes from the input bytes.
    const int bones = mesh.GetMaxBoneIndex() + 1;
    if (bones <= 0 || bones > 4096)
        return;
    // The highest index says nothing of negative ones, which would address memory before the first
    // matrix.
    for (const BoneInfluence& influence : mesh.GetSkin())
        for (int32_t index : influence.boneIndex)
            if (index < 0)
                return;
    std::vector<Matrix4x4f> matrices(bones, Matrix4x4f::identity);
    std::vector<uint8_t> out(data.GetDataSize());
    SkinMeshJob job = {};
    job.bonesPerVertex = bonesPerVertex;
    job.influences = mesh.GetSkinInfluences(bonesPerVertex);
    job.boneCount = bones;
    job.inVertices = data.GetDataPtr();
    job.outVertices = out.data();
    job.inStride = job.outStride = int(data.GetVertexSize());
    SetSkinJobLayout(job, data.GetChannelMask());
    job.vertexCount = int(mesh.GetVertexCount());
    job.boneMatrices = matrices.data();
    // The product is taken in size_t, so a large stride times count doesn't overflow int. A
    // 44-byte vertex and 4 vertices need 176 bytes in the output, and the range copied per vertex
    // must end within the stride.
    if (size_t(job.inStride) * job.vertexCount <= out.size() && job.copySize >= 0 && job.copyOffset + job.copySize <= job.inStride)
        job.Run();
}

// Loads the bytes into a new mesh and takes it through triangle and normal queries, skinning,
// combining and optimizing, then writes it again. The order matters: AwakeFromLoad follows the
// read, and Optimize comes after the steps that use the mesh as it was loaded.
void Exercise(const std::vector<uint8_t>& bytes)
{
    Mesh* mesh = NewMesh();
    ReadObjectFromByteArray(*mesh, bytes);
    mesh->AwakeFromLoad(0);
    std::vector<int32_t> triangles;
    mesh->GetTriangles(triangles);
    mesh->RecalculateBounds();
    mesh->RecalculateNormals();
    mesh->GetSkinInfluences(2);
    mesh->GetMaxBoneIndex();
    std::vector<Vector3f> welded;
    std::vector<uint16_t> collision;
    std::vector<int> remap;
    ExtractCollisionGeometry(*mesh, welded, collision, remap);
    VertexBufferData record;
    uint32_t missing = 0;
    mesh->BuildVertexStreams(record, 63, 63, missing);
    for (int bones : {1, 2, 4})
        Skin(*mesh, bones);
    Mesh* combined = NewMesh();
    std::vector<CombineInstance> instances(2);
    // Both instances share one mesh. The second takes its last sub-mesh, index 1 of 2, under an
    // uneven scale; a mesh with no sub-meshes gives -1 here.
    instances[0].mesh = instances[1].mesh = mesh;
    instances[1].subMeshIndex = int(mesh->GetSubMeshCount()) - 1;
    instances[1].transform.SetScale(Vector3f(2, 3, 4));
    CombineMeshes(instances, *combined, true, true);
    // The target already holds the result of the first call, so this one also covers combining
    // into a filled mesh, with both flags reversed.
    CombineMeshes(instances, *combined, false, false);
    DestroyOneObject(combined);
    mesh->Optimize();
    std::vector<uint8_t> again;
    // The remainder folds a level of 4 or more back under 4, so 6 is written as 2.
    mesh->SetMeshCompression(mesh->GetMeshCompression() % 4);
    WriteObjectToByteArray(*mesh, again);
    DestroyOneObject(mesh);
}
}

// The first byte picks the mode. Below 64 the remaining bytes are the record itself; from 64 up,
// its lowest bit picks a valid record to patch, so 64 takes the one of level 0 and 65 the one of
// level 2.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool initialized = (InitializeClasses(), true);
    // Function statics are initialized in order on the first call, so this must stay below the
    // class registration that ValidMesh depends on.
    static const std::vector<uint8_t> valid[2] = {ValidMesh(0), ValidMesh(2)};
    (void)initialized;
    if (size == 0)
        return 0;
    if (data[0] < 64)
    {
        Exercise(std::vector<uint8_t>(data + 1, data + size));
        return 0;
    }
    // Patches of (offset low, offset high, value) into a valid stored mesh.
    std::vector<uint8_t> bytes = valid[data[0] & 1];
    // One or two bytes left over at the end don't make a patch and are ignored.
    for (size_t at = 1; at + 3 <= size; at += 3)
    {
        // The remainder keeps the offset inside the record: bytes 44 and 1 give 300, which lands
        // on 100 in a record of 200 bytes.
        size_t offset = (size_t(data[at]) | size_t(data[at + 1]) << 8) % bytes.size();
        bytes[offset] = data[at + 2];
    }
    Exercise(bytes);
    return 0;
}
