// What the modules keep of stored values, how many particles emission gives, and where shapes
// put new particles.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemGeometry.h"
#include "Runtime/Graphics/ParticleSystem/tests/ParticleTestSupport.h"

// Checks what modules do with their values outside a running simulation. Stored values go through
// RoundTrip, and the system it returns shows the clamped result. Emission is called with explicit
// time windows and an accumulator that carries its state from call to call. The shape tests add
// particles, let InitNewParticles fill them and test positions and velocities against the shape's
// limits. The remaining tests compare the dampening, space and mesh vertex helpers with numbers
// worked out by hand.
TEST_F(ParticleTest, StoredValuesAreClampedWhenRead)
{
    struct Case
    {
        const char* what;
        std::function<void(ParticleSystem&)> store;
        // Integer fields are cast to float by the readers, so that one signature and one tolerance
        // serve all rows.
        std::function<float(ParticleSystem&)> read;
        float expected;
    };
    // Some limits depend on other fields. With one burst in use, slot 0 is raised to 0 while slot
    // 2 keeps its -3. A sphere needs a radius of at least 0.01, but the default shape, a cone
    // here, may have 0. Row 7 of 4 becomes 3, the last row. An empty speed range is opened by
    // 0.001, downwards in x for colour and upwards in y for rotation. Cycles lose their fraction
    // and are then at least 1, so 2.7 gives 2 and 0.5 gives 1.
    const Case cases[] = {
        {"lengthInSec 0", [](ParticleSystem& s) { s.GetSettings().lengthInSec = 0.0F; },
         [](ParticleSystem& s) { return s.GetSettings().lengthInSec; }, 0.1F},
        {"negative speed", [](ParticleSystem& s) { s.GetSettings().speed = -2.0F; },
         [](ParticleSystem& s) { return s.GetSettings().speed; }, 0.0F},
        {"negative delay", [](ParticleSystem& s) { s.GetSettings().startDelay = -1.0F; },
         [](ParticleSystem& s) { return s.GetSettings().startDelay; }, 0.0F},
        {"lifetime 0", [](ParticleSystem& s) { s.GetInitialModule().startLifetime.scalar = 0.0F; },
         [](ParticleSystem& s) { return s.GetInitialModule().startLifetime.scalar; }, 0.05F},
        {"negative maximum", [](ParticleSystem& s) { s.GetInitialModule().maxNumParticles = -5; },
         [](ParticleSystem& s) { return float(s.GetInitialModule().maxNumParticles); }, 0.0F},
        {"burst time", [](ParticleSystem& s) { s.GetEmissionModule().data.burstsInUse = 1; s.GetEmissionModule().data.burstTime[0] = -3.0F; },
         [](ParticleSystem& s) { return s.GetEmissionModule().data.burstTime[0]; }, 0.0F},
        {"unused burst time", [](ParticleSystem& s) { s.GetEmissionModule().data.burstsInUse = 1; s.GetEmissionModule().data.burstTime[2] = -3.0F; },
         [](ParticleSystem& s) { return s.GetEmissionModule().data.burstTime[2]; }, -3.0F},
        {"shape type 9", [](ParticleSystem& s) { s.GetShapeModule().type = 9; },
         [](ParticleSystem& s) { return float(s.GetShapeModule().type); }, 6.0F},
        {"placement 3", [](ParticleSystem& s) { s.GetShapeModule().type = 6; s.GetShapeModule().placementMode = 3; },
         [](ParticleSystem& s) { return float(s.GetShapeModule().placementMode); }, 2.0F},
        {"sphere radius 0", [](ParticleSystem& s) { s.GetShapeModule().type = 0; s.GetShapeModule().radius = 0.0F; },
         [](ParticleSystem& s) { return s.GetShapeModule().radius; }, 0.01F},
        {"cone radius 0", [](ParticleSystem& s) { s.GetShapeModule().radius = 0.0F; },
         [](ParticleSystem& s) { return s.GetShapeModule().radius; }, 0.0F},
        {"cone angle 120", [](ParticleSystem& s) { s.GetShapeModule().angle = 120.0F; },
         [](ParticleSystem& s) { return s.GetShapeModule().angle; }, 90.0F},
        {"dampen 1.5", [](ParticleSystem& s) { s.GetClampVelocityModule().dampen = 1.5F; },
         [](ParticleSystem& s) { return s.GetClampVelocityModule().dampen; }, 1.0F},
        {"colour range (5, 5)", [](ParticleSystem& s) { s.GetColorBySpeedModule().range = Vector2f(5, 5); },
         [](ParticleSystem& s) { return s.GetColorBySpeedModule().range.x; }, 4.999F},
        {"rotation range (5, 5)", [](ParticleSystem& s) { s.GetRotationBySpeedModule().range = Vector2f(5, 5); },
         [](ParticleSystem& s) { return s.GetRotationBySpeedModule().range.y; }, 5.001F},
        {"cycles 2.7", [](ParticleSystem& s) { s.GetUVModule().cycles = 2.7F; },
         [](ParticleSystem& s) { return s.GetUVModule().cycles; }, 2.0F},
        {"cycles 0.5", [](ParticleSystem& s) { s.GetUVModule().cycles = 0.5F; },
         [](ParticleSystem& s) { return s.GetUVModule().cycles; }, 1.0F},
        {"row 7 of 4", [](ParticleSystem& s) { s.GetUVModule().tilesY = 4; s.GetUVModule().rowIndex = 7; },
         [](ParticleSystem& s) { return float(s.GetUVModule().rowIndex); }, 3.0F},
        {"collision bounce 3", [](ParticleSystem& s) { s.GetCollisionModule().bounce = 3.0F; },
         [](ParticleSystem& s) { return s.GetCollisionModule().bounce; }, 2.0F},
        {"energy loss -1", [](ParticleSystem& s) { s.GetCollisionModule().energyLossOnCollision = -1.0F; },
         [](ParticleSystem& s) { return s.GetCollisionModule().energyLossOnCollision; }, 0.0F},
    };
    for (const Case& c : cases)
    {
        // A new system per row keeps a value stored by one row from influencing the limits of the
        // next.
        ParticleSystem& system = NewSystem();
        c.store(system);
        EXPECT_NEAR(c.read(RoundTrip(system)), c.expected, 1e-5F) << c.what;
    }
}

