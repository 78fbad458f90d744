#pragma once
// What the current or last batch holds, for the renderers that size their
// runs and for tests.
#include <cstdint>

// The shared index list of the static batch and the indices in it.
const uint16_t* GetStaticBatchIndices();
uint32_t GetStaticBatchIndexCount();
bool IsStaticBatchOpen();
bool IsDynamicBatchOpen();
