/*
 * Feeds the mesh reader byte streams laid out by hand or taken from the writer, and checks what it
 * accepts, repairs or refuses. HandLaidMesh builds a complete record whose vertex fields a test
 * can falsify; the tests pass it through ReadObject and compare the mesh, the captured log and, in
 * one case, the bytes written back. The last test goes through a whole serialized file instead, by
 * way of LoadFromFile. The byte layouts here follow field order and four-byte padding, so a change
 * to the stored form of a mesh has to be repeated in HandLaidMesh.
 */
#include <cstring>

#include "Runtime/Filters/Mesh/tests/MeshTestSupport.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/tests/ByteLayout.h"
#include "Runtime/Serialize/tests/SerializedFileTestUtils.h"
#include "tools/assetwriter/SerializedFileWriter.h"

namespace
{
// Stores the bit pattern, not a converted number: 1.0F goes in as 0x3F800000. The copy through
// memcpy is the defined way to look at a float's bits.
void F32(ByteLayout& b, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    b.U32(bits);
}

// Sixteen zero bytes, then one byte padded to a full word: 20 bytes. The integer form below has
// two words fewer and takes 12.
void EmptyFloatVector(ByteLayout& b)
{
    b.U32(0).U32(0).U32(0).U32(0).U8(0).Zeros(3);
}

void EmptyIntVector(ByteLayout& b)
{
    b.U32(0).U32(0).U8(0).Zeros(3);
}

// A mesh "M" of three vertices (position and colour in one stream), one
// triangle, a skin and one bind pose whose memory holds 0, 1, ... 15.
std::vector<uint8_t> HandLaidMesh(uint32_t storedMask = 5, uint32_t dataSize = 48, uint32_t vertexCount = 3, uint32_t streamMask = 5)
{
    ByteLayout b;
    b.U32(1).U8('M').Zeros(3);                                  // m_Name
    // Count first, then the six words of the sub-mesh; with the six floats of its box they make
    // the 48 bytes that StoredSubMeshesMustFollowOneAnother steps over.
    b.U32(1).U32(0).U32(3).U32(0).U32(1).U32(0).U32(3);         // one sub-mesh
    for (float v : {0.5F, 0.5F, 0.0F, 0.5F, 0.5F, 0.0F})       // its box
        F32(b, v);
    b.U8(0).Zeros(3);                                           // m_MeshCompression
    // Three 16-bit indices take 6 bytes, so two zero bytes bring the stream back to a multiple of
    // four.
    b.U32(6).U16(0).U16(1).U16(2).Zeros(2);                     // m_IndexBuffer
    b.U32(3);                                                   // m_Skin
    for (int i = 0; i < 3; ++i)
    {
        F32(b, 1.0F);
        F32(b, 0.0F);
        F32(b, 0.0F);
        F32(b, 0.0F);
        // Vertex i hangs on bone i, so the test can tell the skin records apart by their first
        // bone index.
        b.U32(i).U32(0).U32(0).U32(0);
    }
    b.U32(1);                                                   // m_BindPose, row by row
    // The stream goes row by row while memory goes column by column. Row 1, column 2 is the
    // seventh float written, holds 4 * 2 + 1 = 9 and must land at index 9 in memory.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            F32(b, float(4 * column + row));
    // The mask stored for the whole block and the mask of the first stream are separate arguments,
    // so a test can make them disagree. Mask 5 is position (1) plus colour (4): 12 + 4 = 16 bytes
    // a vertex, 48 for three.
    b.U32(storedMask).U32(vertexCount);                         // m_VertexData
    b.U32(streamMask).U32(0).U32(16).U32(16);
    for (int i = 0; i < 3; ++i)
        b.U32(0).U32(0).U32(0).U32(16);
    b.U32(dataSize);
    const float positions[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Real vertices are written only when the block has room for all three; a shorter block is
    // filled with zeros below, so that its length still matches dataSize and the fields after it
    // stay in place.
    for (int i = 0; i < 3 && dataSize >= 48; ++i)
    {
        for (float p : positions[i])
            F32(b, p);
        // Red is ten times the vertex number, which gives vertex 2 the 20 the test looks for.
        b.U8(uint8_t(10 * i)).U8(20).U8(30).U8(255);
    }
    if (dataSize < 48)
        b.Zeros(dataSize);
    for (int i = 0; i < 5; ++i)                                 // m_CompressedMesh
        EmptyFloatVector(b);
    for (int i = 0; i < 6; ++i)
        EmptyIntVector(b);
    for (float v : {0.5F, 0.5F, 0.0F, 0.5F, 0.5F, 0.0F})       // m_LocalAABB
        F32(b, v);
    b.U32(4);                                                   // m_MeshUsageFlags
    return b.bytes;
}

class MeshSerialize : public MeshTest
{
protected:
    // Returns null if the file does not open or the object cannot be read. The path must name a
    // mesh, because the cast at the end is unchecked.
    Mesh* LoadFromFile(const std::vector<uint8_t>& fileBytes, LocalIdentifierInFileType pathID)
    {
        auto file = OpenInMemory(fileBytes);
        if (!file)
            return nullptr;
        // Static, so each load in the process gets an instance ID of its own: 70002 first, then
        // 70004 and so on.
        static int next = 70000;
        Object* object = nullptr;
        file->ReadObject(pathID, next += 2, kCreateObjectDefault, true, object);
        if (object)
            object->AwakeFromLoad(0);
        return static_cast<Mesh*>(object);
    }

    // Flattens the vertices to x, y, z triples so that a whole mesh compares with one list of
    // floats.
    static std::vector<float> Positions(const Mesh& mesh)
    {
        std::vector<Vector3f> v(mesh.GetVertexCount());
        mesh.GetVertices(v.data());
        std::vector<float> flat;
        for (const Vector3f& p : v)
            flat.insert(flat.end(), {p.x, p.y, p.z});
        return flat;
    }
};

TEST_F(MeshSerialize, ReadsAndWritesAHandLaidMesh)
{
    Mesh& mesh = NewMesh();
    ReadObject(mesh, HandLaidMesh());
    EXPECT_TRUE(m_Log.Empty()) << m_Log.All();
    EXPECT_STREQ(mesh.GetName(), "M");
    EXPECT_EQ(mesh.GetVertexCount(), 3u);
    EXPECT_EQ(mesh.GetAvailableChannels(), 5u);
    EXPECT_EQ(Positions(mesh), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    ColorRGBA32 colors[3];
    mesh.GetColors32(colors);
    EXPECT_EQ(colors[2].r, 20);
    ASSERT_EQ(mesh.GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh.GetSubMesh(0).triangleCount, 1u);
    EXPECT_EQ(mesh.GetIndexCount(), 3u);
    ASSERT_EQ(mesh.GetSkin().size(), 3u);
    EXPECT_EQ(mesh.GetSkin()[2].boneIndex[0], 2);
    ASSERT_EQ(mesh.GetBindposes().size(), 1u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(mesh.GetBindposes()[0].GetPtr()[i], float(i));
    EXPECT_EQ(mesh.GetMeshUsageFlags(), 4);
    // Writing must give back the input byte for byte, padding and empty compressed vectors
    // included.
    EXPECT_EQ(WriteObject(mesh), HandLaidMesh());
}

TEST_F(MeshSerialize, StoredRecordsAreCheckedBeforeUse)
{
    struct Case
    {
        const char* name;
        uint32_t mask;
        uint32_t dataSize;
        uint32_t expectedChannels;
        uint32_t expectedVertices;
        const char* message;
        uint32_t vertexCount = 3;
        uint32_t streamMask = 5;
    } cases[] = {
        {"mask 0 takes the streams' masks", 0, 48, 5, 3, nullptr},
        {"block shorter than the layout", 5, 40, 0, 0, "too short for 3 vertices"},
        {"a channel that no stream holds", 7, 48, 5, 3, nullptr},
        {"a count that no channel describes", 0, 48, 0, 0, "has 620814528 vertices; 16-bit indices reach at most 65536",
         620814528, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Created afresh in each round, so a message from one case cannot satisfy or spoil the
        // next.
        LogCapture log;
        Mesh& mesh = NewMesh();
        ReadObject(mesh, HandLaidMesh(c.mask, c.dataSize, c.vertexCount, c.streamMask));
        EXPECT_EQ(mesh.GetAvailableChannels(), c.expectedChannels);
        EXPECT_EQ(mesh.GetVertexCount(), c.expectedVertices);
        if (c.message)
        {
            EXPECT_NE(log.All().find(c.message), std::string::npos) << log.All();
            // Indices into vertices that are gone are dropped with them.
            EXPECT_EQ(mesh.GetIndexCount(), 0u);
            EXPECT_NE(log.All().find("indices beyond its 0 vertices"), std::string::npos) << log.All();
        }
        else
            EXPECT_TRUE(log.Empty()) << log.All();
    }
}

TEST_F(MeshSerialize, StoredSubMeshesMustFollowOneAnother)
{
    Mesh& source = NewQuad(0);
    source.SetSubMeshCount(2);
    const int32_t first[] = {0, 1, 2}, second[] = {0, 2, 3};
    ASSERT_TRUE(source.SetTriangles(first, 3, 0, false));
    ASSERT_TRUE(source.SetTriangles(second, 3, 1, false));
    const std::vector<uint8_t> stored = WriteObject(source);
    // The name "Mesh", the sub-mesh count, then 48 bytes of the first sub-mesh.
    const size_t secondStart = 8 + 4 + 48;
    // Three 16-bit indices are 6 bytes. The start fits in the low byte of its word, so the cases
    // below can patch that single byte.
    ASSERT_EQ(stored[secondStart], 6) << "the second sub-mesh starts after the first's three indices";

    struct Case
    {
        const char* name;
        uint8_t secondStart;
        bool kept;
    } cases[] = {
        {"packed, as written", 6, true},
        {"overlapping the first", 4, false},
        {"after a gap", 8, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = stored;
        bytes[secondStart] = c.secondStart;
        LogCapture log;
        Mesh& mesh = NewMesh();
        ReadObject(mesh, bytes);
        std::vector<int32_t> triangles;
        if (c.kept)
        {
            EXPECT_TRUE(log.Empty()) << log.All();
            mesh.GetTrianglesOfSubMesh(triangles, 1);
            EXPECT_EQ(triangles, (std::vector<int32_t>{0, 2, 3}));
            continue;
        }
        EXPECT_NE(log.All().find("do not lie one after another"), std::string::npos) << log.All();
        // One bad start costs the mesh its whole index buffer, not just the second sub-mesh.
        EXPECT_EQ(mesh.GetIndexCount(), 0u);
        // Writes after the refusal work on the emptied index buffer.
        const int32_t both[] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh.SetTriangles(both, 6, 0, false));
        mesh.GetTriangles(triangles);
        EXPECT_EQ(triangles, (std::vector<int32_t>(both, both + 6)));
    }
}

TEST_F(MeshSerialize, LoadsPlainAndCompressedMeshesFromAFile)
{
    Mesh& source = NewQuad(kVertexChannelMaskNormal | kVertexChannelMaskTexCoord0);
    SerializedFileWriter writer;
    // The same mesh goes in under two paths, with the compression level changed between the two
    // calls.
    source.SetMeshCompression(0);
    writer.AddObject(1, source);
    source.SetMeshCompression(2);
    writer.AddObject(2, source);
    std::vector<uint8_t> bytes = writer.Build();

    Mesh* plain = LoadFromFile(bytes, 1);
    Mesh* compressed = LoadFromFile(bytes, 2);
    // Stops the test here on a failed load, before the loop dereferences the pointers.
    ASSERT_TRUE(plain && compressed);
    EXPECT_TRUE(m_Log.Empty()) << m_Log.All();
    for (Mesh* mesh : {plain, compressed})
    {
        EXPECT_EQ(mesh->GetAvailableChannels(), 1u | 2u | 8u);
        EXPECT_EQ(mesh->GetVertexCount(), 4u);
        std::vector<int32_t> triangles;
        mesh->GetTriangles(triangles);
        EXPECT_EQ(triangles, (std::vector<int32_t>{0, 2, 1, 2, 3, 1}));
        // Triangles must match exactly, but positions get a tolerance because packing quantises
        // them.
        std::vector<float> positions = Positions(*mesh);
        std::vector<float> expected = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(positions[i], expected[i], 1e-5);
    }
    EXPECT_EQ(compressed->GetMeshCompression(), 2);
}
}