TEST_F(ParticleTest, InitialModuleIsAlwaysStoredEnabledAndProceduralFlagFollowsTheModules)
{
    ParticleSystem& system = NewSystem();
    // The flag is cleared on the source system, so a true value in the copy can come only from
    // storing or reading it.
    system.GetInitialModule().enabled = false;
    ParticleSystem& copy = RoundTrip(system);
    EXPECT_TRUE(copy.GetInitialModule().enabled);
    EXPECT_TRUE(copy.GetState().supportsProcedural);

    system.GetEmissionModule().data.type = ParticleEmissionData::kByDistance;
    EXPECT_FALSE(RoundTrip(system).GetState().supportsProcedural);
    // The type goes back to emission by time first, so that the collision module alone accounts
    // for the next false.
    system.GetEmissionModule().data.type = ParticleEmissionData::kByTime;
    system.GetCollisionModule().enabled = true;
    EXPECT_FALSE(RoundTrip(system).GetState().supportsProcedural);
}

TEST(ParticleEmission, RateAndBurstsOverWindows)
{
    ParticleEmissionData data;
    data.rate.scalar = 10.0F;
    data.rate.BuildCurves();
    // One accumulator has to serve all the windows. At 10 per second a window of 0.05 s is worth
    // half a particle, and that half would be lost if each call began with a fresh one.
    ParticleEmissionAccumulator accumulator;
    std::vector<int> counts;
    float t = 0.0F;
    for (int step = 0; step < 6; ++step, t += 0.05F)
        counts.push_back(data.Emit(accumulator, Vector3f::zero, t, t + 0.05F, 0.05F, 5.0F).total);
    int sum = 0;
    for (int c : counts)
    {
        // The sum alone would also accept three particles in a single window; this bound demands
        // that they are spread out.
        EXPECT_LE(c, 1);
        sum += c;
    }
    EXPECT_EQ(sum, 3) << "one particle every second step";
    // The interval counts windows per particle: 1 / (10 * 0.05) = 2.
    EXPECT_FLOAT_EQ(accumulator.interval, 2.0F);

    // Rate 0: interval 1 and no particles, but bursts fire; a wrapped window catches a burst at 0.
    ParticleEmissionData bursts;
    bursts.rate.scalar = 0.0F;
    bursts.rate.BuildCurves();
    bursts.burstsInUse = 2;
    bursts.burstTime[0] = 0.0F;
    bursts.burstCount[0] = 7;
    bursts.burstTime[1] = 1.0F;
    bursts.burstCount[1] = 3;
    ParticleEmissionAccumulator fresh;
    EXPECT_EQ(bursts.Emit(fresh, Vector3f::zero, 0.0F, 0.1F, 0.1F, 2.0F).total, 7);
    EXPECT_FLOAT_EQ(fresh.interval, 1.0F);
    EXPECT_EQ(bursts.Emit(fresh, Vector3f::zero, 0.9F, 1.1F, 0.2F, 2.0F).total, 3);
    // An end before the start means that the loop restarted: the window covers 1.95 to 2 and then
    // 0 to 0.05. The burst at 0 lies in the second part, the one at 1 in neither.
    EXPECT_EQ(bursts.Emit(fresh, Vector3f::zero, 1.95F, 0.05F, 0.1F, 2.0F).total, 7) << "wrapped";
    // With the second burst moved to the duration of 2, the same window catches both: 7 + 3 = 10.
    bursts.burstTime[1] = 2.0F;
    EXPECT_EQ(bursts.Emit(fresh, Vector3f::zero, 1.95F, 0.05F, 0.1F, 2.0F).total, 10) << "a burst at the duration fires on the wrap";

    // By distance: a resting emitter emits nothing, a moving one its rate per unit travelled.
    ParticleEmissionData distance;
    distance.type = ParticleEmissionData::kByDistance;
    distance.rate.scalar = 4.0F;
    distance.rate.BuildCurves();
    distance.burstsInUse = 1;
    ParticleEmissionAccumulator moving;
    EXPECT_EQ(distance.Emit(moving, Vector3f::zero, 0.0F, 0.5F, 0.5F, 5.0F).total, 0);
    // The velocity of 2 over 0.5 s covers 1 unit, which at 4 per unit gives 4. The burst slot in
    // use adds nothing, neither here nor at rest.
    EXPECT_EQ(distance.Emit(moving, Vector3f(0, 0, 2), 0.5F, 1.0F, 0.5F, 5.0F).total, 4) << "no bursts by distance";
}

