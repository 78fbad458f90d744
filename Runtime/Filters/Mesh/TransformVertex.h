#pragma once
// Transforms a strided mesh range by one matrix into tightly packed vertices
// (position, normal, colour, UV0, UV1, tangent, each when given): the batching
// path's vertex copy.
#include <cstdint>

#include "Runtime/Numerics/Matrix4x4.h"

struct TransformVertexSource
{
    const void* positions;
    const void* normals;
    const void* colors;
    const void* uv0;
    const void* uv1;
    const void* tangents;
};

// Picks a kernel when the channels lie interleaved in channel order after the
// position, else runs the general routine.
void TransformVerticesStrided(const TransformVertexSource& source, void* destination, const Matrix4x4f& matrix,
                              int count, int stride);
void TransformVerticesGeneric(const TransformVertexSource& source, void* destination, const Matrix4x4f& matrix,
                              int count, int stride);

// The dynamic-batching form (channel pointers in channel order, null where absent): the kernels
// when the present channels lie one after another from the position, else the general routine.
void TransformBatchVertices(const void* const channels[6], void* destination, const Matrix4x4f& matrix, int count,
                            int stride);
