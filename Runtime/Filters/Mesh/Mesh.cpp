/*
 * Loads, saves and checks mesh geometry and keeps a device buffer in step with it. Edits merely
 * set dirty flags; the upload waits until the shared buffer is asked for. When reading, the
 * transfer unpacks compressed data if needed and validates the result, and the awake step then
 * creates the buffer and tries a first upload. Objects using the mesh hear of edits and deletion
 * by message, intermediate renderers of deletion by callback.
 */
#include "Runtime/Filters/Mesh/Mesh.h"

#include <cstring>
#include <type_traits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

// One function serves all meshes. It stays null until an intermediate renderer with a mesh is
// constructed.
void (*Mesh::s_IntermediateUserCallback)(BaseRenderer&, Mesh&, int) = nullptr;

Mesh::Mesh(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // A new mesh has one empty sub-mesh, since validation rejects an empty list.
    m_SubMeshes.resize(1);
}

// Users are told while the geometry and buffer still exist. Device resources are handed back only
// if there is still a device to take them.
Mesh::~Mesh()
{
    ReleaseSkinHandle();
    NotifyUsers(kOnDidModifyMeshDelete);
    NotifyIntermediateUsers(0);
    if (m_VBO)
    {
        if (GfxDevice* device = GetGfxDevicePtr())
            device->DeleteVBO(m_VBO);
        m_VBO = nullptr;
    }
    m_Users.clear();
    m_IntermediateUsers.clear();
    m_CollisionMesh.Cleanup();
}

void Mesh::ReleaseSkinHandle()
{
    if (!m_HasSkinHandle)
        return;
    if (GfxDevice* device = GetGfxDevicePtr())
        device->ReleaseSkinHandle(m_SkinHandle);
    m_HasSkinHandle = false;
}

void Mesh::NotifyUsers(const MessageIdentifier& message)
{
    MessageData data;
    for (List<ListNode<Object>>::iterator i = m_Users.begin(); i != m_Users.end();)
    {
        // A user may unlink itself while it hears the message.
        ListNode<Object>& node = *i++;
        if (node.GetData())
            SendMessageToObject(*node.GetData(), message, data);
    }
}

void Mesh::NotifyIntermediateUsers(int mode)
{
    for (List<ListNode<BaseRenderer>>::iterator i = m_IntermediateUsers.begin(); i != m_IntermediateUsers.end();)
    {
        // The iterator moves on first, because a node taken off the list no longer leads to its
        // neighbour. The node's data is still read after unlinking.
        ListNode<BaseRenderer>& node = *i++;
        if (mode == 0)
            node.RemoveFromList();
        if (s_IntermediateUserCallback && node.GetData())
            s_IntermediateUserCallback(*node.GetData(), *this, mode);
    }
}

// Null for an unknown sub-mesh or an empty index buffer. Offsets up to this sub-mesh are packed
// before its start is read, so the pointer is not built from an outdated one.
const uint16_t* Mesh::GetSubMeshIndices(uint32_t subMesh) const
{
    if (subMesh >= m_SubMeshes.size() || m_IndexBuffer.empty())
        return nullptr;
    PackSubMeshOffsetsThrough(subMesh);
    return reinterpret_cast<const uint16_t*>(m_IndexBuffer.data() + m_SubMeshes[subMesh].firstByte);
}

// --- Loading ---

void Mesh::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    // The buffer is made once and kept over later awakes. Without a device there is none, and
    // GetSharedVBO answers null.
    if (!m_VBO)
        if (GfxDevice* device = GetGfxDevicePtr())
            m_VBO = device->CreateVBO();
    ClearDerivedData();
    m_CollisionMesh.AwakeFromLoad(awakeMode);
    uint32_t missing = 0;
    // Called for its side effect: the available channels are uploaded now instead of at the first
    // draw.
    GetSharedVBO(GetAvailableChannels(), missing);
}

void Mesh::CookCollisionMeshes()
{
    // From here on, edits to positions or indices mark the collision meshes for rebuild; without
    // this flag the mark is skipped.
    m_MayHaveSkinOrCollision = true;
    m_CollisionMesh.CookFromMesh(*this);
}