TEST_F(ParticleTest, SeedsOfUnseededSystemsCountUp)
{
    ParticleSystem& a = NewSystem();
    // A seed of 0 asks for an automatic one, which AwakeFromLoad assigns. The difference of 1
    // below holds only while nothing else takes an automatic seed between the two calls.
    a.GetSettings().randomSeed = 0;
    a.AwakeFromLoad(0);
    ParticleSystem& b = NewSystem();
    b.GetSettings().randomSeed = 0;
    b.AwakeFromLoad(0);
    // A fresh generator's first word is its seed.
    EXPECT_EQ(b.GetInitialModule().random.x, a.GetInitialModule().random.x + 1);
    EXPECT_EQ(b.GetShapeModule().random.x, a.GetShapeModule().random.x + 1);
}

namespace
{
struct ShapeCase
{
    const char* name;
    int type;
    // The test passes the start velocity as the direction, so its length is the start speed of 3.
    // A predicate may test signs and zeros directly but has to divide by the length before it
    // takes an angle.
    std::function<bool(const Vector3f& position, const Vector3f& direction)> holds;
};
} // namespace

TEST_F(ParticleTest, ShapesPlaceParticlesWithinTheirBounds)
{
    const float kEps = 1e-4F;
    const ShapeCase cases[] = {
        {"sphere", ShapeModule::kSphere,
         [=](const Vector3f& p, const Vector3f&) { return Magnitude(p) <= 2.0F + kEps; }},
        {"sphere shell", ShapeModule::kSphereShell,
         [=](const Vector3f& p, const Vector3f&) { return std::fabs(Magnitude(p) - 2.0F) < kEps; }},
        {"hemisphere", ShapeModule::kHemiSphere,
         [=](const Vector3f& p, const Vector3f& d) { return Magnitude(p) <= 2.0F + kEps && p.z >= 0.0F && d.z >= 0.0F; }},
        {"hemisphere shell", ShapeModule::kHemiSphereShell,
         [=](const Vector3f& p, const Vector3f&) { return std::fabs(Magnitude(p) - 2.0F) < kEps && p.z >= 0.0F; }},
        {"cone", ShapeModule::kCone,
         [=](const Vector3f& p, const Vector3f& d) {
             // Rounding can push the quotient slightly above 1, where acos gives NaN and the
             // comparison would fail for a particle right on the axis.
             const float angle = std::acos(std::fmin(d.z / Magnitude(d), 1.0F));
             // 0.5236 is 30 degrees in radians, the cone angle set below. Positions lie exactly in
             // the base plane, so z is compared without a tolerance.
             return p.z == 0.0F && std::hypot(p.x, p.y) <= 2.0F + kEps && angle <= 0.5236F + kEps;
         }},
        {"box", ShapeModule::kBox,
         [=](const Vector3f& p, const Vector3f& d) {
             // The limits are half of the box sides 2, 3 and 4. Without random directions a box
             // emits straight along +z.
             return std::fabs(p.x) <= 1.0F && std::fabs(p.y) <= 1.5F && std::fabs(p.z) <= 2.0F && d.x == 0.0F &&
                    d.y == 0.0F && d.z > 0.0F;
         }},
    };
    for (const ShapeCase& c : cases)
    {
        ParticleSystem& system = NewSystem(c.name);
        ShapeModule& shape = system.GetShapeModule();
        shape.enabled = true;
        shape.type = c.type;
        shape.radius = 2.0F;
        shape.angle = 30.0F;
        shape.boxX = 2.0F;
        shape.boxY = 3.0F;
        shape.boxZ = 4.0F;
        system.GetInitialModule().startSpeed.scalar = 3.0F;
        // AddParticles makes room and returns the index of the first new particle;
        // InitNewParticles then gives the particles from that index on their start values.
        const size_t first = system.AddParticles(400);
        ParticleArrays& p = system.GetParticles();
        // The identity matrix and zero emitter velocity keep the particles around the origin,
        // which the predicates assume.
        system.InitNewParticles(first, 0.0F, 0.0F, 0, Matrix4x4f::identity, Vector3f::zero, ParticleEmissionAccumulator());
        ASSERT_EQ(p.GetParticleCount(), 400u);
        // The bounds start inside out, so the first particle sets both of them.
        Vector3f lo(1e9F, 1e9F, 1e9F), hi = -lo;
        for (size_t i = 0; i < p.GetParticleCount(); ++i)
        {
            EXPECT_TRUE(c.holds(p.position[i], p.velocity[i])) << c.name << " particle " << i;
            EXPECT_NEAR(Magnitude(p.velocity[i]), 3.0F, 1e-4F) << c.name << ": the start speed is kept";
            lo = min(lo, p.position[i]);
            hi = max(hi, p.position[i]);
        }
        // The particles spread over the shape rather than sitting in one spot.
        EXPECT_GT(hi.x - lo.x, 1.0F) << c.name;
        // The z extent is left out because all cone particles start at z = 0.
        EXPECT_GT(hi.y - lo.y, 1.0F) << c.name;
    }
}

