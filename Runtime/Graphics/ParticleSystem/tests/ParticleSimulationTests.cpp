// Particles over steps of the list update: timing, module effects, collisions, sub-emitters, and
// the job-based update against the same update on one thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include <sys/resource.h>
#include <unistd.h>

#include "Runtime/Graphics/ParticleSystem/ParticleSystemJobs.h"
#include "Runtime/Graphics/ParticleSystem/tests/ParticleTestSupport.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Threads/JobScheduler.h"

// Runs particle systems through whole frames and compares the outcome with values worked out by
// hand. Play puts a system on the update list, AddRestingParticles gives it particles in a known
// state, and Frame advances the listed systems by a time. Tests therefore set up modules first,
// play, and then overwrite particle fields before the frame they examine. Frames of 0.03 s are
// common because they fit a single simulation step. Later tests add a memory limit, sorting,
// worker threads and the player loop.
TEST(ParticleSteps, StepLengthSplitsLongFrames)
{
    // 0.07 s does not fit two steps of 0.03 s, so it is split into three equal ones instead of two
    // full steps and a remainder.
    EXPECT_FLOAT_EQ(ParticleSystem::GetStepLength(0.07F, false), 0.07F / 3.0F);
    EXPECT_FLOAT_EQ(ParticleSystem::GetStepLength(0.03F, false), 0.03F);
    EXPECT_FLOAT_EQ(ParticleSystem::GetStepLength(0.01F, false), 0.01F);
}

TEST_F(ParticleTest, PlayRestartsTheTimelineAndRespectsSubEmitterUse)
{
    ParticleSystem& system = NewSystem();
    system.GetSettings().startDelay = 0.5F;
    system.Play();
    ParticleSystemRunState& state = system.GetState();
    EXPECT_TRUE(state.playing);
    EXPECT_FLOAT_EQ(state.delayRemaining, 0.5F);
    Frame(0.3F);
    EXPECT_FLOAT_EQ(state.time, 0.0F) << "the delay absorbs the first 0.3 s";
    Frame(0.3F);
    // The step comes from the whole frame of 0.3 s, not from the 0.1 s left after the delay. With
    // steps of 0.03 s, three of them reach 0.09 and 0.01 s is carried over. The value is asked for
    // rather than written down because rounding can make the split one step finer.
    const float h = ParticleSystem::GetStepLength(0.3F, false);
    EXPECT_NEAR(state.time, 3.0F * h, 1e-5F) << "0.1 s after the delay, in whole steps of at most 0.03 s";
    EXPECT_NEAR(state.accumulatedTime, 0.1F - 3.0F * h, 1e-5F) << "the rest waits for the next frame";

    // stopped is still set (never simulated): a second Play restarts at 0 and reapplies the delay.
    system.Play();
    EXPECT_FLOAT_EQ(state.time, 0.0F);
    EXPECT_FLOAT_EQ(state.delayRemaining, 0.5F);

    ParticleSystem& sub = NewSystem("Sub");
    // A sub-emitter is run by its parent, so a direct Play must leave it idle.
    sub.GetState().isSubEmitter = true;
    sub.Play();
    EXPECT_FALSE(sub.GetState().playing);
}

TEST_F(ParticleTest, PrewarmStartsWithTheLongestLifetimeOfParticles)
{
    ParticleSystem& system = NewSystem();
    system.GetSettings().prewarm = true;
    system.GetSettings().startDelay = 1.0F;
    system.GetInitialModule().startLifetime.scalar = 1.0F;
    system.GetEmissionModule().data.rate.scalar = 50.0F;
    system.GetEmissionModule().data.rate.BuildCurves();
    // Play itself simulates the prewarm: the count is checked below without a single Frame.
    system.Play();
    ParticleSystemRunState& state = system.GetState();
    EXPECT_FALSE(state.stopped) << "prewarmed: paused timeline";
    EXPECT_FLOAT_EQ(state.delayRemaining, 0.0F) << "no start delay with prewarm";
    // With a lifetime of 1 s, particles older than that are gone again, which leaves 1 * 50. The
    // tolerance of 3 allows for births and deaths at the two ends.
    EXPECT_NEAR(double(system.GetParticleCount()), 50.0, 3.0) << "a second of emission at 50 per second";

    // Without looping there is no prewarm.
    ParticleSystem& once = NewSystem("Once");
    once.GetSettings().prewarm = true;
    // Looping is the one setting that separates this case from a prewarmed system, so the count
    // right after Play has to stay 0.
    once.GetSettings().looping = false;
    once.GetEmissionModule().data.rate.scalar = 50.0F;
    once.GetEmissionModule().data.rate.BuildCurves();
    once.Play();
    EXPECT_EQ(once.GetParticleCount(), 0u);
}