void Mesh::SetCollisionRebuildMark()
{
    if (m_MayHaveSkinOrCollision)
        m_CollisionMesh.MarkForRebuild();
}

// Brings loaded data to a consistent state by dropping the parts that do not fit. The vertex count
// is settled first because indices and skin are measured against it. The result speaks for the
// triangles alone: a dropped skin can still give true.
bool Mesh::ValidateLoadedGeometry()
{
    // A count without channels needs no bytes, so only this bounds it.
    if (GetVertexCount() > kMaxIndexableVertices)
    {
        ErrorStringInstanceID(Format("Mesh '%s' has %u vertices; 16-bit indices reach at most %u. The vertices are "
                                     "dropped.",
                                     GetName(), GetVertexCount(), unsigned(kMaxIndexableVertices)),
                              GetInstanceID());
        ResizeVertices(0, 0);
    }
    const uint32_t vertexCount = GetVertexCount();
    PackSubMeshOffsets();
    // An index takes two bytes, so an odd size cannot be a whole number of them.
    bool indicesValid = m_IndexBuffer.size() % 2 == 0 && !m_SubMeshes.empty();
    // Index writes insert and erase a sub-mesh's bytes in place, so each must start where the
    // one before it ends: overlapping or scattered stored sub-meshes would run past the buffer.
    uint64_t packedEnd = 0;
    for (size_t s = 0; indicesValid && s < m_SubMeshes.size(); ++s)
    {
        const SubMesh& subMesh = m_SubMeshes[s];
        // Sub-meshes of 6 and 3 indices must start at bytes 0 and 12 and need 18 bytes in all. The
        // sums are 64-bit, so a huge stored index count cannot wrap into range.
        indicesValid = subMesh.firstByte == packedEnd &&
                       packedEnd + 2ull * subMesh.indexCount <= m_IndexBuffer.size();
        packedEnd += 2ull * subMesh.indexCount;
    }
    if (!indicesValid)
        ErrorStringInstanceID(Format("Mesh '%s' has sub-meshes that do not lie one after another inside its "
                                     "index buffer of %zu bytes; its triangles are dropped.",
                                     GetName(), m_IndexBuffer.size()),
                              GetInstanceID());
    else if (!ValidateIndices(vertexCount))
    {
        ErrorStringInstanceID(Format("Mesh '%s' has indices beyond its %u vertices; its triangles are dropped.",
                                     GetName(), vertexCount),
                              GetInstanceID());
        indicesValid = false;
    }
    if (!indicesValid)
    {
        m_IndexBuffer.clear();
        m_SubMeshes.assign(1, SubMesh());
    }
    // A skin is either absent or has exactly one influence per vertex.
    if (!m_Skin.empty() && m_Skin.size() != vertexCount)
    {
        ErrorStringInstanceID(Format("Mesh '%s' has %zu bone influences for %u vertices; the skin is dropped.",
                                     GetName(), m_Skin.size(), vertexCount),
                              GetInstanceID());
        m_Skin.clear();
    }
    return indicesValid;
}

