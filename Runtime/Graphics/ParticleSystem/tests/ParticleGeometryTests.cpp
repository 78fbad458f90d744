// Vertices of the quad writers and the texture-sheet frames, written into plain memory.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Graphics/ParticleSystem/ParticleSystemGeometry.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"

namespace
{
// Compares quad vertices with corners worked out by hand, without a scene or a GPU. A test builds
// a one-particle array at a chosen position, adjusts the render record, calls Write, which runs
// the quad job over that particle, and reads the four vertices in out. The render data points at
// members of the same object, so an instance must stay where it was built. The last tests call the
// sheet-frame and mesh-chunk helpers directly.
struct OneParticle
{
    ParticleArrays particles;
    ColorRGBA32 color{10, 20, 30, 255};
    float size = 2.0F;
    float frame = 0.0F;
    ParticleRenderData data;
    ParticleRenderRecord record;
    std::vector<ParticleVertex> out = std::vector<ParticleVertex>(4);

    OneParticle(const Vector3f& position, const Vector3f& velocity = Vector3f::zero, float rotation = 0.0F)
    {
        particles.Resize(1);
        particles.position[0] = position;
        particles.velocity[0] = velocity;
        particles.animatedVelocity[0] = Vector3f::zero;
        particles.rotation[0] = rotation;
        data.color = &color;
        data.size = &size;
    }
    void Write(int mode)
    {
        record.renderMode = mode;
        // The range 0 to 1 covers one particle, and out has room for just its four vertices; a
        // longer range would write past the end.
        ParticleQuadJob job{&record, &particles, &data, 0, 1, out.data()};
        WriteQuadsForMode(&job);
    }
};

void ExpectCorner(const ParticleVertex& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.position.x, x, 1e-5F) << what;
    EXPECT_NEAR(v.position.y, y, 1e-5F) << what;
    EXPECT_NEAR(v.position.z, z, 1e-5F) << what;
}
} // namespace

TEST(ParticleGeometry, BillboardCornersFaceTheView)
{
    OneParticle one(Vector3f(1, 2, -5));
    one.Write(0);
    // Half the size of 2 is 1, and the order runs top-left, top-right, bottom-right, bottom-left.
    // For the centre (1, 2) the first corner is therefore (0, 3).
    const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (int k = 0; k < 4; ++k)
    {
        ExpectCorner(one.out[k], 1 + corners[k][0], 2 + corners[k][1], -5, "billboard");
        EXPECT_EQ(one.out[k].normal, Vector3f(0, 0, 1));
        EXPECT_EQ(one.out[k].color, one.color);
    }
    EXPECT_EQ(one.out[0].uv, Vector2f(0, 1));
    EXPECT_EQ(one.out[2].uv, Vector2f(1, 0));

    // A quarter turn moves the top-left corner to (1, 1) in the view's rotated frame.
    OneParticle turned(Vector3f::zero, Vector3f::zero, 1.5707964F);
    turned.Write(0);
    ExpectCorner(turned.out[0], 1, 1, 0, "rotated");
}

TEST(ParticleGeometry, SizeLimitOfTheViewWidth)
{
    // Perspective: the limit grows with the depth; a near particle is clamped.
    OneParticle near(Vector3f(0, 0, -1));
    near.record.hasCamera = true;
    near.record.nearWidth = 2.0F;
    near.record.nearClip = 1.0F;
    near.record.maxParticleSize = 0.5F;
    near.Write(0);
    // The allowed size here is 2 * 0.5 = 1, below the particle's 2, so the right edge lies at half
    // of 1.
    EXPECT_NEAR(near.out[1].position.x, 0.5F, 1e-5F) << "limit 2 * 0.5 at depth 1";
    OneParticle far(Vector3f(0, 0, -10));
    far.record = near.record;
    far.Write(0);
    // At depth 10 the limit is 2 * 0.5 * 10 = 10, so size 2 passes unchanged and its half is 1.
    EXPECT_NEAR(far.out[1].position.x, 1.0F, 1e-5F) << "keeps its size";
    OneParticle ortho(Vector3f(0, 0, -10));
    ortho.record = near.record;
    ortho.record.orthographic = true;
    ortho.Write(0);
    // The depth is 10 again, but an orthographic view does not widen with depth: the limit stays 1
    // and the half size 0.5.
    EXPECT_NEAR(ortho.out[1].position.x, 0.5F, 1e-5F);
}