TEST_F(ParticleTest, HugeLifetimesAndCyclicSubEmittersStillPrewarm)
{
    ParticleSystem& a = NewSystem("A");
    ParticleSystem& b = NewSystem("B");
    a.GetSettings().prewarm = true;
    a.GetInitialModule().startLifetime.scalar = 2.0F;
    b.GetInitialModule().startLifetime.scalar = 3.0F;
    a.GetSubModule().enabled = true;
    a.GetSubModule().subEmitters[kSubEmitterDeath] = &b;
    b.GetSubModule().subEmitters[kSubEmitterBirth] = &a;
    b.GetSubModule().subEmitters[kSubEmitterDeath] = &b;
    // The sum is 2 for A plus 3 for B. Following the links without a stop would go round A and B
    // for ever.
    EXPECT_FLOAT_EQ(a.GetLongestSubEmitterLifetime(), 5.0F) << "A to B, then the cycle back is cut";
    // Stepping through 1e30 seconds would not end, so the prewarm time has to be bounded; the test
    // passes only if Play returns.
    a.GetInitialModule().startLifetime.scalar = 1.0e30F;
    a.Play();
    EXPECT_FALSE(a.GetState().stopped);
}

TEST_F(ParticleTest, NonLoopingSystemFinishesAndLeavesTheList)
{
    ParticleSystem& system = NewSystem();
    system.GetSettings().looping = false;
    system.GetSettings().lengthInSec = 2.0F;
    system.GetInitialModule().startLifetime.scalar = 1.0F;
    system.GetEmissionModule().data.rate.scalar = 10.0F;
    system.GetEmissionModule().data.rate.BuildCurves();
    system.Play();
    // 70 frames make 2.1 s, just past the length of 2 s. Particles born shortly before the end
    // still have most of their 1 s to live.
    for (int i = 0; i < 70; ++i)
        Frame(0.03F);
    ParticleSystemRunState& state = system.GetState();
    EXPECT_TRUE(state.stopEmitting);
    EXPECT_TRUE(state.stopped);
    EXPECT_TRUE(state.playing) << "still finishing its particles";
    EXPECT_GT(system.GetParticleCount(), 0u);
    // After 110 frames, or 3.3 s, even a particle born at 2 s has expired, and the system can
    // leave the list.
    for (int i = 0; i < 40; ++i)
        Frame(0.03F);
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_FALSE(state.playing);
    EXPECT_TRUE(ParticleSystem::GetUpdateList().empty());
}

TEST_F(ParticleTest, ZeroSpeedAndTinyDeltasLeaveEverythingAlone)
{
    ParticleSystem& system = NewSystem();
    system.Play();
    AddRestingParticles(system, 3);
    system.GetParticles().velocity[0] = Vector3f(1, 0, 0);
    system.GetSettings().speed = 0.0F;
    Frame(0.03F);
    // The comparison is exact on purpose, since even a tiny movement counts as a failure.
    EXPECT_EQ(system.GetParticles().position[0], Vector3f::zero);
    EXPECT_EQ(system.GetState().boundsMax, Vector3f::zero) << "no bounds either";
    system.GetSettings().speed = 1.0F;
    // At a speed of 1 unit per second a simulated step would move the particle by 0.00005, which
    // the exact comparison would notice.
    Frame(0.00005F);
    EXPECT_EQ(system.GetParticles().position[0], Vector3f::zero);
}

