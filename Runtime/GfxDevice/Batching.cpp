// The device-independent batching operations of the GfxDevice base: static
// batches concatenate index ranges of one shared VBO, dynamic batches
// transform small meshes into one dynamic-VBO chunk.
#include "Runtime/GfxDevice/Batching.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
// Counted in indices, not bytes: the buffer takes 49152 * 2 = 98304 bytes.
const uint32_t kStaticBatchIndexCapacity = 49152;

// The static batch being built between BeginStaticBatching and EndStaticBatching. The meshes share
// one VBO, so their indices are copied unchanged and no vertices are touched.
struct StaticBatchState
{
	bool inBatch = false;
	uint64_t startTime = 0;
	ChannelAssigns channels;
	uint32_t indexCount = 0;
	uint32_t vertexCount = 0;
	uint32_t meshCount = 0;
	bool strips = false;
	// Starts at the largest value so that the first mesh's std::min takes that mesh's firstVertex.
	// vertexEnd is one past the last vertex and starts at 0 for the matching std::max.
	uint32_t firstVertex = std::numeric_limits<uint32_t>::max();
	uint32_t vertexEnd = 0;
	uint16_t* indices = nullptr;   // allocated on the first batch, kept for the run
};

// The dynamic batch being built. vertexWrite and indexWrite move through the memory GetChunk
// handed out, while indexStart stays put so that the strip join can tell the first indices of the
// chunk from later ones.
struct DynamicBatchState
{
	bool inBatch = false;
	uint64_t startTime = 0;
	ChannelAssigns channels;
	uint32_t maxVertices = 0, maxIndices = 0;
	uint32_t verticesWritten = 0, indicesWritten = 0;
	uint32_t meshCount = 0;
	bool strips = false;
	// Bytes per vertex in the chunk: the sum of the sizes of the channels in channelMask.
	uint32_t stride = 0;
	uint32_t channelMask = 0;
	uint8_t* vertexWrite = nullptr;
	uint16_t* indexWrite = nullptr;
	uint16_t* indexStart = nullptr;
};

StaticBatchState s_Static;
DynamicBatchState s_Dynamic;
BatchVertexTransform s_BatchVertexTransform = nullptr;

// Appends a mesh's indices, each plus the offset, joining strips with two
// degenerate triangles and padding odd strips to keep the winding.
uint16_t* AppendBatchIndices(uint16_t* out, const uint16_t* start, const uint16_t* source, uint32_t count, int offset,
	bool strips)
{
	// An empty mesh has to leave here, since the strip join below reads source[0].
	if (count == 0)
		return out;
	// With offset 0, the strips 0 1 2 and 4 5 6 7 come out as 0 1 2 2 2 4 4 5 6 7. The second mesh
	// then begins at place 6, and an even place is what keeps its winding.
	if (strips && out != start)
	{
		const uint16_t last = out[-1];
		*out++ = last;
		*out++ = (uint16_t)(source[0] + offset);
	}
	for (uint32_t i = 0; i < count; ++i)
		*out++ = (uint16_t)(source[i] + offset);
	// The mesh's own count decides the padding, as the join adds two indices and so leaves odd or
	// even unchanged.
	if (strips && (count & 1))
	{
		const uint16_t last = out[-1];
		*out++ = last;
	}
	return out;
}

void AddBatchStats(GfxDevice& device, uint32_t meshes, uint32_t indexCount, bool strips, uint32_t vertices, uint64_t start)
{
	GfxDeviceStats::Counters& counters = device.GetFrameStats().counters;
	counters.batches++;
	counters.batchedMeshes += meshes;
	// A strip's count includes the degenerate triangles from joins and padding: 10 indices count
	// as 8 triangles. The test against 2 keeps the unsigned subtraction from wrapping on an empty
	// batch.
	counters.batchedTriangles += strips ? (indexCount >= 2 ? indexCount - 2 : 0) : indexCount / 3;
	counters.batchedVertices += vertices;
	counters.batchTime += GetGfxTicks() - start;
}

// A sourceStride of 0 means that the channel's elements lie back to back, so the step is the
// channel's own size.
int ChannelStride(const VertexBufferData& vertices, int channel)
{
	return vertices.sourceStride ? vertices.sourceStride : GetVertexChannelSize(channel);
}