// The three branches below move the same fields in the same order with the same alignment, and
// differ only in what they put into them. A field added to one must be added to all, or reading
// and writing fall out of step.
template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(6);
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        return;
    else
    {
        // Taken before the level is transferred, so it serves writing; the reading branch looks at
        // the level again once it has been read.
        const bool compressed = m_MeshCompression != 0;
        PackSubMeshOffsets();
        transfer.Transfer(m_SubMeshes, "m_SubMeshes", kHideInEditorMask);
        transfer.Transfer(m_MeshCompression, "m_MeshCompression", kHideInEditorMask);
        transfer.Align();

        if constexpr (TransferFunction::IsReading())
        {
            IndexBuffer indices;
            Skin skin;
            VertexData vertices;
            CompressedMesh compressedMesh;
            const bool readCompressed = m_MeshCompression != 0;
            // For a compressed mesh the plain arrays are read into throwaway locals, which keeps
            // the stream position right while the mesh's own arrays wait for decompression. Bind
            // poses are stored plainly in both forms.
            transfer.Transfer(readCompressed ? indices : m_IndexBuffer, "m_IndexBuffer", kHideInEditorMask);
            transfer.Align();
            transfer.Transfer(readCompressed ? skin : m_Skin, "m_Skin", kHideInEditorMask);
            transfer.Transfer(m_BindPose, "m_BindPose", kHideInEditorMask);
            transfer.Transfer(readCompressed ? vertices : m_VertexData, "m_VertexData", kHideInEditorMask);
            transfer.Align();
            transfer.Transfer(compressedMesh, "m_CompressedMesh", kHideInEditorMask);
            // The result can be ignored: a failed unpack leaves empty geometry, which the
            // validation below handles like any other.
            if (readCompressed)
                compressedMesh.Decompress(*this);
        }
        else if (compressed && !std::is_same_v<TransferFunction, TypeTreeTransfer>)
        {
            IndexBuffer noIndices;
            Skin noSkin;
            VertexData noVertices;
            CompressedMesh compressedMesh;
            compressedMesh.Compress(*this, m_MeshCompression);
            transfer.Transfer(noIndices, "m_IndexBuffer", kHideInEditorMask);
            transfer.Align();
            transfer.Transfer(noSkin, "m_Skin", kHideInEditorMask);
            transfer.Transfer(m_BindPose, "m_BindPose", kHideInEditorMask);
            transfer.Transfer(noVertices, "m_VertexData", kHideInEditorMask);
            transfer.Align();
            transfer.Transfer(compressedMesh, "m_CompressedMesh", kHideInEditorMask);
        }
        else
        {
            CompressedMesh emptyCompressed;
            transfer.Transfer(m_IndexBuffer, "m_IndexBuffer", kHideInEditorMask);
            transfer.Align();
            transfer.Transfer(m_Skin, "m_Skin", kHideInEditorMask);
            transfer.Transfer(m_BindPose, "m_BindPose", kHideInEditorMask);
            transfer.Transfer(m_VertexData, "m_VertexData", kHideInEditorMask);
            transfer.Align();
            transfer.Transfer(emptyCompressed, "m_CompressedMesh", kHideInEditorMask);
        }
        transfer.Transfer(m_LocalAABB, "m_LocalAABB", kHideInEditorMask);
        transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kHideInEditorMask);

        if constexpr (TransferFunction::IsReading())
        {
            m_MayHaveSkinOrCollision |= !m_Skin.empty();
            ValidateLoadedGeometry();
            // Both flags are set, so the next request for the shared buffer uploads even when the
            // channels match those already there.
            m_VertexDataChanged = true;
            m_IndexDataChanged = true;
        }
    }
}

// Gives the owner a private copy. The owner's instance ID is stamped on the copy, so passing that
// copy in again returns it instead of copying once more. Without a shared mesh the owner gets an
// empty one under its own name.
Mesh* Mesh::GetInstantiatedMesh(Mesh* shared, Object& owner)
{
    if (shared && shared->m_Owner == owner.GetInstanceID())
        return shared;
    Mesh* copy = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
    if (shared)
    {
        CopySerialized(*shared, *copy);
        // Renamed after the copy, which would otherwise bring the shared mesh's name back.
        copy->SetName((std::string(shared->GetName()) + " Instance").c_str());
    }
    else
    {
        copy->Reset();
        copy->SetName(owner.GetName());
        copy->AwakeFromLoad(4);
    }
    copy->m_Owner = owner.GetInstanceID();
    return copy;
}

// --- Device buffer ---

void Mesh::SetChannelsDirty(uint32_t channels, bool indicesChanged)
{
    // Flags are added to, not replaced, so an earlier edit still waiting for upload is not
    // forgotten. Collision shapes depend on positions and indices, so a change of colours alone
    // leaves them be.
    m_VertexDataChanged |= channels != 0;
    m_IndexDataChanged |= indicesChanged;
    if ((channels & kVertexChannelMaskVertex) || indicesChanged)
        SetCollisionRebuildMark();
    NotifyUsers(kOnDidModifyMesh);
}

