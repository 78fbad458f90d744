#pragma once
// The mesh asset: vertex channels, one 16-bit index buffer shared by its
// sub-meshes, bind poses and bone influences for skinning, bounds, and a device
// buffer that is refreshed lazily from the CPU copy.
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Filters/Mesh/BoneInfluence.h"
#include "Runtime/Filters/Mesh/CollisionMeshData.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Numerics/AABB.h"
#include "Runtime/Numerics/Matrix4x4.h"
#include "Runtime/Utilities/LinkedList.h"

class BaseRenderer;
class MessageIdentifier;
class VBO;

struct SubMesh
{
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    uint32_t isTriStrip = 0;
    uint32_t triangleCount = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    AABB localAABB{Vector3f(), Vector3f()};

    static const char* GetTypeString() { return "SubMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstByte, "firstByte", kHideInEditorMask);
        transfer.Transfer(indexCount, "indexCount", kHideInEditorMask);
        transfer.Transfer(isTriStrip, "isTriStrip", kHideInEditorMask);
        transfer.Transfer(triangleCount, "triangleCount", kHideInEditorMask);
        transfer.Transfer(firstVertex, "firstVertex", kHideInEditorMask);
        transfer.Transfer(vertexCount, "vertexCount", kHideInEditorMask);
        transfer.Transfer(localAABB, "localAABB", kHideInEditorMask);
    }
};

// Flags of Mesh::SetIndices.
enum
{
    kMeshIndices16Bit = 1,
    kMeshIndicesStrip = 2,
    kMeshIndicesRebuildCollision = 4
};

enum
{
    kMeshMaxVertices = 65000,
    // What 16-bit indices can address; stored meshes with more vertices are refused.
    kMaxIndexableVertices = 65536,
    kMeshUsageTriangleMesh = 4,
    kMeshUsageConvexMesh = 2
};

// The triangle lists of consecutive sub-meshes, from sub-mesh 0 on.
class TriangleListSource
{
public:
    struct List
    {
        const int32_t* indices;
        uint32_t count;
    };
    virtual ~TriangleListSource() = default;
    virtual uint32_t GetListCount() const = 0;
    // Asked for right before the list is stored, so that its memory need not stay put longer.
    virtual List GetList(uint32_t subMesh) const = 0;
};

class Mesh : public NamedObject
{
    REGISTER_DERIVED_CLASS(Mesh, NamedObject)
    DECLARE_OBJECT_SERIALIZE(Mesh)
public:
    typedef std::vector<uint8_t> IndexBuffer;
    typedef std::vector<SubMesh> SubMeshes;
    typedef std::vector<Matrix4x4f> BindPoses;
    typedef std::vector<BoneInfluence> Skin;

    Mesh(MemLabelId label, ObjectCreationMode mode);
    ~Mesh() override;

    void AwakeFromLoad(int awakeMode) override;
    void CookCollisionMeshes() override;
    bool IgnoreInUnusedAssetScan() const override { return true; }
    int GetRuntimeMemorySize() const override { return 0; }

    // The owner's private copy of the shared mesh (or of an empty mesh).
    static Mesh* GetInstantiatedMesh(Mesh* shared, Object& owner);