const uint8_t* ChannelSource(const VertexBufferData& vertices, int channel, uint32_t firstVertex)
{
	// The null test comes before the offset is added; otherwise a missing channel would look
	// present as soon as firstVertex is not 0.
	const uint8_t* data = static_cast<const uint8_t*>(vertices.channelData[channel]);
	if (!data)
		return nullptr;
	return data + (size_t)firstVertex * ChannelStride(vertices, channel);
}

// A byte copy of one of the channel sizes, spelled out so that it needs no call.
inline void CopyChannelBytes(uint8_t* out, const uint8_t* in, int size)
{
	switch (size)
	{
	case 4: std::memcpy(out, in, 4); break;
	case 8: std::memcpy(out, in, 8); break;
	case 12: std::memcpy(out, in, 12); break;
	case 16: std::memcpy(out, in, 16); break;
	default: std::memcpy(out, in, size); break;
	}
}

// How one channel of a dynamic-batch mesh goes into the chunk: zeros when the mesh lacks it,
// positions as points, normals and tangents as vectors (the rest of a tangent copied), the
// others copied.
struct ChannelWrite
{
	enum Kind { kZero, kPoint, kVector, kCopy };
	const uint8_t* in = nullptr;
	int stride = 0;
	int size = 0;
	Kind kind = kZero;

	// Writes one vertex's share of this channel and returns the place just past it, so that calls
	// chained over the channels lay out an interleaved vertex. The vertex number counts from the
	// mesh's firstVertex, which is already part of the in pointer.
	uint8_t* Write(const Matrix4x4f& m, uint32_t vertex, uint8_t* out) const
	{
		if (kind == kZero)
		{
			std::memset(out, 0, size);
			return out + size;
		}
		const uint8_t* from = in + (size_t)vertex * stride;
		if (kind == kCopy)
		{
			CopyChannelBytes(out, from, size);
			return out + size;
		}
		// Four floats leave room for a tangent's fourth component, which goes out as it came in
		// because just the first three are replaced. With a size of 12 the fourth is neither
		// filled nor written.
		float value[4];
		CopyChannelBytes(reinterpret_cast<uint8_t*>(value), from, size);
		const Vector3f xyz(value[0], value[1], value[2]);
		// Normals are not renormalised: the renderer asks the GPU to.
		const Vector3f moved = kind == kPoint ? m.MultiplyPoint3(xyz) : m.MultiplyVector3(xyz);
		value[0] = moved.x;
		value[1] = moved.y;
		value[2] = moved.z;
		CopyChannelBytes(out, reinterpret_cast<const uint8_t*>(value), size);
		return out + size;
	}
};

// Interleaved mesh data through the installed kernel; false (nothing written) without one or
// when the chunk has a channel the mesh lacks, which only the per-vertex path fills with zeros.
bool TransformInterleaved(const Matrix4x4f& m, const VertexBufferData& vertices, uint32_t firstVertex,
	uint32_t vertexCount, uint8_t* out)
{
	if (!s_BatchVertexTransform)
		return false;
	const void* sources[kShaderChannelCount] = {};
	for (int channel = 0; channel < kShaderChannelCount; ++channel)
	{
		// The array is indexed by channel, not packed, so channels outside the mask keep their
		// null entry.
		if (!(s_Dynamic.channelMask & (1u << channel)))
			continue;
		sources[channel] = ChannelSource(vertices, channel, firstVertex);
		if (!sources[channel])
			return false;
	}
	// The kernel gets a single stride for its sources, which is why DynamicBatchMesh tries this
	// path just for a nonzero sourceStride.
	s_BatchVertexTransform(sources, out, m, (int)vertexCount, vertices.sourceStride);
	return true;
}

ChannelWrite MakeChannelWrite(const VertexBufferData& vertices, int channel, uint32_t firstVertex)
{
	ChannelWrite write;
	write.in = ChannelSource(vertices, channel, firstVertex);
	write.stride = ChannelStride(vertices, channel);
	write.size = GetVertexChannelSize(channel);
	// Missing data is tested first, so a position or normal the mesh lacks becomes zeros instead
	// of being read through a null pointer.
	if (!write.in)
		write.kind = ChannelWrite::kZero;
	else if (channel == kShaderChannelVertex)
		write.kind = ChannelWrite::kPoint;
	else if (channel == kShaderChannelNormal || channel == kShaderChannelTangent)
		write.kind = ChannelWrite::kVector;
	else
		write.kind = ChannelWrite::kCopy;
	return write;
}
}