void Mesh::RequestChannels(uint32_t channels)
{
    // Only colours and the second UV set are made up when absent. Asking for colours and normals
    // on a mesh with neither adds default colours and leaves normals to be reported as missing.
    uint32_t add = channels & ~GetAvailableChannels() & (kVertexChannelMaskColor | kVertexChannelMaskTexCoord1);
    if (!add)
        return;
    FormatVertices(GetAvailableChannels() | add);
    InitChannelsToDefault(0, GetVertexCount(), add);
}

void Mesh::BuildVertexStreams(VertexBufferData& record, uint32_t wanted, uint32_t asked, uint32_t& outMissing)
{
    (void)asked;
    // Comes first because adding channels changes the vertex layout. The record holds pointers
    // into the vertex data, so it must be used before the layout changes again.
    RequestChannels(wanted);
    record = VertexBufferData();
    record.extraWords[kShaderChannelColor] = 7;
    record.sourceStride = int(m_VertexData.GetVertexSize());
    for (int i = 0; i < kMaxVertexStreams; ++i)
        record.streams[i] = m_VertexData.GetStream(i);
    record.vertexCount = int(GetVertexCount());
    outMissing = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (!(wanted & (1u << channel)))
            continue;
        if (void* data = m_VertexData.GetChannelDataPtr(channel))
        {
            record.channelData[channel] = data;
            record.channelStrides[channel] = int(m_VertexData.GetChannelStride(channel));
        }
        else
            outMissing |= 1u << channel;
    }
}

IndexBufferData Mesh::GetIndexBufferData() const
{
    IndexBufferData data;
    data.indices = m_IndexBuffer.empty() ? nullptr : m_IndexBuffer.data();
    data.count = int(m_IndexBuffer.size() / 2);
    data.elementSize = 2;
    return data;
}

// Uploads only when something changed, a new channel is asked for or the buffer was lost. The
// channel set only grows: once positions, normals and UVs are up, a request for positions alone
// reuses the buffer, so passes with different needs do not force uploads in turn. Null, with
// outMissing untouched, when there are no indices or no buffer.
VBO* Mesh::GetSharedVBO(uint32_t asked, uint32_t& outMissing)
{
    if (m_IndexBuffer.empty() || !m_VBO)
        return nullptr;
    if (asked == 0)
        asked = kVertexChannelMaskVertex;
    uint32_t wanted = m_UploadedChannels | asked;
    uint32_t missing = 0;
    const bool lost = m_VBO->IsVertexBufferLost();
    if (!m_VertexDataChanged && !m_IndexDataChanged && wanted == m_UploadedChannels && !lost)
        missing = m_MissingChannels;
    else
    {
        VertexBufferData record;
        BuildVertexStreams(record, wanted, asked, missing);
        if (m_VertexDataChanged || wanted != m_UploadedChannels || lost)
            m_VBO->UpdateVertexData(record);
        if (m_IndexDataChanged)
            m_VBO->UpdateIndexData(GetIndexBufferData());
        // Channels the mesh lacks are recorded here too, so asking for them again does not cause
        // another upload.
        m_UploadedChannels = wanted;
        m_VertexDataChanged = false;
        m_IndexDataChanged = false;
        m_MissingChannels = missing;
    }
    // The stored mask covers all channels requested so far; the caller hears only about those it
    // asked for.
    outMissing = missing & asked;
    return m_VBO;
}

// Fills a buffer other than the mesh's own and leaves the dirty flags alone, so the shared buffer
// still gets its pending update.
bool Mesh::UploadToVBO(uint32_t channels, uint32_t& outMissing, VBO& target)
{
    if (m_IndexBuffer.empty())
        return false;
    VertexBufferData record;
    BuildVertexStreams(record, channels, channels, outMissing);
    target.UpdateVertexData(record);
    target.UpdateIndexData(GetIndexBufferData());
    return true;
}

IMPLEMENT_CLASS(Mesh)
IMPLEMENT_OBJECT_SERIALIZE(Mesh)