    // --- Queries ---
    uint32_t GetVertexCount() const { return m_VertexData.GetVertexCount(); }
    uint32_t GetAvailableChannels() const { return m_VertexData.GetChannelMask(); }
    const VertexData& GetVertexData() const { return m_VertexData; }
    VertexData& GetVertexDataForWriting() { return m_VertexData; }
    uint32_t GetSubMeshCount() const { return uint32_t(m_SubMeshes.size()); }
    const SubMesh& GetSubMesh(uint32_t index) const
    {
        PackSubMeshOffsets();
        return m_SubMeshes[index];
    }
    uint32_t GetIndexCount() const { return uint32_t(m_IndexBuffer.size() / 2); }
    const IndexBuffer& GetIndexBuffer() const { return m_IndexBuffer; }
    const uint16_t* GetSubMeshIndices(uint32_t subMesh) const;
    const BindPoses& GetBindposes() const { return m_BindPose; }
    const Skin& GetSkin() const { return m_Skin; }
    // Raw access for builders that fill a whole mesh at once (the combiner); they
    // mark the changed data dirty themselves.
    SubMeshes& GetSubMeshesForWriting()
    {
        PackSubMeshOffsets();
        return m_SubMeshes;
    }
    IndexBuffer& GetIndexBufferForWriting() { return m_IndexBuffer; }
    BindPoses& GetBindposesForWriting() { return m_BindPose; }
    Skin& GetSkinForWriting()
    {
        m_MayHaveSkinOrCollision = true;
        return m_Skin;
    }
    const AABB& GetBounds() const { return m_LocalAABB; }
    int GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(int level) { m_MeshCompression = uint8_t(level); }
    int GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int flags) { m_MeshUsageFlags = flags; }
    const CollisionMeshData& GetCollisionMeshData() const { return m_CollisionMesh; }
    int GetOwnerInstanceID() const { return m_Owner; }
    void SetOwnerInstanceID(int owner) { m_Owner = owner; }

    // --- Users ---
    void AddUser(ListNode<Object>& node) { m_Users.push_back(node); }
    void NotifyUsers(const MessageIdentifier& message);
    void AddIntermediateUser(ListNode<BaseRenderer>& node) { m_IntermediateUsers.push_back(node); }
    // 0 detaches the intermediate renderers, 1 tells them that the mesh changed.
    void NotifyIntermediateUsers(int mode);
    static void SetIntermediateUserCallback(void (*callback)(BaseRenderer&, Mesh&, int)) { s_IntermediateUserCallback = callback; }

    // --- Vertices and channels ---
    void SetVertices(const Vector3f* data, uint32_t count);
    void SetNormals(const Vector3f* data, uint32_t count);
    void SetTangents(const Vector4f* data, uint32_t count);
    void SetUv(int uvIndex, const Vector2f* data, uint32_t count);
    void SetColors(const ColorRGBAf* data, uint32_t count);
    void SetColors32(const ColorRGBA32* data, uint32_t count);
    void GetColors(ColorRGBAf* out) const;
    void GetColors32(ColorRGBA32* out) const;
    void GetVertices(Vector3f* out) const;
    uint32_t ResizeVertices(uint32_t count, uint32_t channels, const StreamInfo* streams = nullptr);
    uint32_t FormatVertices(uint32_t channels);
    void InitChannelsToDefault(uint32_t first, uint32_t count, uint32_t channels);

    // --- Indices and sub-meshes ---
    bool SetIndices(const void* indices, uint32_t count, uint32_t subMesh, int flags);
    bool SetTriangles(const int32_t* indices, uint32_t count, uint32_t subMesh, bool strip)
    {
        return SetIndices(indices, count, subMesh, strip ? 6 : 4);
    }
    bool SetTrianglesFromText(const uint16_t* indices, uint32_t count, uint32_t subMesh, bool strip)
    {
        return SetIndices(indices, count, subMesh, strip ? 7 : 5);
    }
    // Sub-mesh k gets list k for every k below the source's count, in order, as SetTriangles gives
    // it (the same refusals and texts); the users hear once, after the last, that bounds and
    // indices changed, instead of after every sub-mesh. False when any list was refused.
    bool SetTrianglesOfSubMeshes(const TriangleListSource& lists);
    void SetSubMeshCount(uint32_t count);
    void GetTriangles(std::vector<int32_t>& out) const;
    void GetTrianglesOfSubMesh(std::vector<int32_t>& out, uint32_t subMesh) const;
    void AppendTrianglesOfSubMesh(std::vector<int32_t>& out, uint32_t subMesh) const;
    void GetTriangleStrip(std::vector<int32_t>& out, uint32_t subMesh) const;
    void CalcSubMeshVertexRange(uint32_t subMesh);
    bool ValidateIndices(uint32_t vertexCount, const uint16_t* indices = nullptr, uint32_t count = 0) const;

    // --- Bounds, normals, clearing, skin ---
    void RecalculateBounds();
    void CalculateBounds();
    void RecalculateSubMeshBounds(uint32_t subMesh);
    // indicesChecked: every index of the sub-mesh is known to be below the vertex count.
    void CalculateSubMeshBounds(uint32_t subMesh, bool indicesChecked = false);
    void SetBounds(const AABB& bounds);
    void RecalculateNormals();
    void Optimize();
    void Clear(bool keepVertexLayout);
    bool SetBindposes(const Matrix4x4f* poses, uint32_t count);
    bool SetBoneWeights(const BoneInfluence* weights, uint32_t count);
    const void* GetSkinInfluences(int bonesPerVertex);
    int GetMaxBoneIndex();
    void ClearDerivedData();
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);

    // --- Device buffer ---
    void SetChannelsDirty(uint32_t channels, bool indicesChanged);
    void RequestChannels(uint32_t channels);
    void BuildVertexStreams(VertexBufferData& record, uint32_t wanted, uint32_t asked, uint32_t& outMissing);
    IndexBufferData GetIndexBufferData() const;
    VBO* GetSharedVBO(uint32_t asked, uint32_t& outMissing);
    bool UploadToVBO(uint32_t channels, uint32_t& outMissing, VBO& target);
    VBO* GetVBO() const { return m_VBO; }
    bool IsVertexDataDirty() const { return m_VertexDataChanged; }
    bool IsIndexDataDirty() const { return m_IndexDataChanged; }
    uint32_t GetUploadedChannels() const { return m_UploadedChannels; }
    // The device's batch frame value, stored by the batching paths that draw the mesh.
    void MarkBatched(int frameValue) { m_BatchFrameValue = frameValue; m_Batched = true; }
    bool IsMarkedBatched() const { return m_Batched; }
    int GetBatchFrameValue() const { return m_BatchFrameValue; }

    // The skinning pass leaves a device handle on the mesh; every change gives it back.
    void SetSkinHandle(int handle) { m_SkinHandle = handle; m_HasSkinHandle = true; }
    void ReleaseSkinHandle();
    bool HasSkinHandle() const { return m_HasSkinHandle; }