// A null transform sends later meshes through the per-vertex path.
void SetBatchVertexTransform(BatchVertexTransform transform)
{
	s_BatchVertexTransform = transform;
}

// The indices and their count stay readable after EndStaticBatching, until the next
// BeginStaticBatching resets the count. The pointer is null before the first successful
// allocation.
const uint16_t* GetStaticBatchIndices()
{
	return s_Static.indices;
}

uint32_t GetStaticBatchIndexCount()
{
	return s_Static.indexCount;
}

bool IsStaticBatchOpen()
{
	return s_Static.inBatch;
}

bool IsDynamicBatchOpen()
{
	return s_Dynamic.inBatch;
}

void GfxDevice::BeginStaticBatching(const ChannelAssigns& channels, bool strips)
{
	if (!s_Static.indices)
	{
		void* memory = nullptr;
		// If the allocation fails, indices stays null and inBatch becomes false, so
		// StaticBatchMesh and EndStaticBatching do nothing. The next BeginStaticBatching tries
		// again.
		if (posix_memalign(&memory, 32, kStaticBatchIndexCapacity * sizeof(uint16_t)) != 0)
			memory = nullptr;
		s_Static.indices = static_cast<uint16_t*>(memory);
	}
	s_Static.startTime = GetGfxTicks();
	s_Static.channels = channels;
	s_Static.indexCount = s_Static.vertexCount = s_Static.meshCount = 0;
	s_Static.strips = strips;
	s_Static.firstVertex = std::numeric_limits<uint32_t>::max();
	s_Static.vertexEnd = 0;
	s_Static.inBatch = s_Static.indices != nullptr;
}

void GfxDevice::StaticBatchMesh(uint32_t firstVertex, uint32_t vertexCount, const IndexBufferData& indices,
	uint32_t firstIndexByte, uint32_t indexCount)
{
	if (!s_Static.inBatch)
		return;
	s_Static.vertexCount += vertexCount;
	s_Static.firstVertex = std::min(s_Static.firstVertex, firstVertex);
	s_Static.vertexEnd = std::max(s_Static.vertexEnd, firstVertex + vertexCount);
	// firstIndexByte is a byte offset, so it is added before the cast: 12 skips six indices.
	const uint16_t* source = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(indices.indices) + firstIndexByte);
	uint16_t* end = AppendBatchIndices(s_Static.indices + s_Static.indexCount, s_Static.indices, source, indexCount, 0,
		s_Static.strips);
	s_Static.indexCount = (uint32_t)(end - s_Static.indices);
	s_Static.meshCount++;
}

void GfxDevice::EndStaticBatching(VBO& vbo, const float matrix[16], uint32_t transformType, uint32_t triangleCount,
	uint32_t missingChannels, uint32_t extra)
{
	if (!s_Static.inBatch)
		return;
	SetWorldMatrixAndType(matrix, transformType);
	// The vertex range may span gaps, while vertexCount is the sum over the meshes: vertices 100
	// to 110 and 200 to 220 give the range 100 to 220 and a count of 30.
	vbo.DrawCustomIndexed(s_Static.channels, s_Static.indices, s_Static.indexCount,
		s_Static.strips ? kTopologyTriangleStrip : kTopologyTriangles, triangleCount, s_Static.firstVertex,
		s_Static.vertexEnd, s_Static.vertexCount, missingChannels, extra);
	AddBatchStats(*this, s_Static.meshCount, s_Static.indexCount, s_Static.strips, s_Static.vertexCount, s_Static.startTime);
	s_Static.inBatch = false;
}

