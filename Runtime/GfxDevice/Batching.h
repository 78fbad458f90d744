#pragma once
// What the current or last batch holds, for the renderers that size their
// runs and for tests.
#include <cstdint>

#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Numerics/Matrix4x4.h"

// The shared index list of the static batch and the indices in it.
const uint16_t* GetStaticBatchIndices();
uint32_t GetStaticBatchIndexCount();
bool IsStaticBatchOpen();
bool IsDynamicBatchOpen();

// The mesh code's CPU vertex-transform kernel (the one skinning uses), installed by the mesh
// renderer: count vertices of one stride from the channel pointers (null where absent) to the
// destination, the present channels packed in channel order, positions as points, normals and
// tangents through the 3 x 3 part. Dynamic batches send interleaved sources through it.
typedef void (*BatchVertexTransform)(const void* const channels[kShaderChannelCount], void* destination,
	const Matrix4x4f& matrix, int count, int stride);
void SetBatchVertexTransform(BatchVertexTransform transform);
