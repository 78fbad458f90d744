/*
 * Checks the skinning, matrix, normal and vertex transform routines, mostly by running an
 * optimised kernel and a plain routine on the same input and comparing the results bit for bit.
 * Hand-worked cases fix what the plain routines themselves must give. MakeJob, FillRecords and
 * Interleave build the inputs, and GuardedBuffer makes a step past the end of a buffer fault at
 * once. The random generators have fixed seeds, so a failure repeats. AllowWideSkinKernels sets
 * state that outlives a test, and the final comparison between builds relies on KernelOutputs
 * producing its blocks in one fixed order.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "Runtime/Filters/Mesh/BoneInfluence.h"
#include "Runtime/Filters/Mesh/MeshSkinning.h"
#include "Runtime/Filters/Mesh/SimdKernels.h"
#include "Runtime/Filters/Mesh/TransformVertex.h"

namespace
{
// Bytes that end exactly at an inaccessible page: any read or write past the end faults.
class GuardedBuffer
{
public:
    explicit GuardedBuffer(size_t size) : m_Size(size)
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        // Whole pages for the data plus one to lock. With pages of 4096, a size of 100 maps 8192
        // bytes and the data starts at 3996; a size of 0 maps the locked page alone, so even a
        // single read faults.
        m_Mapped = ((size + page - 1) / page + 1) * page;
        m_Base = static_cast<uint8_t*>(mmap(nullptr, m_Mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(m_Base + m_Mapped - page, page, PROT_NONE);
        // Pushed up against the locked page, so the start is only as aligned as the size allows:
        // sizes that are multiples of four give four-byte alignment and no more.
        m_Data = m_Base + m_Mapped - page - size;
    }
    ~GuardedBuffer() { munmap(m_Base, m_Mapped); }
    uint8_t* data() { return m_Data; }
    size_t size() const { return m_Size; }

private:
    size_t m_Size, m_Mapped;
    uint8_t* m_Base;
    uint8_t* m_Data;
};

// One interleaved vertex: position, optional normal, a run of bytes that skinning copies unchanged
// (colour and UVs), optional tangent. With normals, 8 copied bytes and tangents the stride is 12 +
// 12 + 8 + 16 = 48.
struct Layout
{
    bool normals;
    int copied;
    bool tangents;
    int Stride() const { return 12 + (normals ? 12 : 0) + copied + (tangents ? 16 : 0); }
};

// The job the skinning preparation makes for one interleaved stream.
SkinMeshJob MakeJob(const Layout& layout, int bones, int vertexCount, const void* in, void* out, const void* influences,
                    Matrix4x4f* matrices, int boneCount)
{
    SkinMeshJob job = {};
    job.bonesPerVertex = bones;
    job.influences = influences;
    job.boneCount = boneCount;
    job.inVertices = in;
    job.outVertices = out;
    job.inStride = job.outStride = layout.Stride();
    // The offsets are filled in even for fields the layout lacks; hasNormals and hasTangents say
    // whether they count. For the 48-byte layout the copied bytes start at 24 and the tangent at
    // 32.
    job.normalOffset = 12;
    job.tangentOffset = 12 + (layout.normals ? 12 : 0) + layout.copied;
    job.copyOffset = 12 + (layout.normals ? 12 : 0);
    job.copySize = layout.copied;
    job.hasNormals = layout.normals;
    job.hasTangents = layout.tangents;
    job.vertexCount = vertexCount;
    job.boneMatrices = matrices;
    return job;
}

// One bone is stored as a bare index without a weight. Counts other than 1 and 2 use the four-bone
// record.
size_t RecordSize(int bonesPerVertex)
{
    return bonesPerVertex == 1 ? sizeof(int32_t) : bonesPerVertex == 2 ? sizeof(BoneInfluence2) : sizeof(BoneInfluence);
}

void FillFloats(std::mt19937& random, std::uniform_real_distribution<float>& value, void* data, size_t bytes)
{
    // Whole floats only; up to three bytes left over at the end keep their value.
    for (size_t i = 0; i < bytes / 4; ++i)
        static_cast<float*>(data)[i] = value(random);
}

// Influence records of count vertices over boneCount bones.
void FillRecords(std::mt19937& random, std::uniform_real_distribution<float>& value, int bonesPerVertex, int boneCount,
                 uint8_t* records, int count)
{
    // The weights are independent draws and do not add up to one, which is enough for comparing
    // two routines with each other. Indices stay below boneCount. Braced lists and the comma
    // operator both evaluate left to right, so the draws come in a fixed order.
    for (int v = 0; v < count; ++v)
    {
        uint8_t* r = records + v * RecordSize(bonesPerVertex);
        if (bonesPerVertex == 1)
            *reinterpret_cast<int32_t*>(r) = int32_t(random() % boneCount);
        else if (bonesPerVertex == 2)
            *reinterpret_cast<BoneInfluence2*>(r) = {{value(random), value(random)},
                                                     {int32_t(random() % boneCount), int32_t(random() % boneCount)}};
        else
        {
            BoneInfluence b;
            for (int k = 0; k < 4; ++k)
                b.weight[k] = value(random), b.boneIndex[k] = int32_t(random() % boneCount);
            std::memcpy(r, &b, sizeof(b));
        }
    }
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Scaling(float s)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(s, s, s));
    return m;
}

// One vertex, position (1, 2, 3), normal (0, 1, 0), UV (0.25, 0.75), tangent (1, 0, 0, -1),
// through bones 0 = translate (10, 0, 0), 1 = scale 2, 2 = translate (0, 0, 4), 3 = identity.
TEST(Skinning, OneTwoAndFourBonesAgainstHandWorkedValues)
{
    Matrix4x4f bones[4] = {Translation(10, 0, 0), Scaling(2), Translation(0, 0, 4), Matrix4x4f::identity};
    const float vertex[12] = {1, 2, 3, 0, 1, 0, 0.25F, 0.75F, 1, 0, 0, -1};
    const int32_t one = 0;
    const BoneInfluence2 two = {{0.25F, 0.75F}, {0, 1}};
    const BoneInfluence four = {{0.5F, 0.25F, 0.125F, 0.125F}, {0, 1, 2, 3}};
    struct Case
    {
        int bones;
        const void* influence;
        float expected[12];
    } cases[] = {
        // S = T(10,0,0): position moves, directions do not.
        {1, &one, {11, 2, 3, 0, 1, 0, 0.25F, 0.75F, 1, 0, 0, -1}},
        // S = 0.25 T + 0.75 * 2I: 3x3 = 1.75 I, translation (2.5, 0, 0).
        {2, &two, {4.25F, 3.5F, 5.25F, 0, 1.75F, 0, 0.25F, 0.75F, 1.75F, 0, 0, -1}},
        // S = 0.5 T1 + 0.25 * 2I + 0.125 T2 + 0.125 I: 3x3 = 1.25 I, translation (5, 0, 0.5).
        {4, &four, {6.25F, 2.5F, 4.25F, 0, 1.25F, 0, 0.25F, 0.75F, 1.25F, 0, 0, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bones);
        // The same expectations for both routes, so that the general routine, the reference of the
        // random test below, is itself tied to worked numbers.
        for (bool kernel : {true, false})
        {
            float out[12] = {};
            SkinMeshJob job = MakeJob({true, 8, true}, c.bones, 1, vertex, out, c.influence, bones, 4);
            if (kernel)
                job.Run();
            else
                SkinMeshGeneric(job);
            for (int i = 0; i < 12; ++i)
                EXPECT_FLOAT_EQ(out[i], c.expected[i]) << "float " << i << (kernel ? " kernel" : " general");
        }
    }
}

// Which layouts a kernel takes; the rest fall to the general routine.
TEST(Skinning, KernelDecisionByLayout)
{
    struct Case
    {
        Layout layout;
        int bones;
        bool kernel;
    } cases[] = {
        {{true, 8, false}, 2, true},   // position, normal, one UV set
        {{true, 12, false}, 2, false}, // the same with a colour
        {{true, 16, true}, 4, true},   // both UV sets and tangents
        {{true, 0, true}, 1, false},   // nothing between normal and tangent
        {{false, 8, true}, 1, false},  // tangents without normals
        {{false, 16, false}, 4, true},
        {{true, 4, false}, 1, false},
        {{true, 20, true}, 2, false},
    };
    Matrix4x4f bone = Matrix4x4f::identity;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.layout.Stride() << " bytes, " << c.bones << " bones");
        // The four extra bytes make room for the padded stride tried at the end of the loop.
        std::vector<uint8_t> in(c.layout.Stride() + 4), out(c.layout.Stride() + 4);
        // A four-bone record also serves the two-bone rows: the weights 1 and 0 come first, and
        // the next two, 0.0F, read as bone index 0. It does not serve for one bone, where the bits
        // of 1.0F would be taken as an index, so one-bone rows here must be ones that the kernels
        // refuse.
        BoneInfluence influence = {{1, 0, 0, 0}, {0, 0, 0, 0}};
        SkinMeshJob job = MakeJob(c.layout, c.bones, 1, in.data(), out.data(), &influence, &bone, 1);
        EXPECT_EQ(SkinMeshOptimized(job), c.kernel);
        // A padded stride: the kernels' packed step would not match the records.
        job.inStride = job.outStride = c.layout.Stride() + 4;
        EXPECT_FALSE(SkinMeshOptimized(job));
    }
}

TEST(Skinning, UnsupportedBoneCountAndTangentsWithoutNormalsLeaveTheDestination)
{
    Matrix4x4f bone = Translation(1, 1, 1);
    BoneInfluence influence = {{1, 0, 0, 0}, {0, 0, 0, 0}};
    // The first layout is one the kernels take, the second one they leave to the general routine,
    // so both routes are tried with three bones.
    for (Layout layout : {Layout{true, 8, false}, Layout{true, 12, true}})
    {
        std::vector<uint8_t> in(layout.Stride(), 0), out(layout.Stride(), 0xAB);
        SkinMeshJob job = MakeJob(layout, 3, 1, in.data(), out.data(), &influence, &bone, 1);
        job.Run();
        EXPECT_EQ(out, std::vector<uint8_t>(layout.Stride(), 0xAB));
    }
    // Position and UV (no normal), tangents present: the tangent bytes keep what they held.
    Layout layout{false, 8, true};
    std::vector<float> in = {1, 2, 3, 0.5F, 0.5F, 7, 8, 9, 1};
    std::vector<float> out(9, -1.0F);
    SkinMeshJob job = MakeJob(layout, 1, 1, in.data(), out.data(), &influence, &bone, 1);
    int32_t index = 0;
    // A one-bone job reads plain indices, so the record passed to MakeJob has to be replaced
    // before the run.
    job.influences = &index;
    job.Run();
    // The bone moves the position by (1, 1, 1), the UV is copied, and the four tangent floats
    // still show the filler.
    EXPECT_EQ(out, (std::vector<float>{2, 3, 4, 0.5F, 0.5F, -1, -1, -1, -1}));
}

// Every kernel against the general routine on random data, at counts around the
// unroll and with all three buffers ending at an inaccessible page.
// Where the processor has wider twins of the kernels, both widths are checked.
TEST(Skinning, KernelsMatchTheGeneralRoutineToTheBitAndStayInTheirBuffers)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-2.0F, 2.0F);
    std::vector<Matrix4x4f> bones(6);
    FillFloats(random, value, bones.data(), bones.size() * sizeof(Matrix4x4f));
    // The generator is captured by reference, so the second pass goes on to new random data
    // instead of repeating the first.
    auto checkEveryKernel = [&] {
        for (int bonesPerVertex : {1, 2, 4})
            for (bool normals : {false, true})
                for (bool tangents : {false, true})
                    for (int copied : {8, 16})
                    {
                        // The kernels refuse this combination, and the assertion below demands
                        // that they accept what they are given.
                        if (tangents && !normals)
                            continue;
                        const Layout layout{normals, copied, tangents};
                        for (int count : {0, 1, 2, 3, 5, 8, 33})
                        {
                            SCOPED_TRACE(testing::Message() << bonesPerVertex << " bones, stride " << layout.Stride()
                                                            << ", " << count << " vertices");
                            const size_t bytes = size_t(layout.Stride()) * count;
                            // The destination is guarded as well as the inputs: a kernel that
                            // stores four floats where the last vertex has room for three faults
                            // here instead of spoiling its neighbour.
                            GuardedBuffer in(bytes), out(bytes), records(RecordSize(bonesPerVertex) * count);
                            FillFloats(random, value, in.data(), bytes);
                            FillRecords(random, value, bonesPerVertex, 6, records.data(), count);
                            std::vector<uint8_t> expected(bytes);
                            SkinMeshJob generic = MakeJob(layout, bonesPerVertex, count, in.data(), expected.data(),
                                                          records.data(), bones.data(), 6);
                            // Writes to an ordinary vector, so the reference result does not
                            // depend on the guarded pages.
                            SkinMeshGeneric(generic);
                            SkinMeshJob job = MakeJob(layout, bonesPerVertex, count, in.data(), out.data(),
                                                      records.data(), bones.data(), 6);
                            // Even a job without vertices counts as taken, although there is
                            // nothing to do.
                            ASSERT_TRUE(SkinMeshOptimized(job));
                            // memcmp on an empty vector passes a null pointer
                            EXPECT_TRUE(bytes == 0 || std::memcmp(out.data(), expected.data(), bytes) == 0);
                        }
                    }
    };
    // Wide kernels are switched off first so that the narrow ones get tested on processors that
    // would prefer the wide ones. The switch is global, so the call that turns them on again has
    // to come last; its result tells whether there are any.
    AllowWideSkinKernels(false);
    {
        SCOPED_TRACE("four-lane kernels");
        checkEveryKernel();
    }
    // Also what every later test runs.
    if (AllowWideSkinKernels(true))
    {
        SCOPED_TRACE("wide kernels");
        checkEveryKernel();
    }
}

TEST(MatrixKernels, ProductsAliasingAndArrays)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-3.0F, 3.0F);
    Matrix4x4f a, b, base;
    for (int i = 0; i < 16; ++i)
        a.m_Data[i] = value(random), b.m_Data[i] = value(random), base.m_Data[i] = value(random);
    Matrix4x4f reference;
    MultiplyMatrices4x4(&a, &b, &reference);

    // The product may be written over either factor. A kernel that stored a column before it had
    // read all it needs would fail on intoA or intoB.
    Matrix4x4f separate, intoA = a, intoB = b;
    MultiplyMatrices4x4NEON(&a, &b, &separate);
    MultiplyMatrices4x4NEON(&intoA, &b, &intoA);
    MultiplyMatrices4x4NEON(&a, &intoB, &intoB);
    for (const Matrix4x4f* m : {&separate, &intoA, &intoB})
        EXPECT_EQ(std::memcmp(m->m_Data, reference.m_Data, 64), 0);

    Matrix4x4f as[3] = {a, b, base}, bs[3] = {b, base, a}, out[4];
    // The fourth matrix is a marker that a count of three must leave alone.
    out[3] = Matrix4x4f::identity;
    MultiplyMatrixArray4x4NEON(as, bs, out, 3);
    for (int i = 0; i < 3; ++i)
    {
        Matrix4x4f expected;
        MultiplyMatrices4x4(&as[i], &bs[i], &expected);
        EXPECT_EQ(std::memcmp(out[i].m_Data, expected.m_Data, 64), 0) << i;
    }
    EXPECT_EQ(std::memcmp(out[3].m_Data, Matrix4x4f::identity.m_Data, 64), 0) << "count 3 writes three";

    // The expected value is base * (a * b), grouped that way. Grouping as (base * a) * b is equal
    // in algebra but rounds differently, and the comparison is by bits.
    MultiplyMatrixArrayWithBase4x4NEON(&base, as, bs, out, 2);
    for (int i = 0; i < 2; ++i)
    {
        Matrix4x4f product, expected;
        MultiplyMatrices4x4(&as[i], &bs[i], &product);
        MultiplyMatrices4x4(&base, &product, &expected);
        EXPECT_EQ(std::memcmp(out[i].m_Data, expected.m_Data, 64), 0) << i;
    }
    // A count of zero must not store even one matrix.
    Matrix4x4f untouched = Matrix4x4f::identity;
    MultiplyMatrixArrayWithBase4x4NEON(&base, as, bs, &untouched, 0);
    MultiplyMatrixArray4x4NEON(as, bs, &untouched, 0);
    EXPECT_EQ(std::memcmp(untouched.m_Data, Matrix4x4f::identity.m_Data, 64), 0);
}

TEST(SmoothNormals, UnitFaceNormalsAndDegenerateTriangles)
{
    const Vector3f positions[5] = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {5, 5, 5}, {1, 1, 1}};
    // The first triangle has edges (2, 0, 0) and (0, 3, 0), whose cross product (0, 0, 6) becomes
    // the unit normal (0, 0, 1). The second names vertex 4 twice, so it has no area and adds
    // nothing.
    const uint32_t triangles[6] = {0, 1, 2, 4, 4, 3};
    Vector3f normals[5];
    // The filler shows that old contents are overwritten, not added to.
    for (Vector3f& n : normals)
        n = Vector3f(9, 9, 9);
    CalculateSmoothNormals(positions, sizeof(Vector3f), triangles, 5, 2, normals, sizeof(Vector3f));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(CompareApproximately(normals[i], Vector3f(0, 0, 1))) << i;
    // Vertices 3 and 4 belong only to the triangle without area; they get a zero normal and no
    // NaN. The zero result of InvSqrtSafe for zero, checked below, is the same rule for a single
    // number.
    EXPECT_EQ(normals[3], Vector3f(0, 0, 0));
    EXPECT_EQ(normals[4], Vector3f(0, 0, 0));
    EXPECT_EQ(InvSqrtSafe(0.0F), 0.0F);
    EXPECT_FLOAT_EQ(InvSqrtSafe(4.0F), 0.5F);
}

// --- Vertex transform into packed buffers ---

struct ChannelSet
{
    bool normals, colors, uv0, uv1, tangents;
    // The size of one output vertex, at most 12 + 12 + 4 + 8 + 8 + 16 = 60 bytes. The order and
    // sizes must agree with Interleave, which places the source fields.
    int Packed() const
    {
        return 12 + (normals ? 12 : 0) + (colors ? 4 : 0) + (uv0 ? 8 : 0) + (uv1 ? 8 : 0) + (tangents ? 16 : 0);
    }
};

// Interleaved source in channel order, the position first.
TransformVertexSource Interleave(const ChannelSet& set, const uint8_t* data)
{
    // Channels that are not in the set stay null, which marks them as absent. With normals and UV0
    // only, the normals lie at 12 and UV0 at 24 in a stride of 32. The comma keeps both
    // assignments under their condition.
    TransformVertexSource s = {};
    int offset = 0;
    s.positions = data + offset, offset += 12;
    if (set.normals)
        s.normals = data + offset, offset += 12;
    if (set.colors)
        s.colors = data + offset, offset += 4;
    if (set.uv0)
        s.uv0 = data + offset, offset += 8;
    if (set.uv1)
        s.uv1 = data + offset, offset += 8;
    if (set.tangents)
        s.tangents = data + offset;
    return s;
}

TEST(TransformVertices, KernelsMatchTheGeneralRoutineForEveryChannelSet)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-4.0F, 4.0F);
    Matrix4x4f matrix;
    for (float& f : matrix.m_Data)
        f = value(random);
    // Each of the five low bits switches one channel, so 32 rounds cover all sets; bits = 5 means
    // normals and UV0.
    for (int bits = 0; bits < 32; ++bits)
    {
        const ChannelSet set{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0};
        const int stride = set.Packed();
        for (int count : {0, 1, 4, 9})
        {
            SCOPED_TRACE(testing::Message() << "channels " << bits << ", " << count << " vertices");
            // With positions alone and one vertex each buffer holds just 12 bytes, so loading or
            // storing four floats at once would fault.
            GuardedBuffer in(size_t(stride) * count), out(size_t(set.Packed()) * count);
            // Colours are filled as floats too; any bytes will do, since the two outputs are only
            // compared with each other.
            for (size_t i = 0; i < in.size() / 4; ++i)
                reinterpret_cast<float*>(in.data())[i] = value(random);
            std::vector<uint8_t> expected(out.size());
            const TransformVertexSource source = Interleave(set, in.data());
            TransformVerticesGeneric(source, expected.data(), matrix, count, stride);
            TransformVerticesStrided(source, out.data(), matrix, count, stride);
            // memcmp on an empty vector passes a null pointer
            EXPECT_TRUE(out.size() == 0 || std::memcmp(out.data(), expected.data(), out.size()) == 0);
        }
    }
}

TEST(TransformVertices, PackedOutputAndTranslationOnlyMovesPositions)
{
    // Position, normal, colour and UV0 in a 40-byte stride with 4 spare bytes at the end.
    struct Vertex
    {
        float p[3], n[3];
        uint8_t c[4];
        float uv[2];
        float pad;
    } in[2] = {{{1, 2, 3}, {0, 0, 1}, {1, 2, 3, 4}, {0.5F, 0.25F}, 0}, {{-1, 0, 0}, {1, 0, 0}, {9, 8, 7, 6}, {1, 1}, 0}};
    const Matrix4x4f move = Translation(10, 20, 30);
    TransformVertexSource source = {in[0].p, in[0].n, in[0].c, in[0].uv, nullptr, nullptr};
    // Two packed vertices of 12 + 12 + 4 + 8 = 36 bytes and four marker bytes behind them.
    uint8_t out[2 * 36 + 4];
    std::memset(out, 0xEE, sizeof(out));
    TransformVerticesStrided(source, out, move, 2, sizeof(Vertex));
    float f[9];
    // The second output vertex: (-1, 0, 0) moved by (10, 20, 30) is (9, 20, 30), while the normal
    // ignores the translation. Starting at 36 shows that the spare source bytes were dropped.
    std::memcpy(f, out + 36, 24);
    EXPECT_EQ(std::vector<float>(f, f + 6), (std::vector<float>{9, 20, 30, 1, 0, 0}));
    EXPECT_EQ(std::memcmp(out + 36 + 24, in[1].c, 4), 0);
    // UV0 follows the position, the normal and the four colour bytes, at 28 within the vertex.
    std::memcpy(f, out + 36 + 28, 8);
    EXPECT_EQ(f[0], 1.0F);
    EXPECT_EQ(out[72], 0xEE) << "36-byte output vertices, nothing written beyond";

    // Tangents without normals: no normal field, a turned tangent with its w.
    const float tangentSource[7] = {1, 1, 1, 0, 1, 0, -1};
    TransformVertexSource tangentOnly = {tangentSource, nullptr, nullptr, nullptr, nullptr, tangentSource + 3};
    Matrix4x4f turn = Matrix4x4f::identity;
    // A quarter turn about z, stored by columns: x goes to y and y to -x. The position (1, 1, 1)
    // becomes (-1, 1, 1) and then (4, 6, 6); the tangent (0, 1, 0) becomes (-1, 0, 0) without the
    // translation and keeps w = -1.
    turn.m_Data[0] = 0, turn.m_Data[1] = 1, turn.m_Data[4] = -1, turn.m_Data[5] = 0;
    turn.SetPosition(Vector3f(5, 5, 5));
    float packed[7];
    TransformVerticesStrided(tangentOnly, packed, turn, 1, 28);
    EXPECT_EQ(std::vector<float>(packed, packed + 7), (std::vector<float>{4, 6, 6, -1, 0, 0, -1}));
}

// Every kernel's output on fixed inputs, one block after another: what the
// builds for different vector units must agree on.
std::vector<uint8_t> KernelOutputs()
{
    // One generator feeds all blocks, so a change to the seed, a count or the order of the loops
    // changes what follows it. Files written before such a change no longer compare.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-2.0F, 2.0F);
    std::vector<uint8_t> outputs;
    auto append = [&outputs](const std::vector<uint8_t>& bytes) { outputs.insert(outputs.end(), bytes.begin(), bytes.end()); };
    std::vector<Matrix4x4f> bones(6);
    FillFloats(random, value, bones.data(), bones.size() * sizeof(Matrix4x4f));
    const int count = 7;
    // The six layouts that the kernels take; the check on SkinMeshOptimized below fails if one of
    // them is no longer accepted.
    const Layout layouts[] = {{false, 8, false}, {false, 16, false}, {true, 8, false},
                              {true, 16, false}, {true, 8, true},    {true, 16, true}};
    for (int bonesPerVertex : {1, 2, 4})
        for (const Layout& layout : layouts)
        {
            std::vector<uint8_t> in(size_t(layout.Stride()) * count), out(in.size());
            std::vector<uint8_t> records(RecordSize(bonesPerVertex) * count);
            FillFloats(random, value, in.data(), in.size());
            FillRecords(random, value, bonesPerVertex, 6, records.data(), count);
            SkinMeshJob job = MakeJob(layout, bonesPerVertex, count, in.data(), out.data(), records.data(), bones.data(), 6);
            EXPECT_TRUE(SkinMeshOptimized(job));
            append(out);
        }
    for (int bits = 0; bits < 32; ++bits)
    {
        const ChannelSet set{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0};
        std::vector<uint8_t> in(size_t(set.Packed()) * count), out(in.size());
        FillFloats(random, value, in.data(), in.size());
        TransformVerticesStrided(Interleave(set, in.data()), out.data(), bones[bits % 6], count, set.Packed());
        append(out);
    }
    std::vector<uint8_t> products(2 * sizeof(Matrix4x4f));
    // Takes bones 1 and 2 as left factors, 3 and 4 as right ones, and puts bone 0 in front of both
    // products.
    MultiplyMatrixArrayWithBase4x4NEON(&bones[0], &bones[1], &bones[3], reinterpret_cast<Matrix4x4f*>(products.data()), 2);
    append(products);
    return outputs;
}

// The emulated run writes its outputs to the file ORVEX_KERNEL_OUTPUTS_WRITE
// names; the host run then compares its own with the file ORVEX_KERNEL_OUTPUTS_COMPARE names.
TEST(SimdKernels, OutputsAgreeAcrossVectorUnits)
{
    const char* writePath = std::getenv("ORVEX_KERNEL_OUTPUTS_WRITE");
    const char* comparePath = std::getenv("ORVEX_KERNEL_OUTPUTS_COMPARE");
    // Without either variable there is nothing to write or compare, so an ordinary run skips the
    // test. With both set, the file is written before the other is read.
    if (writePath == nullptr && comparePath == nullptr)
        GTEST_SKIP() << "no other build's outputs to compare with";
    const std::vector<uint8_t> outputs = KernelOutputs();
    if (writePath)
    {
        std::ofstream file(writePath, std::ios::binary);
        file.write(reinterpret_cast<const char*>(outputs.data()), std::streamsize(outputs.size()));
        ASSERT_TRUE(file.good()) << writePath;
    }
    if (comparePath)
    {
        std::ifstream file(comparePath, std::ios::binary);
        ASSERT_TRUE(file.good()) << comparePath;
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        const std::vector<uint8_t> other((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Must be fatal: std::mismatch below takes only the start of the second range and would
        // run past the end of a shorter file.
        ASSERT_EQ(outputs.size(), other.size());
        // The position of the first difference points at the kernel: skinning fills the first 4704
        // bytes, the vertex transforms the next 8064 and the matrix products the last 128.
        const auto mismatch = std::mismatch(outputs.begin(), outputs.end(), other.begin());
        EXPECT_TRUE(mismatch.first == outputs.end()) << "first differing byte " << (mismatch.first - outputs.begin());
    }
}

#ifdef ORVEX_EXPECTED_SIMD_FLAVOUR
// A cross build whose flags lost the vector unit would test the scalar twins instead.
TEST(SimdKernels, BuiltForTheExpectedVectorUnit)
{
    EXPECT_STREQ(ORVEX_EXPECTED_SIMD_FLAVOUR, GetSimdKernelFlavour());
}
#endif
} // namespace