TEST_F(ParticleTest, ModulesMoveParticlesAsWorkedOut)
{
    struct Case
    {
        const char* what;
        std::function<void(ParticleSystem&)> setup;
        Vector3f velocity;
        float seconds;
        Vector3f position;
    };
    // The positions are speed times seconds. The velocity module gives 1 * 0.9, a growing velocity
    // would give far more. The limit cuts 4 to 1, hence 0.3. Per axis, -8 becomes -5 and gives
    // -1.5, while 3 is within the limit and gives 0.9. The limit rows leave dampen at its default
    // and depend on that being full.
    const Case cases[] = {
        {"velocity module adds 1 along x per second without accumulating",
         [](ParticleSystem& s) { s.GetVelocityModule().enabled = true; s.GetVelocityModule().x.scalar = 1.0F;
                                 s.GetVelocityModule().y.scalar = 0.0F; s.GetVelocityModule().z.scalar = 0.0F; },
         Vector3f::zero, 0.9F, Vector3f(0.9F, 0, 0)},
        {"force accumulates into the velocity",
         [](ParticleSystem& s) { s.GetForceModule().enabled = true; s.GetForceModule().x.scalar = 0.0F;
                                 s.GetForceModule().y.scalar = 2.0F; s.GetForceModule().z.scalar = 0.0F; },
         Vector3f::zero, 0.3F, Vector3f(0, 0.33F * 0.3F * 0.3F / 0.33F * 1.1F, 0)},
        {"a limit of 1 with full dampen",
         [](ParticleSystem& s) { s.GetClampVelocityModule().enabled = true; s.GetClampVelocityModule().magnitude.scalar = 1.0F;
                                 s.GetClampVelocityModule().magnitude.BuildCurves(); },
         Vector3f(0, 0, 4), 0.3F, Vector3f(0, 0, 0.3F)},
        {"a per-axis limit keeps the signs",
         [](ParticleSystem& s) { ClampVelocityModule& c = s.GetClampVelocityModule(); c.enabled = true; c.separateAxis = true;
                                 for (MinMaxCurve* m : {&c.x, &c.y, &c.z}) { m->scalar = 5.0F; m->BuildCurves(); } },
         Vector3f(-8, 3, 0), 0.3F, Vector3f(-1.5F, 0.9F, 0)},
    };
    for (const Case& c : cases)
    {
        ParticleSystem& system = NewSystem(c.what);
        c.setup(system);
        system.Play();
        AddRestingParticles(system, 1);
        // The velocity is set after the particle is added, because AddRestingParticles creates it
        // at rest.
        system.GetParticles().velocity[0] = c.velocity;
        // The float quotient can fall just below a whole number, and plain truncation would then
        // lose a frame.
        const int frames = int(std::lround(c.seconds / 0.03F));
        for (int i = 0; i < frames; ++i)
            Frame(0.03F);
        const Vector3f p = system.GetParticles().position[0];
        // The force row is recognised by how its text begins, so renaming it changes which
        // expectation applies. It needs its own because the velocity is updated before the
        // particle moves: the sum is 0.099, where the continuous formula would give 0.09.
        if (std::strncmp(c.what, "force", 5) == 0)
        {
            // v after step k is 2 * 0.03 * k; positions sum those: 0.03 * 0.06 * (1 + ... + 10).
            EXPECT_NEAR(p.y, 0.03F * 0.06F * 55.0F, 1e-4F) << c.what;
            continue;
        }
        EXPECT_NEAR(p.x, c.position.x, 1e-4F) << c.what;
        EXPECT_NEAR(p.y, c.position.y, 1e-4F) << c.what;
        EXPECT_NEAR(p.z, c.position.z, 1e-4F) << c.what;
    }
}

TEST_F(ParticleTest, RotationAndAppearanceModules)
{
    ParticleSystem& system = NewSystem();
    system.GetRotationModule().enabled = true;
    system.GetRotationModule().curve.scalar = 2.0F;
    system.GetRotationModule().curve.BuildCurves();
    system.Play();
    AddRestingParticles(system, 2, 1.0F);
    for (int i = 0; i < 10; ++i)
        Frame(0.03F);
    EXPECT_NEAR(system.GetParticles().rotation[0], 1.0F + 2.0F * 0.3F, 1e-4F) << "start rotation 1, then 2 per second";

    // Size: a curve from 1 down to -1 over life never gives a negative size.
    SizeModule& size = system.GetSizeModule();
    size.enabled = true;
    size.curve.minMaxState = kMMCCurve;
    // The line has the value 1 - 2 * age: 0.5 at age 0.25, and -0.6 at age 0.8, which has to
    // become 0.
    SetLine(size.curve.maxCurve, 1.0F, -1.0F);
    ASSERT_TRUE(size.curve.BuildCurves());
    // Colour over life: black to white.
    ColorModule& color = system.GetColorModule();
    color.enabled = true;
    color.gradient.minMaxState = kMMGGradient;
    GradientNEW& g = color.gradient.maxGradient.gradient;
    g.m_NumColorKeys = g.m_NumAlphaKeys = 2;
    g.m_Keys[0] = ColorRGBA32(0, 0, 0, 255);
    g.m_Keys[1] = ColorRGBA32(255, 255, 255, 255);
    g.m_ColorTimes[0] = g.m_AlphaTimes[0] = 0;
    g.m_ColorTimes[1] = g.m_AlphaTimes[1] = 65535;
    // Texture sheet: 4 x 2 tiles, the frame follows the age.
    UVModule& uv = system.GetUVModule();
    uv.enabled = true;
    uv.frameOverTime.minMaxState = kMMCCurve;
    SetLine(uv.frameOverTime.maxCurve, 0.0F, 1.0F);
    uv.frameOverTime.BuildCurves();

    ParticleArrays& p = system.GetParticles();
    // Setting the remaining lifetime directly picks an exact age, because the particles were added
    // with a lifetime of 1.
    p.lifetime[0] = 0.75F; // age 0.25
    p.lifetime[1] = 0.2F;  // age 0.8
    p.size[0] = p.size[1] = 2.0F;
    ColorRGBA32 colors[2];
    float sizes[2], frames[2];
    // The results go to the three arrays and the particles are only read, so repeated calls do not
    // apply the curves twice.
    system.ComputeRenderData(p, colors, sizes, frames);
    EXPECT_NEAR(sizes[0], 2.0F * 0.5F, 1e-4F);
    EXPECT_EQ(sizes[1], 0.0F);
    // A quarter of the way from 0 to 255 is 63.75, and 0.8 of it is 204; the tolerance of 1 covers
    // rounding in the gradient.
    EXPECT_NEAR(colors[0].r, 64, 1);
    EXPECT_NEAR(colors[1].g, 204, 1);
    // The frame value is a fraction of the whole animation, not a tile number.
    EXPECT_NEAR(frames[0], 0.25F, 1e-4F);
    EXPECT_NEAR(frames[1], 0.8F, 1e-4F);
    EXPECT_EQ(p.size[0], 2.0F) << "the particles keep their start values";

    color.enabled = false;
    system.ComputeRenderData(p, colors, sizes, frames);
    // With the module off, the start colour comes through unchanged.
    EXPECT_EQ(colors[0], p.color[0]);
}