TEST(ParticleGeometry, HorizontalAndVerticalQuads)
{
    OneParticle flat(Vector3f(3, 4, 5));
    flat.Write(2);
    // The quad lies in the plane y = 4 with its corners on the x and z axes through the centre, so
    // the size of 2 is its diagonal, not its side.
    ExpectCorner(flat.out[0], 2, 4, 5, "horizontal");
    ExpectCorner(flat.out[1], 3, 4, 6, "horizontal");
    ExpectCorner(flat.out[2], 4, 4, 5, "horizontal");
    ExpectCorner(flat.out[3], 3, 4, 4, "horizontal");

    OneParticle upright(Vector3f(0, 0, 0));
    upright.Write(3);
    // The view looks down -z: r = (1, 0, 0) from its z column, u = (0, 1, 0).
    ExpectCorner(upright.out[0], 1, 0, 0, "vertical");
    ExpectCorner(upright.out[1], 0, 1, 0, "vertical");
    ExpectCorner(upright.out[3], 0, -1, 0, "vertical");
}

TEST(ParticleGeometry, StretchedQuadsRunFromHeadToTail)
{
    OneParticle resting(Vector3f(1, 1, -3));
    resting.Write(1);
    for (int k = 0; k < 4; ++k)
        ExpectCorner(resting.out[k], 1, 1, -3, "at rest the quad collapses onto the head");

    OneParticle moving(Vector3f(0, 0, -3), Vector3f(2, 0, 0));
    moving.record.lengthScale = 2.0F;
    moving.Write(1);
    // b = 2 * 2 / 2: the tail lies 2 * velocity behind the head; sides of half size 1 across.
    ExpectCorner(moving.out[0], 0, -1, -3, "head + side");
    ExpectCorner(moving.out[1], -4, -1, -3, "tail + side");
    ExpectCorner(moving.out[2], -4, 1, -3, "tail - side");
}

TEST(ParticleGeometry, SheetFramesCountRowsFromTheTop)
{
    // A start of 0.25 in a sheet 0.25 wide and 0.5 high means column 0 of the second row, whose
    // bottom edge is 0 because v grows upwards.
    const SheetRect r = GetSheetFrameRect(4, 4, 0.25F, 0.5F);
    EXPECT_FLOAT_EQ(r.left, 0.0F);
    EXPECT_FLOAT_EQ(r.bottom, 0.0F);
    EXPECT_FLOAT_EQ(r.width, 0.25F);
    EXPECT_FLOAT_EQ(r.height, 0.5F);

    OneParticle one(Vector3f::zero);
    one.record.tilesX = 4;
    one.record.tilesY = 2;
    // Times the 8 tiles this is 4.1: frame 4, with a blend of 0.1 towards frame 5.
    one.frame = 0.5F + 0.1F / 8.0F;
    one.data.frame = &one.frame;
    one.Write(0);
    // Vertex 3 is the bottom-left corner, so its uv is the left and bottom of the frame's
    // rectangle.
    EXPECT_NEAR(one.out[3].uv.x, 0.0F, 1e-6F) << "frame 4: first column of the second row";
    EXPECT_NEAR(one.out[3].uv.y, 0.0F, 1e-6F);
    EXPECT_NEAR(one.out[3].tangent.x, 0.25F, 1e-6F) << "the tangent holds frame 5";
    EXPECT_NEAR(one.out[3].tangent.z, 0.1F, 1e-4F) << "blend";

    OneParticle plain(Vector3f::zero);
    plain.record.tilesX = 4;
    plain.record.tilesY = 2;
    plain.Write(0);
    EXPECT_EQ(plain.out[0].uv, Vector2f(0, 1)) << "without sheet frames: frame 0";
    EXPECT_EQ(plain.out[0].tangent.z, 0.0F);
}

TEST(ParticleGeometry, MeshChunksAlwaysMakeProgressOrDrawNothing)
{
    // Both counts keep a chunk below 32000 indices: 52 * 600 = 31200 and 5332 * 6 = 31992.
    EXPECT_EQ(ParticlesPerMeshChunk(300, 600), 52);
    EXPECT_EQ(ParticlesPerMeshChunk(4, 6), 5332);
    EXPECT_EQ(ParticlesPerMeshChunk(40000, 6), 0) << "a mesh that fits once only draws nothing";
    // A mesh without vertices or indices gives the same 0 as one that is too large, so one value
    // stands for drawing nothing.
    EXPECT_EQ(ParticlesPerMeshChunk(0, 6), 0);
    EXPECT_EQ(ParticlesPerMeshChunk(4, 0), 0);
}
