#pragma once
// Timing settings, run-time state and sub-emitter records of one particle system.

#include <cstdint>

#include "Runtime/Graphics/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/Numerics/Matrix4x4.h"
#include "Runtime/Numerics/Vector3.h"

struct ParticleSystemSettings
{
    float lengthInSec = 5.0F;
    float startDelay = 0.0F;
    float speed = 1.0F;
    uint32_t randomSeed = 0;
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    bool moveWithTransform = true;

    void CheckConsistency();
};

// Carried state of an emission: the share of a step one particle stands for, and the
// fraction of a particle carried to the next step.
struct ParticleEmissionAccumulator
{
    float interval = 0.0F;
    float fraction = 0.0F;
};

// What an emission module emits: its type, rate and four bursts.
struct ParticleEmissionData
{
    enum { kMaxBursts = 4 };
    enum { kByTime = 0, kByDistance = 1 };

    int type = kByTime;
    MinMaxCurve rate;
    float burstTime[kMaxBursts] = {0, 0, 0, 0};
    uint16_t burstCount[kMaxBursts] = {30, 30, 30, 30};
    uint8_t burstsInUse = 0;

    struct Count
    {
        int total;
        int fromRate;
    };
    // Particles for the window from t0 to t1 of a system of the duration (wrapping when t0 > t1).
    Count Emit(ParticleEmissionAccumulator& accumulator, const Vector3f& emitterVelocity, float t0, float t1,
               float dt, float duration);
    int CountBursts(float from, float to) const;
    float EvaluateRateAmount(float duration, float time, float span);
};

enum SubEmitterKind
{
    kSubEmitterBirth = 0,
    kSubEmitterDeath = 1,
    kSubEmitterCollision = 2,
    kSubEmitterKindCount = 3
};

struct SubEmitterRecord
{
    ParticleEmissionAccumulator accumulator;
    Vector3f position;
    Vector3f velocity;
    int kind;
    int emitCount;
    int rateCount;
    float windowLength;
    float windowStart;
    float age;
};

struct ParticleSystemRunState
{
    float accumulatedTime = 0.0F;
    float delayRemaining = 0.0F;
    bool playing = false;
    bool stopped = true;
    bool stopEmitting = false;
    // Set when particle memory could not be had; the failure is logged once.
    bool outOfMemory = false;
    bool isSubEmitter = false;
    bool emitOncePerFrame = false;
    int pendingEmitCount = 0;
    Matrix4x4f emitterMatrix = Matrix4x4f::identity;
    Vector3f emitterVelocity = Vector3f::zero;
    Vector3f emitterScale = Vector3f::one;
    Vector3f boundsMin = Vector3f::zero;
    Vector3f boundsMax = Vector3f::zero;
    float time = 0.0F;
    Vector3f previousPosition = Vector3f::zero;
    int remainingSteps = 0;
    bool supportsProcedural = true;
    float maxSizeFactor = 1.0F;
    int tilesX = 1;
    int tilesY = 1;
    int sortMode = 0;

    SubEmitterRecord* subEmitterRecords = nullptr;
    int subEmitterRecordCount = 0;
    int subEmitterRecordCapacity = 0;
    ParticleEmissionData subEmission[kSubEmitterKindCount];
    float birthSubDelay = 0.0F;
    float birthSubDuration = 0.0F;
    float birthSubLifetime = 0.0F;
    bool hasSubEmitter[kSubEmitterKindCount] = {false, false, false};

    ParticleEmissionAccumulator emission;

    bool CanAddSubEmitterRecord() const { return subEmitterRecordCount < subEmitterRecordCapacity; }
    void ClearSubEmitterData();
};
