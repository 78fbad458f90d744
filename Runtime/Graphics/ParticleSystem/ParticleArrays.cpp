/*
 * Keeps the parallel arrays of a particle system in step, so that one index means the same
 * particle in each of them. A macro applies every operation to the ten required arrays, and the
 * two optional ones follow only when their flags are set. CreateViews lays the same set of arrays
 * over one flat buffer, and CopyInto then fills a stretch of it, so several systems can be
 * gathered one behind the other.
 */
#include "Runtime/Graphics/ParticleSystem/ParticleArrays.h"

#include <cstring>
#include <utility>

namespace
{

template<class T>
void SwapAt(dynamic_array<T>& array, size_t i, size_t j)
{
    std::swap(array[i], array[j]);
}

// Claims the next count elements and moves the cursor past them. With 100 particles, position
// covers bytes 0 to 1199 and velocity starts at 1200.
template<class T>
void View(dynamic_array<T>& array, uint8_t*& cursor, size_t count)
{
    T* first = reinterpret_cast<T*>(cursor);
    array.assign_external(first, first + count);
    cursor += count * sizeof(T);
}

// Does no bounds check: the target must already hold start plus from.size() elements.
template<class T>
void CopyArray(const dynamic_array<T>& from, dynamic_array<T>& to, size_t start)
{
    if (from.size() != 0)
        std::memcpy(static_cast<void*>(to.data() + start), from.data(), from.size() * sizeof(T));
}
} // namespace

ParticleArrays::ParticleArrays()
    : position(kMemParticles), velocity(kMemParticles), animatedVelocity(kMemParticles), rotationAxis(kMemParticles),
      rotation(kMemParticles), angularVelocity(kMemParticles), size(kMemParticles), color(kMemParticles),
      randomValue(kMemParticles), lifetime(kMemParticles), startLifetime(kMemParticles),
      birthEmitAccumulator(kMemParticles)
{
}

// An array added here also needs a line in CreateViews, which does not use the macro, and room in
// kBytesPerParticle.
#define PARTICLE_ARRAYS_FOR_EACH(DO) \
    DO(position) DO(velocity) DO(animatedVelocity) DO(rotation) DO(angularVelocity) DO(size) DO(color) \
    DO(randomValue) DO(lifetime) DO(startLifetime)

bool ParticleArrays::Resize(size_t count)
{
    // Every array gets its memory before any count changes, so a failure leaves them alike.
    bool reserved = true;
// After the first failure the rest are skipped; arrays already reserved merely keep the larger
// capacity.
#define RESERVE(a) reserved = reserved && a.try_reserve(count);
    PARTICLE_ARRAYS_FOR_EACH(RESERVE)
#undef RESERVE
    if (hasRotationAxis)
        reserved = reserved && rotationAxis.try_reserve(count);
    if (hasBirthEmitAccumulator)
        reserved = reserved && birthEmitAccumulator.try_reserve(count);
    if (!reserved)
        return false;
#define RESIZE(a) a.resize_uninitialized(count);
    PARTICLE_ARRAYS_FOR_EACH(RESIZE)
#undef RESIZE
    if (hasRotationAxis)
        rotationAxis.resize_uninitialized(count);
    if (hasBirthEmitAccumulator)
        birthEmitAccumulator.resize_uninitialized(count);
    return true;
}

void ParticleArrays::Swap(size_t i, size_t j)
{
#define SWAP(a) SwapAt(a, i, j);
    PARTICLE_ARRAYS_FOR_EACH(SWAP)
#undef SWAP
    if (hasRotationAxis)
        SwapAt(rotationAxis, i, j);
    if (hasBirthEmitAccumulator)
        SwapAt(birthEmitAccumulator, i, j);
}

// Overwrites the target and leaves the source in place, so the caller still has to shrink the
// count.
void ParticleArrays::Move(size_t from, size_t to)
{
#define MOVE(a) a[to] = a[from];
    PARTICLE_ARRAYS_FOR_EACH(MOVE)
#undef MOVE
    if (hasRotationAxis)
        rotationAxis[to] = rotationAxis[from];
    if (hasBirthEmitAccumulator)
        birthEmitAccumulator[to] = birthEmitAccumulator[from];
}

// The views own nothing, so the buffer must outlive them. Set the flags first: a particle takes 64
// bytes without the optional arrays and 80 with both.
void ParticleArrays::CreateViews(uint8_t* buffer, size_t count)
{
    uint8_t* cursor = buffer;
    View(position, cursor, count);
    View(velocity, cursor, count);
    View(animatedVelocity, cursor, count);
    View(rotation, cursor, count);
    View(angularVelocity, cursor, count);
    View(size, cursor, count);
    View(color, cursor, count);
    View(randomValue, cursor, count);
    View(lifetime, cursor, count);
    View(startLifetime, cursor, count);
    if (hasRotationAxis)
        View(rotationAxis, cursor, count);
    if (hasBirthEmitAccumulator)
        View(birthEmitAccumulator, cursor, count);
}

void ParticleArrays::CopyInto(ParticleArrays& view, size_t start) const
{
#define COPY(a) CopyArray(a, view.a, start);
    PARTICLE_ARRAYS_FOR_EACH(COPY)
#undef COPY
    if (view.hasRotationAxis && hasRotationAxis)
        CopyArray(rotationAxis, view.rotationAxis, start);
    if (view.hasBirthEmitAccumulator && hasBirthEmitAccumulator)
        CopyArray(birthEmitAccumulator, view.birthEmitAccumulator, start);
}
