/*
 * Holds the process-wide generators; slot i has seed i + 1 at construction and again after a
 * reset, which restarts its sequence.
 */
#include "Runtime/Numerics/RandomGenerator.h"

namespace
{
RandomGenerator gGenerators[kGlobalRandomGeneratorCount] = {
    RandomGenerator(1), RandomGenerator(2), RandomGenerator(3), RandomGenerator(4), RandomGenerator(5) };
}

RandomGenerator& GetGlobalRandomGenerator(int index)
{
    // index must lie in 0 to 4.
    return gGenerators[index];
}

void ResetGlobalRandomGenerators()
{
    for (int i = 0; i < kGlobalRandomGeneratorCount; ++i)
        gGenerators[i].SetSeed((uint32_t)(i + 1));
}
