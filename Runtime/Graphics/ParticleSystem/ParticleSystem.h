#pragma once
// The module-based particle emitter of a game object. It owns its particles, timing settings,
// run state and fifteen modules. Every active system is in one update list; once per frame
// UpdateAll simulates each listed system as one job of the job scheduler and hands its bounds
// to the ParticleSystemRenderer of its game object.

#include <memory>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/Graphics/ParticleSystem/ParticleArrays.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Utilities/LinkedList.h"

class ParticleSystem;
typedef List<ListNode<ParticleSystem>> ParticleSystemList;

class ParticleSystem : public Component
{
    REGISTER_DERIVED_CLASS(ParticleSystem, Component)
    DECLARE_OBJECT_SERIALIZE(ParticleSystem)
public:
    ParticleSystem(MemLabelId label, ObjectCreationMode mode);
    ~ParticleSystem() override;
    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(int awakeMode) override;
    void ResetAfterAttach() override;
    void Deactivate(DeactivateOperation operation) override;

    // --- Playing ---
    void Play(bool allowPrewarm = true);
    void SetEnableEmission(bool value) { m_EmissionModule.enabled = value; }
    // Advances by the time at once and leaves the system paused.
    void Simulate(float seconds);
    void StartAsSubEmitter();
    bool IsPlaying() const { return m_State->playing; }

    // --- Update (ParticleSystemUpdate.cpp) ---
    static void UpdateAll();
    static void UpdateAllWithJobs(ParticleSystemList& list, float dt, bool fixedStep);
    static ParticleSystemList& GetUpdateList();
    // Step length of a delta: the fixed delta when stepping with it, else equal steps of at most 0.03 s.
    static float GetStepLength(float dt, bool fixedStep);
    bool PrepareUpdate(float dt);
    int CountSubEmitterRecords(float dt, bool fixedStep);
    static void* UpdateJob(void* system);
    void SpawnSubEmitterParticles(bool fixedStep);
    void FinishUpdate();
    // Sorts by view depth (1) or remaining lifetime (2, 3); the particle order changes.
    static void SortParticles(const Matrix4x4f& matrix, ParticleArrays& particles, int mode);

    // --- Particles ---
    ParticleArrays& GetParticles() { return m_Particles; }
    const ParticleArrays& GetParticles() const { return m_Particles; }
    size_t GetParticleCount() const { return m_Particles.GetParticleCount(); }
    // Grows to at most the initial module's maximum; answers the first new index. Without the
    // memory for them no particle is added and the system stops emitting.
    size_t AddParticles(size_t count);
    void EnsureRotationAxes();
    void EnsureBirthEmitAccumulators();
    // Rotation axes in this system and in its renderer-less sub-emitters, recursively.
    void EnsureRotationAxesInTree();
    void GetSubEmitters(ParticleSystem* out[kSubEmitterKindCount]) const;
    bool SimulatesInWorldSpace() const { return !m_Settings->moveWithTransform; }
    int GetTilesX() const { return m_State->tilesX; }
    int GetTilesY() const { return m_State->tilesY; }
    const Matrix4x4f& GetEmitterMatrix() const { return m_State->emitterMatrix; }

    // The per-frame copies the renderer draws: colour, size and (with the UV module) sheet frame.
    void ComputeRenderData(const ParticleArrays& particles, ColorRGBA32* color, float* size, float* frame);

    ParticleSystemSettings& GetSettings() { return *m_Settings; }
    ParticleSystemRunState& GetState() { return *m_State; }
    InitialModule& GetInitialModule() { return m_InitialModule; }
    ShapeModule& GetShapeModule() { return m_ShapeModule; }
    EmissionModule& GetEmissionModule() { return m_EmissionModule; }
    SizeModule& GetSizeModule() { return *m_SizeModule; }
    RotationModule& GetRotationModule() { return *m_RotationModule; }
    ColorModule& GetColorModule() { return *m_ColorModule; }
    UVModule& GetUVModule() { return *m_UVModule; }
    VelocityModule& GetVelocityModule() { return *m_VelocityModule; }
    ForceModule& GetForceModule() { return *m_ForceModule; }
    ClampVelocityModule& GetClampVelocityModule() { return *m_ClampVelocityModule; }
    SizeBySpeedModule& GetSizeBySpeedModule() { return *m_SizeBySpeedModule; }
    RotationBySpeedModule& GetRotationBySpeedModule() { return *m_RotationBySpeedModule; }
    ColorBySpeedModule& GetColorBySpeedModule() { return *m_ColorBySpeedModule; }
    CollisionModule& GetCollisionModule() { return *m_CollisionModule; }
    SubModule& GetSubModule() { return *m_SubModule; }

    void DidModifyMesh() { m_ShapeModule.BuildTriangleTable(); }
    void DidDeleteMesh() { m_ShapeModule.DidDeleteMesh(); }
    // Longest start-lifetime sum along sub-emitter chains from this system (cycles are cut).
    float GetLongestSubEmitterLifetime() const;

    // Simulation steps, shared by the job and the sub-emitter spawn (ParticleSystemUpdate.cpp).
    void StepSimulation(float h);
    void SimulateStep(size_t first, float h);
    void EmitStep(float t0, float t1, float h, bool emit);
    void InitNewParticles(size_t first, float h, float t, int rateCount, const Matrix4x4f& matrix,
                          const Vector3f& emitterVelocity, const ParticleEmissionAccumulator& accumulator);
    void UpdateModules(size_t first, size_t last, float h);
    void UpdateModulesAfterIntegration(size_t first, size_t& end, float h);
    void UpdateSizeAndTiles();
    void UpdateBounds();
    bool ComputeSimulationStart(float t, float& length);

    float m_JobDeltaTime = 1.0F;
    bool m_JobFixedStep = false;

private:
    void StopForLackOfMemory(size_t wanted);
    void Prewarm();
    void ApplyStartDelay(float& t);
    void AddToUpdateList();
    void RemoveFromUpdateList() { m_ListNode.RemoveFromList(); }
    void AdvanceTime(float h);
    ParticleUpdateContext Context() { return ParticleUpdateContext{*m_Settings, *m_State, m_Particles}; }

    ParticleArrays m_Particles;
    std::unique_ptr<ParticleSystemSettings> m_Settings;
    std::unique_ptr<ParticleSystemRunState> m_State;
    InitialModule m_InitialModule;
    ShapeModule m_ShapeModule;
    EmissionModule m_EmissionModule;
    std::unique_ptr<SizeModule> m_SizeModule;
    std::unique_ptr<RotationModule> m_RotationModule;
    std::unique_ptr<ColorModule> m_ColorModule;
    std::unique_ptr<UVModule> m_UVModule;
    std::unique_ptr<VelocityModule> m_VelocityModule;
    std::unique_ptr<ForceModule> m_ForceModule;
    std::unique_ptr<ClampVelocityModule> m_ClampVelocityModule;
    std::unique_ptr<SizeBySpeedModule> m_SizeBySpeedModule;
    std::unique_ptr<RotationBySpeedModule> m_RotationBySpeedModule;
    std::unique_ptr<ColorBySpeedModule> m_ColorBySpeedModule;
    std::unique_ptr<CollisionModule> m_CollisionModule;
    std::unique_ptr<SubModule> m_SubModule;
    ListNode<ParticleSystem> m_ListNode;
};