TEST_F(ParticleTest, GravityAndInheritedVelocityInWorldSpace)
{
    ParticleSystem& system = NewSystem();
    system.GetSettings().moveWithTransform = false;
    system.GetInitialModule().gravityModifier = 1.0F;
    system.Play();
    AddRestingParticles(system, 1);
    Frame(0.03F);
    EXPECT_EQ(system.GetParticles().position[0], Vector3f::zero) << "no physics manager: no gravity";

    // A moving emitter: particles born in a frame of three steps are placed back along its path.
    system.GetParticles().Resize(0);
    system.GetEmissionModule().data.burstsInUse = 1;
    system.GetEmissionModule().data.burstTime[0] = 0.5F;
    system.GetEmissionModule().data.burstCount[0] = 1;
    system.GetInitialModule().startSpeed.scalar = 0.0F;
    // The time is moved to 0.45 after Play, which would have reset it, so that the next 0.09 s
    // pass the burst at 0.5.
    system.GetState().time = 0.45F;
    system.GetTransform().SetPosition(Vector3f(0.9F, 0, 0));
    // Old and new position are 0.9 apart, and over 0.09 s that is the emitter velocity of 10 units
    // per second.
    system.GetState().previousPosition = Vector3f::zero;
    Frame(0.09F);
    ASSERT_EQ(system.GetParticleCount(), 1u);
    // Whatever step of the frame it was born in, a particle is moved back by (steps - 1) step
    // lengths along the emitter's velocity of 10 units per second.
    const float h = ParticleSystem::GetStepLength(0.09F, false);
    // The number of steps is recovered from how far the time moved, as rounding decides whether
    // the frame takes three or more. With three steps of 0.03 the particle lies at 0.9 - 0.03 * 10
    // * 2 = 0.3.
    const int steps = int(std::lround((system.GetState().time - 0.45F) / h));
    EXPECT_GE(steps, 3);
    EXPECT_NEAR(system.GetParticles().position[0].x, 0.9F - h * 10.0F * float(steps - 1), 1e-4F);
}