TEST_F(ParticleTest, RandomDirectionAndRotationAxesFollowTheShape)
{
    ParticleSystem& system = NewSystem();
    ShapeModule& shape = system.GetShapeModule();
    shape.enabled = true;
    shape.type = ShapeModule::kBox;
    shape.randomDirection = true;
    // The axes are requested before the particles are initialised, since the loop below expects a
    // unit axis for each of them.
    system.EnsureRotationAxes();
    const size_t first = system.AddParticles(300);
    system.InitNewParticles(first, 0.0F, 0.0F, 0, Matrix4x4f::identity, Vector3f::zero, ParticleEmissionAccumulator());
    const ParticleArrays& p = system.GetParticles();
    int negativeZ = 0;
    for (size_t i = 0; i < p.GetParticleCount(); ++i)
    {
        EXPECT_NEAR(Magnitude(p.velocity[i]), 1.0F, 1e-4F) << "default start speed";
        EXPECT_NEAR(Magnitude(p.rotationAxis[i]), 1.0F, 1e-4F);
        negativeZ += p.velocity[i].z < 0.0F;
    }
    // About 150 of 300 are expected, so 100 leaves ample room for chance. A box without random
    // directions would give 0, as its particles all move along +z.
    EXPECT_GT(negativeZ, 100) << "random directions cover both half spaces";
}

