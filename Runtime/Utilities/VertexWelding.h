#pragma once
// Merges vertices with identical positions (and matching attribute records)
// and rewrites a 16-bit index buffer to the survivors.

#include "Runtime/Numerics/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstdint>

// Four floats compared within 1e-6, then four integers compared exactly.
struct WeldVertexAttributes
{
    float values[4];
    int32_t ids[4];
};

// True when at least one vertex was merged. False when every vertex is unique
// (the arrays keep their contents, remap is the identity) and when the input is
// refused with a logged error: more vertices than 16-bit indices address, an
// index past the vertex count, or attributes that are not one per vertex.
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<WeldVertexAttributes>& attributes,
                  dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap);
bool WeldVertexPositions(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices,
                         dynamic_array<uint16_t>& remap);

// The smallest power of two not below n; 1 for 0 and 1.
uint32_t NextPowerOfTwo(uint32_t n);
uint32_t HashVertexPosition(const Vector3f& position);