TEST_F(ParticleTest, CollisionsWithAPlane)
{
    struct Case
    {
        const char* what;
        float dampen, bounce, energyLoss, minKillSpeed;
        bool survives;
        Vector3f velocity;
        float height; // after the colliding step
    };
    // A particle falling at 1 unit/s from y = 0.01 crosses the ground plane in a step of 0.03 s.
    const Case cases[] = {
        {"mirrored", 0.0F, 1.0F, 0.0F, 0.0F, true, Vector3f(0, 1, 0), 0.02F},
        {"slides with bounce 0", 0.0F, 0.0F, 0.0F, 0.0F, true, Vector3f(0, 0, 0), 0.0F},
        {"stops with dampen 1", 1.0F, 1.0F, 0.0F, 0.0F, true, Vector3f(0, 0, 0), 0.0F},
        {"reverses with dampen 2", 2.0F, 1.0F, 0.0F, 0.0F, true, Vector3f(0, -1, 0), -0.02F},
        {"killed when too slow", 0.0F, 1.0F, 0.0F, 2.0F, false, Vector3f::zero, 0.0F},
        {"killed by energy loss", 0.0F, 1.0F, 1.0F, 0.0F, false, Vector3f::zero, 0.0F},
    };
    GameObject& ground = NewGameObject("Ground");
    for (const Case& c : cases)
    {
        ParticleSystem& system = NewSystem(c.what);
        CollisionModule& collision = system.GetCollisionModule();
        collision.enabled = true;
        collision.planeTransforms[0] = &ground.GetTransform();
        collision.dampen = c.dampen;
        collision.bounce = c.bounce;
        collision.energyLossOnCollision = c.energyLoss;
        collision.minKillSpeed = c.minKillSpeed;
        system.Play();
        AddRestingParticles(system, 1, 0.5F);
        system.GetParticles().position[0] = Vector3f(0, 0.01F, 0);
        system.GetParticles().velocity[0] = Vector3f(0, -1, 0);
        Frame(0.03F);
        // The count is asserted, not just expected, because the lines below read index 0.
        ASSERT_EQ(system.GetParticleCount(), c.survives ? 1u : 0u) << c.what;
        if (!c.survives)
            continue;
        const ParticleArrays& p = system.GetParticles();
        EXPECT_NEAR(p.position[0].y, c.height, 1e-5F) << c.what;
        EXPECT_NEAR(p.velocity[0].y, c.velocity.y, 1e-5F) << c.what;
    }

    // "type" 1 does nothing; a destroyed plane is dropped at the next plane update.
    ParticleSystem& other = NewSystem("Typed");
    other.GetCollisionModule().enabled = true;
    other.GetCollisionModule().type = 1;
    other.GetCollisionModule().planeTransforms[0] = &ground.GetTransform();
    other.Play();
    AddRestingParticles(other, 1);
    other.GetParticles().position[0] = Vector3f(0, 0.01F, 0);
    other.GetParticles().velocity[0] = Vector3f(0, -1, 0);
    Frame(0.03F);
    // The particle passes through the plane and ends where free movement takes it, at 0.01 - 0.03.
    EXPECT_NEAR(other.GetParticles().position[0].y, -0.02F, 1e-5F);
    // The type is set back so that the module looks after its planes again and can notice the
    // destroyed one.
    other.GetCollisionModule().type = 0;
    DestroyObjectWithComponents(&ground);
    Frame(0.03F);
    EXPECT_EQ(other.GetCollisionModule().planeCount, 0);
}

TEST_F(ParticleTest, SubEmittersSpawnOnDeathAndCollision)
{
    ParticleSystem& parent = NewSystem("Parent");
    ParticleSystem& burst = NewSystem("Burst");
    parent.GetSubModule().enabled = true;
    parent.GetSubModule().subEmitters[kSubEmitterDeath] = &burst;
    ParticleEmissionData& emission = burst.GetEmissionModule().data;
    emission.burstsInUse = 1;
    emission.burstTime[0] = 0.0F;
    emission.burstCount[0] = 5;
    // Both systems simulate in world space, so the positions of parent and child particles can be
    // compared directly.
    burst.GetSettings().moveWithTransform = false;
    parent.GetSettings().moveWithTransform = false;
    parent.Play();
    // A lifetime of 0.02 s is shorter than the step, so both particles die in the first frame.
    AddRestingParticles(parent, 2, 0.02F);
    parent.GetParticles().position[1] = Vector3f(3, 0, 0);
    Frame(0.03F);
    EXPECT_EQ(parent.GetParticleCount(), 0u);
    ASSERT_EQ(burst.GetParticleCount(), 10u) << "five per death";
    EXPECT_TRUE(burst.GetState().isSubEmitter);
    EXPECT_TRUE(burst.GetState().playing) << "started as a sub-emitter";
    // The sub-emitter plays so that its particles are simulated, but it does not emit on its own
    // timeline.
    EXPECT_TRUE(burst.GetState().stopEmitting);
    int nearSecond = 0;
    // The other particle died at the origin, 3 units away, so a radius of 0.5 separates the two
    // groups of five.
    for (size_t i = 0; i < burst.GetParticleCount(); ++i)
        nearSecond += Magnitude(burst.GetParticles().position[i] - Vector3f(3, 0, 0)) < 0.5F;
    EXPECT_EQ(nearSecond, 5) << "spawned where the parent particle died";

    // A death emitter with only a slow rate emits nothing.
    emission.burstsInUse = 0;
    emission.rate.scalar = 100.0F;
    emission.rate.BuildCurves();
    burst.GetParticles().Resize(0);
    AddRestingParticles(parent, 1, 0.02F);
    Frame(0.03F);
    EXPECT_EQ(burst.GetParticleCount(), 0u);

    // A system that is its own death sub-emitter does not recurse.
    parent.GetSubModule().subEmitters[kSubEmitterDeath] = &parent;
    AddRestingParticles(parent, 1, 0.02F);
    parent.GetEmissionModule().data.burstsInUse = 1;
    parent.GetEmissionModule().data.burstTime[0] = 0.0F;
    Frame(0.03F);
    SUCCEED();
}

