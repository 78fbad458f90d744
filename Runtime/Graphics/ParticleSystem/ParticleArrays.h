#pragma once
// The particles of one system as parallel arrays; index i in every array is particle i.
// Removal moves the last particle into the hole, so particles are unordered.

#include <cstdint>

#include "Runtime/Numerics/Color.h"
#include "Runtime/Numerics/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ParticleArrays
{
    // Bytes a full particle takes in one view (both optional arrays).
    enum { kBytesPerParticle = 80 };
    // The most particles one system holds: stored maxima above it are cut to it, so that the
    // arrays, and the renderer's gathered copy of a system with its sub-emitters, stay far
    // within what an array can address.
    enum { kMaxParticleCount = 1 << 24 };

    ParticleArrays();

    dynamic_array<Vector3f> position;
    dynamic_array<Vector3f> velocity;
    dynamic_array<Vector3f> animatedVelocity;
    dynamic_array<Vector3f> rotationAxis;
    dynamic_array<float> rotation;
    dynamic_array<float> angularVelocity;
    dynamic_array<float> size;
    dynamic_array<ColorRGBA32> color;
    dynamic_array<float> randomValue;
    dynamic_array<float> lifetime;
    dynamic_array<float> startLifetime;
    dynamic_array<float> birthEmitAccumulator;
    bool hasRotationAxis = false;
    bool hasBirthEmitAccumulator = false;

    size_t GetParticleCount() const { return position.size(); }
    // Grows to exactly the count (no doubling); shrinking keeps the capacity. New entries are
    // undefined until written. False, with the count unchanged, when the memory cannot be had.
    bool Resize(size_t count);
    void Swap(size_t i, size_t j);
    void Move(size_t from, size_t to);
    // Non-owning arrays over a caller's buffer of count * kBytesPerParticle bytes (at most); the
    // optional arrays only when this view's flags ask for them.
    void CreateViews(uint8_t* buffer, size_t count);
    // Copies every particle into the view from index start on.
    void CopyInto(ParticleArrays& view, size_t start) const;
};