private:
    // Setting one sub-mesh's indices moves every later sub-mesh; their offsets are packed
    // behind their predecessors when next read, so setting them in order costs no pass
    // over the rest each time.
    static constexpr uint32_t kOffsetsPacked = UINT32_MAX;
    void PackSubMeshOffsets() const
    {
        if (m_OffsetsStaleFrom != kOffsetsPacked)
            PackSubMeshOffsetsThrough(kOffsetsPacked);
    }
    void PackSubMeshOffsetsThrough(uint32_t last) const;

    // SetIndices without telling the users; true when the indices were stored.
    bool StoreSubMeshIndices(const void* indices, uint32_t count, uint32_t subMesh, int flags);
    void NotifyIndicesChanged(int flags);

    template<class T>
    bool SetChannel(int channel, const char* name, const T* data, uint32_t count);
    template<class T, class Source, class Convert>
    bool SetChannel(int channel, const char* name, const Source* data, uint32_t count, Convert convert);
    void SetCollisionRebuildMark();
    // The mesh's bounds are the box of all vertices given; every sub-mesh's are taken again.
    void StoreBounds(const AABB& vertexBounds);
    void NotifyBoundsChanged();
    // Drops what a stored mesh cannot use: sub-meshes not packed in the index buffer,
    // indices beyond the vertices, a skin that does not match them.
    bool ValidateLoadedGeometry();

    // Every rebuild of a script's mesh reads or writes the members up to the vertex data, whose
    // stream table ends with the streams a default layout leaves unused: set in this order they
    // share the fewest cache lines, and the ones after them are left alone.
    SubMeshes m_SubMeshes;
    IndexBuffer m_IndexBuffer;
    // First sub-mesh whose offset is not packed yet (always after sub-mesh 0).
    mutable uint32_t m_OffsetsStaleFrom = kOffsetsPacked;
    bool m_VertexDataChanged = true;
    bool m_IndexDataChanged = true;
    bool m_HasSkinHandle = false;
    // Set, and never cleared, once the skin, the bone caches or the collision meshes below may
    // hold data: until then a rebuild need not read them to clear or mark them.
    bool m_MayHaveSkinOrCollision = false;
    AABB m_LocalAABB{Vector3f(), Vector3f()};
    List<ListNode<Object>> m_Users;
    List<ListNode<BaseRenderer>> m_IntermediateUsers;
    VertexData m_VertexData;
    CollisionMeshData m_CollisionMesh;
    Skin m_Skin;
    std::vector<BoneInfluence2> m_CachedBonesInfluence2;
    std::vector<int32_t> m_CachedBonesInfluence1;
    int m_MaxBoneIndex = -1;
    BindPoses m_BindPose;
    VBO* m_VBO = nullptr;
    uint32_t m_UploadedChannels = 0;
    uint32_t m_MissingChannels = 0;
    int m_Owner = 0;
    int32_t m_MeshUsageFlags = 0;
    int m_SkinHandle = 0;
    uint8_t m_MeshCompression = 0;
    int m_BatchFrameValue = 0;
    bool m_Batched = false;

    static void (*s_IntermediateUserCallback)(BaseRenderer&, Mesh&, int);

    friend class CompressedMesh;
};
