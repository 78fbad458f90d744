/*
 * Holds the settings of a particle system together with the code that applies them to its particle
 * arrays. Transfer fills a module's fields, and CheckConsistency must follow before an update
 * relies on their ranges. InitialModule::Start sets up new particles; in a step,
 * InitialModule::Update first clears the animated and angular velocities, to which the velocity
 * and rotation modules then add. The size, colour and UV modules leave the particles alone and
 * write into arrays supplied by the caller. Collisions and sub-emitters pass their results on as
 * records in the shared run state.
 */
#pragma once
// The fifteen modules that configure a particle system. Three are embedded in every system
// (initial values, shape, emission); the twelve others are switched on by their enabled flag.
// Every module clamps its fields and rebuilds its curves in CheckConsistency, which the system
// calls after every read.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/ParticleSystem/ParticleArrays.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Numerics/RandomGenerator.h"
#include "Runtime/Numerics/Vector2.h"
#include "Runtime/Utilities/LinkedList.h"

class Mesh;
class Object;
class ParticleSystem;
class Transform;

// Every module's update runs over particles [first, last) of one system.
struct ParticleUpdateContext
{
    // Settings are read-only during an update, while the run state and the particles are changed
    // in place. All three are references, so the objects must outlive the context.
    const ParticleSystemSettings& settings;
    ParticleSystemRunState& state;
    ParticleArrays& particles;
};

// Gives the modules a common enabled flag, name and consistency hook. Update is not virtual,
// because the modules need different arguments.
class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool enabledByDefault) : enabled(enabledByDefault) {}
    virtual ~ParticleSystemModule() {}

    virtual void CheckConsistency() {}
    virtual const char* GetName() const = 0;
    // True unless overridden. The overrides refuse what depends on earlier steps or on motion,
    // such as collisions or emission by distance, and some refuse curves that are not optimized.
    virtual bool SupportsProcedural() const { return true; }

    bool GetEnabled() const { return enabled; }
    void SetEnabled(bool value) { enabled = value; }

    bool enabled;

protected:
    // Derived modules call this first, so the flag precedes their own fields. The order of the
    // calls is the order of the data; moving one changes the layout.
    template<class TransferFunction>
    void TransferBase(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        // The flag is a single bool, so the stream is aligned before wider fields follow.
        transfer.Align();
    }
};