TEST(ParticleModuleMath, LimitsAndSpaces)
{
    struct Case
    {
        float value, limit, dampen, expected;
    };
    // Dampen is the share of the excess that is removed, with the sign kept: 8 is 3 above the
    // limit 5, so 0.5 gives 8 - 1.5 = 6.5. Values within the limit pass unchanged whatever the
    // dampen.
    const Case cases[] = {
        {8.0F, 5.0F, 1.0F, 5.0F}, {-8.0F, 5.0F, 1.0F, -5.0F}, {8.0F, 5.0F, 0.0F, 8.0F},
        {8.0F, 5.0F, 0.5F, 6.5F}, {3.0F, 5.0F, 1.0F, 3.0F},   {-3.0F, 5.0F, 0.7F, -3.0F},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ClampWithDampen(c.value, c.limit, c.dampen), c.expected) << c.value << " " << c.dampen;

    Matrix4x4f emitter;
    emitter.SetTR(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707964F));
    Matrix4x4f space;
    // Values and system already share a space, so no matrix is needed; the false result tells the
    // caller not to apply one.
    EXPECT_FALSE(GetModuleSpaceMatrix(true, true, emitter, space));
    EXPECT_TRUE(GetModuleSpaceMatrix(true, false, emitter, space));
    // A quarter turn about y takes +x to -z. The translation (1, 2, 3) must not show up, because
    // velocities and forces are directions.
    const Vector3f turned = space.MultiplyVector3(Vector3f(1, 0, 0));
    EXPECT_NEAR(turned.z, -1.0F, 1e-5F) << "local values on a world-space system turn with the emitter";
    EXPECT_TRUE(GetModuleSpaceMatrix(false, true, emitter, space));
    // The opposite case uses the inverse rotation, which brings -z back to +x.
    const Vector3f back = space.MultiplyVector3(Vector3f(0, 0, -1));
    EXPECT_NEAR(back.x, 1.0F, 1e-5F);
}

TEST_F(ParticleTest, MeshCopiesAreTransformedAndTinted)
{
    Mesh* mesh = NewTestObject<Mesh>();
    mesh->AwakeFromLoad(4);
    const Vector3f positions[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const Vector3f normals[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const ColorRGBA32 colors[3] = {{255, 255, 255, 255}, {128, 0, 255, 255}, {0, 0, 0, 0}};
    mesh->SetVertices(positions, 3);
    mesh->SetNormals(normals, 3);
    mesh->SetColors32(colors, 3);
    ParticleMeshChannels channels;
    channels.mesh = mesh;
    // The channels are filled in by hand, so the count has to agree with the three vertices given
    // to the mesh and with the size of out.
    channels.vertexCount = 3;
    channels.hasNormals = channels.hasColors = true;

    // Size 2, a quarter turn about z, at (5, 0, 0).
    const Quaternionf q = AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.5707964F);
    Matrix4x4f m, n;
    // Positions use the matrix with the scale, normals the one without. Vertex (1, 0, 0) becomes
    // (2, 0, 0), turns to (0, 2, 0) and ends at (5, 2, 0); vertex (0, 1, 0) ends at (3, 0, 0).
    m.SetTRS(Vector3f(5, 0, 0), q, Vector3f(2, 2, 2));
    n.SetTRS(Vector3f(5, 0, 0), q, Vector3f::one);
    ParticleVertex out[3];
    WriteMeshVertices(channels, ColorRGBA32(200, 100, 50, 255), m, n, out);
    EXPECT_NEAR(out[0].position.x, 5.0F, 1e-5F);
    EXPECT_NEAR(out[0].position.y, 2.0F, 1e-5F);
    EXPECT_NEAR(out[1].position.x, 3.0F, 1e-5F);
    EXPECT_NEAR(out[0].normal.y, 1.0F, 1e-5F) << "normals turn but do not scale";
    EXPECT_EQ(out[0].color, ColorRGBA32(200, 100, 50, 255));
    // Mesh and particle colours are multiplied per channel as fractions of 255: 128 * 200 / 255 is
    // about 100, and the mesh's green of 0 removes the tint's 100.
    EXPECT_EQ(out[1].color, ColorRGBA32(100, 0, 50, 255));
    EXPECT_EQ(out[2].tangent.w, 0.0F) << "no tangents: zero";
    DestroyOneObject(mesh);
}