TEST_F(ParticleTest, FullRecordBuffersStillKillParticles)
{
    ParticleSystem& parent = NewSystem("Parent");
    ParticleSystem& sub = NewSystem("Sub");
    parent.GetSubModule().enabled = true;
    parent.GetSubModule().subEmitters[kSubEmitterDeath] = &sub;
    sub.GetEmissionModule().data.burstsInUse = 1;
    // The sub-emitter's maximum lies well above 1024 * 30 = 30720, so the bound below tests the
    // number of records and not the particle limit.
    sub.GetInitialModule().maxNumParticles = 100000;
    parent.GetInitialModule().maxNumParticles = 3000;
    parent.Play();
    // 3000 deaths in one frame exceed the 1024 records that can be kept. The surplus gets no
    // burst, yet those particles have to disappear as well. The parent's maximum is raised
    // beforehand, because adding stops there.
    AddRestingParticles(parent, 3000, 0.02F);
    Frame(0.03F);
    EXPECT_EQ(parent.GetParticleCount(), 0u);
    EXPECT_LE(sub.GetParticleCount(), 1024u * 30u) << "at most 1024 records per system and frame";
    EXPECT_GT(sub.GetParticleCount(), 0u);
}

TEST_F(ParticleTest, AddingParticlesStopsAtTheMaximum)
{
    ParticleSystem& system = NewSystem();
    system.GetInitialModule().maxNumParticles = 10;
    EXPECT_EQ(system.AddParticles(7), 0u);
    // The return value is the first new index, not the number added. Seven are requested but just
    // three fit, so the caller has to look at the particle count to learn where the new ones end.
    EXPECT_EQ(system.AddParticles(7), 7u);
    EXPECT_EQ(system.GetParticleCount(), 10u);
    // A full system returns its count, which makes the range of new particles empty.
    EXPECT_EQ(system.AddParticles(1), 10u);
    EXPECT_EQ(system.GetParticleCount(), 10u);
    system.GetInitialModule().maxNumParticles = 0;
    EXPECT_EQ(system.AddParticles(1), 10u) << "a lowered maximum never shrinks the particles";
    EXPECT_EQ(system.GetParticleCount(), 10u);
}