// The class name is turned into text, so renaming a class here also changes the name it reports.
#define PARTICLE_MODULE_NAME(NAME) \
    static const char* GetTypeString() { return #NAME; } \
    const char* GetName() const override { return #NAME; }

// Start values of new particles, and gravity.
class InitialModule : public ParticleSystemModule
{
public:
    PARTICLE_MODULE_NAME(InitialModule)
    InitialModule();

    MinMaxCurve startLifetime;
    // Not applied by Start, which leaves new particles with the bare direction as velocity.
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startRotation;
    // Multiplies the physics gravity; 0 skips the lookup of the physics manager altogether.
    float gravityModifier = 0.0F;
    float inheritVelocity = 0.0F;
    // CheckConsistency keeps this between 0 and ParticleArrays::kMaxParticleCount.
    int maxNumParticles = 1000;
    // Advanced once per started particle, so after ResetSeed with a fixed seed the start values
    // repeat.
    RandomGenerator random;

    void CheckConsistency() override;
    bool SupportsProcedural() const override;
    void ResetSeed(const ParticleSystemSettings& settings);
    void Start(ParticleArrays& particles, float duration, const Matrix4x4f& emitterMatrix, size_t first, float time);
    void Update(ParticleUpdateContext& context, size_t first, size_t last, float dt) const;
    // The size modules multiply their scalars into one shared factor: a start size of 2 and a size
    // curve scalar of 1.5 turn 1 into 3. The factor must be reset before the modules are applied
    // again.
    void ApplySizeScale(ParticleSystemRunState& state) const { state.maxSizeFactor *= startSize.scalar; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Set before the flag is transferred, so writing always stores true; a read can still
        // replace it with the stored value.
        enabled = true;
        TransferBase(transfer);
        transfer.Transfer(startLifetime, "startLifetime");
        transfer.Transfer(startSpeed, "startSpeed");
        transfer.Transfer(startColor, "startColor");
        transfer.Transfer(startSize, "startSize");
        transfer.Transfer(startRotation, "startRotation");
        transfer.Transfer(gravityModifier, "gravityModifier");
        transfer.Transfer(inheritVelocity, "inheritVelocity");
        transfer.Transfer(maxNumParticles, "maxNumParticles");
    }
};

class EmissionModule : public ParticleSystemModule
{
public:
    PARTICLE_MODULE_NAME(EmissionModule)
    EmissionModule() : ParticleSystemModule(true) {}

    // Kept apart from the module because the run state's subEmission entries use the same Emit for
    // sub-emitters.
    ParticleEmissionData data;

    void CheckConsistency() override;
    // Emission by distance depends on how fast the emitter moved, which time alone does not tell.
    bool SupportsProcedural() const override { return data.type != ParticleEmissionData::kByDistance; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Each array element has a field name of its own, so the names and the loops below must
        // keep the same length.
        static const char* const kCounts[4] = {"cnt0", "cnt1", "cnt2", "cnt3"};
        static const char* const kTimes[4] = {"time0", "time1", "time2", "time3"};
        TransferBase(transfer);
        transfer.Transfer(data.type, "m_Type");
        transfer.Transfer(data.rate, "rate");
        // All four counts come before all four times, whatever the number in use, so the layout
        // has a fixed size.
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(data.burstCount[i], kCounts[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(data.burstTime[i], kTimes[i]);
        // Limits how many of the four slots count. It is read as stored, which is why the loops
        // over the bursts cap it with kMaxBursts.
        transfer.Transfer(data.burstsInUse, "m_BurstCount");
        transfer.Align();
    }
};

// Indices have 16 bits, so a triangle can refer only to vertices up to 65535.
struct MeshTriangle
{
    float area;
    uint16_t indices[3];
};

class ShapeModule : public ParticleSystemModule
{
public:
    PARTICLE_MODULE_NAME(ShapeModule)
    enum Type { kSphere, kSphereShell, kHemiSphere, kHemiSphereShell, kCone, kBox, kMesh };
    enum Placement { kVertex, kEdge, kTriangle };

    ShapeModule();
    ~ShapeModule() override;

    // Type and placementMode are plain ints holding values of the enums above, the form in which
    // they are transferred.
    int type = kCone;
    float radius = 1.0F;
    float angle = 25.0F;
    float boxX = 1.0F, boxY = 1.0F, boxZ = 1.0F;
    int placementMode = kVertex;
    PPtr<Mesh> mesh;
    // A raw pointer beside the serialized reference; DidDeleteMesh clears it so that it does not
    // dangle once the mesh is gone.
    Mesh* cachedMesh = nullptr;
    dynamic_array<MeshTriangle> triangles;
    float totalArea = 0.0F;
    ListNode<Object> meshNode;
    ParticleSystem* system = nullptr;
    bool randomDirection = false;
    RandomGenerator random;

    void CheckConsistency() override;
    void ResetSeed(ParticleSystem& owner, const ParticleSystemSettings& settings);
    void SetMesh(ParticleSystem& owner);
    void BuildTriangleTable();
    // Only the raw pointer is dropped. The reference and the triangle table keep their contents,
    // so cachedMesh has to be checked before the table is used.
    void DidDeleteMesh() { cachedMesh = nullptr; }
    void Emit(ParticleUpdateContext& context, const Matrix4x4f& matrix, size_t first);

    // Covers the configuration only. The cached mesh, triangle table, area, list node, owner and
    // generator are run-time state and have to be set up again after a read.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(type, "type");
        transfer.Transfer(radius, "radius");
        transfer.Transfer(angle, "angle");
        transfer.Transfer(boxX, "boxX");
        transfer.Transfer(boxY, "boxY");
        transfer.Transfer(boxZ, "boxZ");
        transfer.Transfer(placementMode, "placementMode");
        transfer.Transfer(mesh, "m_Mesh");
        transfer.Transfer(randomDirection, "randomDirection");
        transfer.Align();
    }

private:
    void EmitPrimitive(Vector3f& offset, Vector3f& direction);
    bool EmitFromMesh(Vector3f& offset, Vector3f& direction, ColorRGBA32& color);
};

// The modules of one curve per axis, off by default.
class AxisCurvesModule : public ParticleSystemModule
{
public:
    AxisCurvesModule() : ParticleSystemModule(false) {}

    MinMaxCurve x, y, z;

    // One curve that is not optimized is enough to answer false, since the axes are evaluated
    // together.
    bool AxesOptimized() const { return x.isOptimized && y.isOptimized && z.isOptimized; }

protected:
    // The enabled flag, then the three curves.
    template<class TransferFunction>
    void TransferAxes(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

// Supplies a velocity that is computed anew in each step and never stored in the particle's
// lasting velocity.
class VelocityModule : public AxisCurvesModule
{
public:
    PARTICLE_MODULE_NAME(VelocityModule)

    bool inWorldSpace = false;
    RandomGenerator random;

    // Asks about the curves only; the space of the values plays no part.
    bool SupportsProcedural() const override { return AxesOptimized(); }
    void Update(ParticleUpdateContext& context, size_t first, size_t last);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferAxes(transfer);
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
    }
};

class ForceModule : public AxisCurvesModule
{
public:
    PARTICLE_MODULE_NAME(ForceModule)

    bool inWorldSpace = false;
    // When set, each particle gets three fresh numbers per step and the force jitters; otherwise
    // its stored random value is used throughout its life.
    bool randomizePerFrame = false;
    // Drawn from only when randomizePerFrame is set.
    RandomGenerator random;

    // Fresh numbers per step cannot be reproduced from a particle's age, so they rule it out even
    // with optimized curves.
    bool SupportsProcedural() const override { return !randomizePerFrame && AxesOptimized(); }
    void Update(ParticleUpdateContext& context, size_t first, size_t last, float dt);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferAxes(transfer);
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(randomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }
};

// Limits the full speed, either as a whole or per axis. All four curves are transferred and
// checked in both cases, so switching separateAxis needs no rebuild.
class ClampVelocityModule : public AxisCurvesModule
{
public:
    PARTICLE_MODULE_NAME(ClampVelocityModule)

    MinMaxCurve magnitude;
    // Selects x, y and z as limits when set, and magnitude alone otherwise.
    bool separateAxis = false;
    // The share of the excess removed per update, not per second: at 0.5 an excess of 6 shrinks to
    // 3, then 1.5. The default of 1 cuts at the limit at once.
    float dampen = 1.0F;

    void CheckConsistency() override;
    bool SupportsProcedural() const override { return false; }
    void Update(ParticleUpdateContext& context, size_t first, size_t last);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferAxes(transfer);
        transfer.Transfer(magnitude, "magnitude");
        transfer.Transfer(separateAxis, "separateAxis");
        // Aligns after the bool, because the float dampen follows.
        transfer.Align();
        transfer.Transfer(dampen, "dampen");
    }
};

// A module of one curve or gradient over the particle's age or (with a range) its speed.
#define PARTICLE_CURVE_MODULE_TRANSFER(FIELD, NAME) \
    template<class TransferFunction> \
    void Transfer(TransferFunction& transfer) \
    { \
        TransferBase(transfer); \
        transfer.Transfer(FIELD, NAME); \
        transfer.Align(); \
    }
// The class using this must have a member named range; it follows the curve or gradient in the
// data.
#define PARTICLE_SPEED_MODULE_TRANSFER(FIELD, NAME) \
    template<class TransferFunction> \
    void Transfer(TransferFunction& transfer) \
    { \
        TransferBase(transfer); \
        transfer.Transfer(FIELD, NAME); \
        transfer.Transfer(range, "range"); \
        transfer.Align(); \
    }

class SizeModule : public ParticleSystemModule
{
public:
    PARTICLE_MODULE_NAME(SizeModule)
    SizeModule() : ParticleSystemModule(false) {}
    MinMaxCurve curve;
    void Update(const ParticleArrays& particles, float* size, size_t first, size_t last);
    // Uses the curve's scalar and not its value at some age, so the factor does not depend on the
    // particles.
    void ApplySizeScale(ParticleSystemRunState& state) const { state.maxSizeFactor *= curve.scalar; }
    PARTICLE_CURVE_MODULE_TRANSFER(curve, "curve")
};

class SizeBySpeedModule : public ParticleSystemModule
{
public:
    PARTICLE_MODULE_NAME(SizeBySpeedModule)
    SizeBySpeedModule() : ParticleSystemModule(false) {}
    MinMaxCurve curve;
    // Speeds at or below x read the start of the curve, those at or above y its end.
    Vector2f range{0.0F, 1.0F};
    void CheckConsistency() override;
    void Update(const ParticleArrays& particles, float* size, size_t first, size_t last);
    void ApplySizeScale(ParticleSystemRunState& state) const { state.maxSizeFactor *= curve.scalar; }
    PARTICLE_SPEED_MODULE_TRANSFER(curve, "curve")
};

class RotationModule : public ParticleSystemModule
{
public:
    PARTICLE_MODULE_NAME(RotationModule)
    RotationModule() : ParticleSystemModule(false) {}
    MinMaxCurve curve;
    // An optimized curve is all this module asks for, as its input is the particle's age.
    bool SupportsProcedural() const override { return curve.isOptimized; }
    // Adds to the angular velocity of the step, so it can be combined with RotationBySpeedModule.
    void Update(ParticleUpdateContext& context, size_t first, size_t last);
    PARTICLE_CURVE_MODULE_TRANSFER(curve, "curve")
};

class RotationBySpeedModule : public ParticleSystemModule
{
public:
    PARTICLE_MODULE_NAME(RotationBySpeedModule)
    RotationBySpeedModule() : ParticleSystemModule(false) {}
    MinMaxCurve curve;
    Vector2f range{0.0F, 1.0F};
    void CheckConsistency() override;
    // The speed depends on what the other modules did in earlier steps, not on age alone.
    bool SupportsProcedural() const override { return false; }
    void Update(ParticleUpdateContext& context, size_t first, size_t last);
    PARTICLE_SPEED_MODULE_TRANSFER(curve, "curve")
};

class ColorModule : public ParticleSystemModule
{
public:
    PARTICLE_MODULE_NAME(ColorModule)
    ColorModule() : ParticleSystemModule(false) {}
    MinMaxGradient gradient;
    // Const, as the gradient is only read; the colours go to the caller's array.
    void Update(const ParticleArrays& particles, ColorRGBA32* color, size_t first, size_t last) const;
    PARTICLE_CURVE_MODULE_TRANSFER(gradient, "gradient")
};

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    PARTICLE_MODULE_NAME(ColorBySpeedModule)
    ColorBySpeedModule() : ParticleSystemModule(false) {}
    MinMaxGradient gradient;
    Vector2f range{0.0F, 1.0F};
    // Lowers range.x when needed, so that the speed range never runs backwards.
    void CheckConsistency() override;
    void Update(const ParticleArrays& particles, ColorRGBA32* color, size_t first, size_t last) const;
    PARTICLE_SPEED_MODULE_TRANSFER(gradient, "gradient")
};

class UVModule : public ParticleSystemModule
{
public:
    PARTICLE_MODULE_NAME(UVModule)
    UVModule() : ParticleSystemModule(false) {}
    MinMaxCurve frameOverTime;
    int tilesX = 1;
    int tilesY = 1;
    // 0 plays the whole sheet, 1 a single row; CheckConsistency forces other values to the nearer
    // of the two.
    int animationType = 0;
    // Matters only for single-row animation with randomRow off.
    int rowIndex = 0;
    // Cut to a whole number of at least 1, so 2.7 becomes 2 and a particle's life holds complete
    // cycles.
    float cycles = 1.0F;
    bool randomRow = true;

    void CheckConsistency() override;
    void Update(const ParticleArrays& particles, float* frame, size_t first, size_t last);
    // Update yields a position between 0 and 1, which needs the grid to name a tile: 0.75 on a
    // sheet of 4 by 2 is tile 6.
    void UpdateTiles(ParticleSystemRunState& state) const
    {
        state.tilesX = tilesX;
        state.tilesY = tilesY;
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(frameOverTime, "frameOverTime");
        transfer.Transfer(tilesX, "tilesX");
        transfer.Transfer(tilesY, "tilesY");
        transfer.Transfer(animationType, "animationType");
        transfer.Transfer(rowIndex, "rowIndex");
        transfer.Transfer(cycles, "cycles");
        transfer.Transfer(randomRow, "randomRow");
        transfer.Align();
    }
};

// Bounces particles off up to six planes given by scene transforms (their local up axis).
class CollisionModule : public ParticleSystemModule
{
public:
    PARTICLE_MODULE_NAME(CollisionModule)
    enum { kMaxPlanes = 6 };
    // The normal has unit length, so Dot(normal, x) + distance is a true signed distance.
    struct CachedPlane
    {
        Vector3f normal;
        float distance;
    };

    CollisionModule() : ParticleSystemModule(false) {}

    // Update does nothing unless this is 0.
    int type = 0;
    PPtr<Transform> planeTransforms[kMaxPlanes];
    // Derived from the transforms and not transferred, so UpdatePlanes must run before Update and
    // again when a transform moves. Only the first planeCount entries are valid.
    CachedPlane planes[kMaxPlanes] = {};
    int planeCount = 0;
    float dampen = 0.0F;
    // With the defaults of dampen 0 and bounce 1 a particle is mirrored without losing speed.
    float bounce = 1.0F;
    // A share of the start lifetime, taken at each hit: 0.25 costs a particle with a lifetime of 4
    // one unit.
    float energyLossOnCollision = 0.0F;
    // Compared as a square. At the default of 0 no particle is killed for being slow, since a
    // squared speed is never below 0.
    float minKillSpeed = 0.0F;

    void CheckConsistency() override;
    bool SupportsProcedural() const override { return false; }
    void UpdatePlanes(const ParticleSystemSettings& settings, const ParticleSystemRunState& state);
    // The end is passed by reference because kills shorten the range; callers must go on with the
    // changed value.
    void Update(ParticleUpdateContext& context, size_t first, size_t& end, float dt);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Raising kMaxPlanes needs a name for each new slot, or the remaining entries would be
        // null.
        static const char* const kPlanes[kMaxPlanes] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
        TransferBase(transfer);
        transfer.Transfer(type, "type");
        for (int i = 0; i < kMaxPlanes; ++i)
            transfer.Transfer(planeTransforms[i], kPlanes[i]);
        transfer.Transfer(dampen, "dampen");
        transfer.Transfer(bounce, "bounce");
        transfer.Transfer(energyLossOnCollision, "energyLossOnCollision");
        transfer.Transfer(minKillSpeed, "minKillSpeed");
    }
};

class SubModule : public ParticleSystemModule
{
public:
    PARTICLE_MODULE_NAME(SubModule)
    SubModule() : ParticleSystemModule(false) {}

    // The slot order is birth, death, collision, as the transfer below shows, and the kind is used
    // directly as the index.
    PPtr<ParticleSystem> subEmitters[kSubEmitterKindCount];

    bool SupportsProcedural() const override { return false; }
    bool HasSubEmitter(int kind) const;
    void GetSubEmitters(ParticleSystem* out[kSubEmitterKindCount]) const;
    // Handles births only; death and collision records are written by KillParticle and
    // CollisionModule::Update as they happen.
    void Update(ParticleUpdateContext& context, size_t first, size_t last, float dt) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(subEmitters[0], "subEmitterBirth");
        transfer.Transfer(subEmitters[1], "subEmitterDeath");
        transfer.Transfer(subEmitters[2], "subEmitterCollision");
    }
};

// Clears every pointer that equals a later one, so that a system named twice is visited once.
void RemoveDuplicateSubEmitters(ParticleSystem* systems[kSubEmitterKindCount]);
// Position and full velocity of particle i in world space.
void GetParticleWorldPositionAndVelocity(const ParticleUpdateContext& context, size_t i, Vector3f& position,
                                         Vector3f& velocity);
// Appends a record of the kind for particle i when its emission yields particles; answers the count.
int AddSubEmitterRecord(ParticleEmissionAccumulator& accumulator, ParticleUpdateContext& context, int kind, size_t i,
                        float windowStart, float windowLength, float duration);
// Writes a death record when wanted, then moves the last particle into slot i.
void KillParticle(ParticleUpdateContext& context, size_t i, size_t& count);
// The transform that brings module values of one space into the simulation space; false when
// both spaces agree.
bool GetModuleSpaceMatrix(bool systemInWorldSpace, bool valuesInWorldSpace, const Matrix4x4f& emitter,
                          Matrix4x4f& result);
// The limit should not be negative, or the result can change sign: value 1 with limit -1 and
// dampen 1 gives -1.
float ClampWithDampen(float value, float limit, float dampen);