// Resets the batch and asks the dynamic VBO for a chunk of the given maximum size.
// DynamicBatchMesh and EndDynamicBatching do not test inBatch, so a caller that gets false must
// not call them.
bool GfxDevice::BeginDynamicBatching(const ChannelAssigns& channels, uint32_t channelMask, uint32_t maxVertices,
	uint32_t maxIndices, bool strips)
{
	s_Dynamic.startTime = GetGfxTicks();
	s_Dynamic.channels = channels;
	s_Dynamic.maxVertices = maxVertices;
	s_Dynamic.maxIndices = maxIndices;
	s_Dynamic.strips = strips;
	s_Dynamic.verticesWritten = s_Dynamic.indicesWritten = s_Dynamic.meshCount = 0;
	s_Dynamic.channelMask = channelMask;
	s_Dynamic.stride = 0;
	for (int channel = 0; channel < kShaderChannelCount; ++channel)
		if (channelMask & (1u << channel))
			s_Dynamic.stride += GetVertexChannelSize(channel);
	void* vertexMemory = nullptr;
	void* indexMemory = nullptr;
	s_Dynamic.inBatch = GetDynamicVBO().GetChunk(channelMask, maxVertices, maxIndices,
		strips ? kDrawIndexedTriangleStrip : kDrawIndexedTriangles, &vertexMemory, &indexMemory);
	s_Dynamic.vertexWrite = static_cast<uint8_t*>(vertexMemory);
	s_Dynamic.indexWrite = s_Dynamic.indexStart = static_cast<uint16_t*>(indexMemory);
	return s_Dynamic.inBatch;
}

void GfxDevice::DynamicBatchMesh(const float matrix[16], const VertexBufferData& vertices, uint32_t firstVertex,
	uint32_t vertexCount, const IndexBufferData& indices, uint32_t firstIndexByte, uint32_t indexCount)
{
	const uint16_t* source = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(indices.indices) + firstIndexByte);
	// Moves the mesh's indices to where its vertices land in the chunk. With 30 vertices written
	// and firstVertex 100 the offset is -70, so index 105 becomes 35; it has to be signed for
	// this.
	const int offset = (int)s_Dynamic.verticesWritten - (int)firstVertex;
	uint16_t* end = AppendBatchIndices(s_Dynamic.indexWrite, s_Dynamic.indexStart, source, indexCount, offset, s_Dynamic.strips);
	// Taken from the pointers rather than indexCount, so that join and padding indices are counted
	// too.
	s_Dynamic.indicesWritten += (uint32_t)(end - s_Dynamic.indexWrite);
	s_Dynamic.indexWrite = end;

	// Interleaved into the chunk in channel order, for the chunk's channels. What each
	// channel does is settled once a mesh, not once a vertex.
	const Matrix4x4f m(matrix);
	if (vertices.sourceStride != 0 && TransformInterleaved(m, vertices, firstVertex, vertexCount, s_Dynamic.vertexWrite))
		s_Dynamic.vertexWrite += (size_t)vertexCount * s_Dynamic.stride;
	else
	{
		// Filled in ascending channel order, which sets the order of the channels within each
		// vertex of the chunk.
		ChannelWrite writes[kShaderChannelCount];
		int writeCount = 0;
		for (int channel = 0; channel < kShaderChannelCount; ++channel)
			if (s_Dynamic.channelMask & (1u << channel))
				writes[writeCount++] = MakeChannelWrite(vertices, channel, firstVertex);
		uint8_t* out = s_Dynamic.vertexWrite;
		for (uint32_t v = 0; v < vertexCount; ++v)
			for (int i = 0; i < writeCount; ++i)
				out = writes[i].Write(m, v, out);
		s_Dynamic.vertexWrite = out;
	}
	// Raised after the indices were appended, since their offset needs the count from before this
	// mesh.
	s_Dynamic.verticesWritten += vertexCount;
	s_Dynamic.meshCount++;
}

void GfxDevice::EndDynamicBatching(uint32_t transformType, uint32_t primitiveCount)
{
	DynamicVBO& dynamic = GetDynamicVBO();
	// Gives back the chunk with the amounts really written, which may be below the maximum asked
	// for, before it is drawn.
	dynamic.ReleaseChunk(s_Dynamic.verticesWritten, s_Dynamic.indicesWritten);
	// Each mesh's matrix was applied while its vertices were copied, so the draw uses the
	// identity; another world matrix would move them twice.
	SetWorldMatrixAndType(Matrix4x4f::identity.GetPtr(), transformType);
	dynamic.DrawChunk(s_Dynamic.channels, primitiveCount);
	AddBatchStats(*this, s_Dynamic.meshCount, s_Dynamic.indicesWritten, s_Dynamic.strips, s_Dynamic.verticesWritten,
		s_Dynamic.startTime);
	s_Dynamic.inBatch = false;
}