// The emission rate of 1e9 and maximum of 0x7FFFFFFF of a damaged file, run in a child process
// whose address space allows a few hundred megabytes more than it has: the maximum is cut on
// reading, the allocation that fails stops the emission with an error, and nothing is written.
TEST_F(ParticleTest, AHugeStoredSystemUnderAMemoryLimitStopsEmitting)
{
#if defined(ORVEX_SANITIZE) || defined(ORVEX_TSAN)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
#endif
    ParticleSystem& system = NewSystem();
    system.GetInitialModule().maxNumParticles = 0x7FFFFFFF;
    system.GetEmissionModule().data.rate.scalar = 1.0e9F;
    // The object is written and read back into itself, and reading is what cuts the maximum.
    ReadObject(system, WriteObject(system));
    EXPECT_EQ(system.GetInitialModule().maxNumParticles, (int)ParticleArrays::kMaxParticleCount);

    // In the child: its exit status tells what it saw.
    auto playUnderTheLimit = [&] {
        // The first number in statm is the size of the address space in pages, which has to be
        // multiplied by the page size.
        long pages = 0;
        FILE* statm = std::fopen("/proc/self/statm", "r");
        if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1)
            _exit(3);
        std::fclose(statm);
        // 256 << 20 is 256 MiB on top of what the process already uses. The limit is relative
        // because the test program's own size varies.
        const rlim_t limit = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + (rlim_t)(256u << 20);
        const rlimit bound = {limit, limit};
        if (setrlimit(RLIMIT_AS, &bound) != 0)
            _exit(4);
        // Play comes after the limit is in force, so that the large allocation meets it.
        system.Play();
        for (int frame = 0; frame < 3; ++frame)
            Frame(0.03F);
        const bool stopped = system.GetParticleCount() == 0;
        const bool logged = m_Log.Contains("A particle system could not get the memory for");
        // _exit ends the child at once, without running destructors or exit handlers on the state
        // it shares in copy with the test process.
        _exit(stopped && logged ? 0 : 1);
    };
    // The statement runs in a child process, so the lowered limit ends with it and later tests
    // keep their memory.
    EXPECT_EXIT(playUnderTheLimit(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ParticleTest, SortByLifetimePutsTheLongestFirst)
{
    ParticleSystem& system = NewSystem();
    AddRestingParticles(system, 5);
    const float lifetimes[5] = {3.0F, 9.0F, 1.0F, 7.0F, 5.0F};
    for (int i = 0; i < 5; ++i)
    {
        system.GetParticles().lifetime[i] = lifetimes[i];
        // The position repeats the lifetime as a label: if the sort moved one array without the
        // other, the two would no longer agree.
        system.GetParticles().position[i] = Vector3f(lifetimes[i], 0, 0);
    }
    ParticleSystem::SortParticles(Matrix4x4f::identity, system.GetParticles(), 2);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(system.GetParticles().position[i].x, system.GetParticles().lifetime[i]) << "particles move whole";
    EXPECT_EQ(system.GetParticles().lifetime[0], 9.0F);
    EXPECT_EQ(system.GetParticles().lifetime[4], 1.0F);
    system.GetParticles().lifetime[2] = 1.0e30F;
    // Mode 3 is the reverse of mode 2 and puts the longest lifetime last. A key of 1e30 does not
    // fit an integer, and one that wrapped round would land at the wrong end.
    ParticleSystem::SortParticles(Matrix4x4f::identity, system.GetParticles(), 3);
    EXPECT_EQ(system.GetParticles().lifetime[4], 1.0e30F) << "huge keys are pinned, not overflowed";
}

namespace
{
// Turns on random shape positions, random velocities and a force that changes per frame, so that a
// random number drawn in a different order shows in the results. The rate depends on the index,
// which gives the systems different particle counts.
void FillDeterministicSystem(ParticleSystem& system, int index)
{
    system.GetEmissionModule().data.rate.scalar = 200.0F + index;
    system.GetEmissionModule().data.rate.BuildCurves();
    system.GetShapeModule().enabled = true;
    system.GetShapeModule().type = ShapeModule::kSphere;
    system.GetInitialModule().startLifetime.scalar = 0.5F;
    system.GetVelocityModule().enabled = true;
    system.GetVelocityModule().x.minMaxState = kMMCTwoConstants;
    system.GetVelocityModule().x.BuildCurves();
    system.GetForceModule().enabled = true;
    system.GetForceModule().randomizePerFrame = true;
    system.GetRotationModule().enabled = true;
}
} // namespace

TEST_F(ParticleTest, JobsGiveTheSameParticlesAsOneThread)
{
    auto run = [this](JobScheduler* scheduler) {
        // The scheduler is chosen before any system plays; null means that the update runs on the
        // calling thread.
        SetParticleJobScheduler(scheduler);
        std::vector<ParticleSystem*> systems;
        for (int i = 0; i < 6; ++i)
        {
            ParticleSystem& system = NewSystem("S" + std::to_string(i));
            FillDeterministicSystem(system, i);
            // Fixed seeds that are not 0 repeat in the second run, whereas automatic ones would
            // have counted on. AwakeFromLoad has to follow, since it takes over the seed.
            system.GetSettings().randomSeed = 100 + i;
            system.AwakeFromLoad(0);
            system.Play();
            systems.push_back(&system);
        }
        for (int frame = 0; frame < 20; ++frame)
            Frame(0.05F);
        std::vector<std::vector<float>> result;
        for (ParticleSystem* system : systems)
        {
            const ParticleArrays& p = system->GetParticles();
            std::vector<float> values;
            for (size_t i = 0; i < p.GetParticleCount(); ++i)
                values.insert(values.end(), {p.position[i].x, p.position[i].y, p.position[i].z, p.velocity[i].x,
                                             p.rotation[i], p.lifetime[i]});
            result.push_back(values);
            // The values are copied out first, and destroying the systems then gives the second
            // run an empty list to start with.
            DestroyObjectWithComponents(&system->GetGameObject());
        }
        // The scheduler is detached here because the one passed in belongs to the caller and is
        // shut down after the run.
        SetParticleJobScheduler(nullptr);
        return result;
    };
    const std::vector<std::vector<float>> alone = run(nullptr);
    JobScheduler workers(3, 4);
    const std::vector<std::vector<float>> inJobs = run(&workers);
    ASSERT_EQ(alone.size(), inJobs.size());
    for (size_t s = 0; s < alone.size(); ++s)
    {
        // Two empty results would also be equal and prove nothing.
        EXPECT_FALSE(alone[s].empty());
        // The floats must match exactly, without a tolerance: the way work is divided among
        // threads may not change the order of draws or sums.
        EXPECT_EQ(alone[s], inJobs[s]) << "system " << s;
    }
    workers.Shutdown();
}

TEST_F(ParticleTest, BirthSubEmittersFollowTheirParticles)
{
    struct Case
    {
        const char* what;
        bool looping;
        float length;
        int framesEmitting; // of 20 frames of 0.03 s
    };
    // A rate of 100 per second gives 3 particles per frame while the birth emitter runs.
    const Case cases[] = {
        {"looping: for the particle's whole life", true, 0.1F, 20},
        {"not looping: for its length only", false, 0.15F, 5},
    };
    for (const Case& c : cases)
    {
        ParticleSystem& parent = NewSystem(std::string(c.what) + " parent");
        ParticleSystem& trail = NewSystem(std::string(c.what) + " trail");
        parent.GetSubModule().enabled = true;
        parent.GetSubModule().subEmitters[kSubEmitterBirth] = &trail;
        trail.GetSettings().looping = c.looping;
        trail.GetSettings().lengthInSec = c.length;
        // The trail's particles outlive the test, so its count can only grow, and a growing count
        // means that it emitted.
        trail.GetInitialModule().startLifetime.scalar = 100.0F;
        trail.GetEmissionModule().data.rate.scalar = 100.0F;
        trail.GetEmissionModule().data.rate.BuildCurves();
        parent.Play();
        // A lifetime of 5 s outlasts the 0.6 s of the test, so the parent's death does not end the
        // emission.
        AddRestingParticles(parent, 1, 5.0F);
        std::vector<size_t> counts;
        for (int frame = 0; frame < 20; ++frame)
        {
            Frame(0.03F);
            counts.push_back(trail.GetParticleCount());
        }
        int emitting = 0;
        // The first frame has no predecessor and is compared with 0.
        for (size_t i = 0; i < counts.size(); ++i)
            emitting += counts[i] > (i ? counts[i - 1] : 0);
        // The looping trail runs past its length of 0.1 s for all 20 frames, while the other stops
        // after 0.15 / 0.03 = 5. A difference of one frame is accepted for rounding at the end.
        EXPECT_NEAR(emitting, c.framesEmitting, 1) << c.what;
        EXPECT_TRUE(trail.GetParticles().hasBirthEmitAccumulator == false) << "the trail itself has no birth emitter";
        EXPECT_TRUE(parent.GetParticles().hasBirthEmitAccumulator);
    }
}

TEST_F(ParticleTest, ACollisionKillWritesACollisionRecordAndThenADeathRecord)
{
    GameObject& ground = NewGameObject("Ground");
    ParticleSystem& parent = NewSystem("Parent");
    ParticleSystem& onHit = NewSystem("OnHit");
    ParticleSystem& onDeath = NewSystem("OnDeath");
    for (ParticleSystem* sub : {&onHit, &onDeath})
    {
        sub->GetEmissionModule().data.burstsInUse = 1;
        sub->GetEmissionModule().data.burstCount[0] = 2;
    }
    parent.GetSubModule().enabled = true;
    parent.GetSubModule().subEmitters[kSubEmitterCollision] = &onHit;
    parent.GetSubModule().subEmitters[kSubEmitterDeath] = &onDeath;
    parent.GetCollisionModule().enabled = true;
    parent.GetCollisionModule().planeTransforms[0] = &ground.GetTransform();
    // The kill speed of 10 is far above the particle's speed of 1, so the first contact with the
    // plane kills it.
    parent.GetCollisionModule().minKillSpeed = 10.0F;
    parent.Play();
    AddRestingParticles(parent, 1);
    parent.GetParticles().position[0] = Vector3f(0, 0.01F, 0);
    parent.GetParticles().velocity[0] = Vector3f(0, -1, 0);
    Frame(0.03F);
    EXPECT_EQ(parent.GetParticleCount(), 0u);
    // Two particles in each system mean one record of each kind: the hit is reported although it
    // is fatal, and the death is not reported twice.
    EXPECT_EQ(onHit.GetParticleCount(), 2u);
    EXPECT_EQ(onDeath.GetParticleCount(), 2u);
}

TEST_F(ParticleTest, ThePlayerLoopUpdatesListedSystems)
{
    ParticleSystem& system = NewSystem();
    system.Play();
    AddRestingParticles(system, 1);
    system.GetParticles().velocity[0] = Vector3f(1, 0, 0);
    // The loop takes its step from the game clock and not from an argument, so the clock has to
    // advance before the update is called.
    AdvanceGameTime(0.02);
    GetPlayerLoopServices().UpdateAllParticleSystems();
    EXPECT_NEAR(system.GetParticles().position[0].x, 0.02F, 1e-5F);
    system.Deactivate(kNormalDeactivate);
    AdvanceGameTime(0.02);
    GetPlayerLoopServices().UpdateAllParticleSystems();
    // Had the system still been listed, the second update would have moved the particle on to
    // 0.04.
    EXPECT_NEAR(system.GetParticles().position[0].x, 0.02F, 1e-5F) << "deactivated: off the list";
}
