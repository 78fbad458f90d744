/*
 * Points the fixed-function client arrays at vertex data and draws mesh buffers and dynamic chunks
 * with them. Both paths build a channel layout, bind or unbind GL_ARRAY_BUFFER, and then call
 * SetupClientArraysES1, in that order, because GL records the buffer binding at the moment a
 * pointer is set. Mesh buffers keep a copy in memory and, unless they are dynamic, a GL buffer
 * filled from it; dynamic chunks are drawn straight from memory. The record of enabled arrays is
 * shared by the whole file and holds only while client state is changed through these functions.
 */
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include <GLES/gl.h>
#include <algorithm>
#include <cstring>

namespace
{
// One bit per array index: positions plus the coordinates of unit 0 give 1 + 8 = 9.
// ResetClientArraysES1 brings it back in line with GL.
uint32_t s_EnabledArrays = 0;

const int kArrayVertex = 0, kArrayColor = 1, kArrayNormal = 2, kArrayTexCoord0 = 3;
// 3 + 8 = 11 arrays, which fits the 32-bit masks.
const int kArrayCount = kArrayTexCoord0 + (int)GfxDeviceGLES::kMaxUnits;


void EnableArray(int array, bool on)
{
	GLenum cap = GL_TEXTURE_COORD_ARRAY;
	switch (array)
	{
	case kArrayVertex: cap = GL_VERTEX_ARRAY; break;
	case kArrayColor: cap = GL_COLOR_ARRAY; break;
	case kArrayNormal: cap = GL_NORMAL_ARRAY; break;
	// Coordinate arrays are switched per client unit, so the unit is selected first: array 4 is
	// unit 1. The selection is left in place afterwards.
	default: glClientActiveTexture(GL_TEXTURE0 + array - kArrayTexCoord0); break;
	}
	if (on)
		glEnableClientState(cap);
	else
		glDisableClientState(cap);
}

void PointArray(int array, int channel, int size, const ChannelLayoutES2& layout, const uint8_t* base)
{
	// With a GL buffer bound, base is null and this is a byte offset into the buffer; otherwise it
	// is an address in memory.
	const void* pointer = base + layout.offsets[channel];
	const GLenum type = kChannelFormatsES2[channel].type;
	switch (array)
	{
	case kArrayVertex: glVertexPointer(size, type, layout.stride, pointer); break;
	// ES 1.x accepts only four colour components, so size is not used here; normals below are
	// fixed at three and take no size at all.
	case kArrayColor: glColorPointer(4, type, layout.stride, pointer); break;
	case kArrayNormal: glNormalPointer(type, layout.stride, pointer); break;
	default:
		glClientActiveTexture(GL_TEXTURE0 + array - kArrayTexCoord0);
		glTexCoordPointer(size, type, layout.stride, pointer);
		break;
	}
}

int TexCoordUnits()
{
	// ES 1.1 guarantees two units, so a lower reported count still gives 2. A count of 4 stays 4,
	// and 16 is cut to 8.
	return gGraphicsCaps.maxTexUnits > 2 ? std::min(gGraphicsCaps.maxTexUnits, (int)GfxDeviceGLES::kMaxUnits) : 2;
}

}

// Works out a source channel for each array first, then switches and points the arrays. Arrays
// left without a source are disabled, and GL uses its current colour, normal or coordinate for
// them.
void SetupClientArraysES1(GfxDeviceGLES& device, const ChannelAssigns& channels, const ChannelLayoutES2& layout,
	const uint8_t* base, uint32_t missingChannels)
{
	const uint32_t inputs = InputsWithoutMissingChannelsES2(channels, missingChannels);

	// Which channel (and how many components of it) each client array reads.
	struct Source
	{
		// An array that keeps this value is switched off below.
		int channel = kShaderChannelNone;
		int size = 0;
	} sources[kArrayCount];
	// Leaves the array without a source if the input is unused or its channel number is out of
	// range.
	auto bindInput = [&](int input, int array) {
		if (!(inputs & (1u << input)))
			return;
		const int channel = channels.GetSourceForTarget(input);
		if (channel >= 0 && channel < kShaderChannelCount)
			sources[array] = { channel, kChannelFormatsES2[channel].size };
	};
	bindInput(1, kArrayVertex);
	bindInput(2, kArrayColor);
	bindInput(3, kArrayNormal);
	// Generated coordinates need the channel itself in the mesh, whichever input it is assigned
	// to, so they are tested against source channels and not against inputs.
	const uint32_t present = channels.GetSourceMap() & ~missingChannels;
	for (int unit = 0; unit < TexCoordUnits(); ++unit)
	{
		// Unit 2, for example, takes input 7 into array 5. A generated source below replaces this
		// one, but if its channel is missing the ordinary coordinates stay.
		bindInput(5 + unit, kArrayTexCoord0 + unit);
		// Generated coordinates: the texture matrix turns positions or normals into them.
		if (device.IsPositionRequiredForTexGen(unit) && (present & (1u << kShaderChannelVertex)))
			sources[kArrayTexCoord0 + unit] = { kShaderChannelVertex, 3 };
		else if (device.IsNormalRequiredForTexGen(unit) && (present & (1u << kShaderChannelNormal)))
			sources[kArrayTexCoord0 + unit] = { kShaderChannelNormal, 3 };
	}

	uint32_t wanted = 0;
	for (int array = 0; array < kArrayCount; ++array)
		if (sources[array].channel != kShaderChannelNone)
			wanted |= 1u << array;
	for (int array = 0; array < kArrayCount; ++array)
	{
		const uint32_t bit = 1u << array;
		// Only arrays whose state differs are switched. Pointers are set on every call, since the
		// base address, the layout or the bound buffer may have changed.
		if ((wanted & bit) != (s_EnabledArrays & bit))
			EnableArray(array, (wanted & bit) != 0);
		if (wanted & bit)
			PointArray(array, sources[array].channel, sources[array].size, layout, base);
	}
	s_EnabledArrays = wanted;
}

void ResetClientArraysES1()
{
	// Disables everything without looking at s_EnabledArrays, so it also works when GL's state is
	// unknown.
	glDisableClientState(GL_VERTEX_ARRAY);
	glDisableClientState(GL_COLOR_ARRAY);
	glDisableClientState(GL_NORMAL_ARRAY);
	for (int unit = 0; unit < std::min(std::max(gGraphicsCaps.maxTexUnits, 1), (int)GfxDeviceGLES::kMaxUnits); ++unit)
	{
		glClientActiveTexture(GL_TEXTURE0 + unit);
		glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	}
	glClientActiveTexture(GL_TEXTURE0);
	s_EnabledArrays = 0;
}

uint32_t GetEnabledClientArraysES1()
{
	return s_EnabledArrays;
}

// --- Mesh buffers ---

GLESVBO::~GLESVBO()
{
	Cleanup();
}

void GLESVBO::Upload()
{
	glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffer);
	glBufferData(GL_ARRAY_BUFFER, m_VertexDataSize, m_VertexCopy.get(), GL_STATIC_DRAW);
	// While a buffer is bound, GL takes array pointers as offsets into it, so later draws from
	// memory need it unbound.
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	GfxDeviceStats::Counters& counters = m_Device.GetFrameStats().counters;
	counters.vertexBufferUploads++;
	counters.vertexBufferUploadBytes += m_VertexDataSize;
}

void GLESVBO::UpdateVertexData(const VertexBufferData& buffer)
{
	const int size = GetVertexDataSize(buffer);
	// The copy is reused while the size stays the same. An empty mesh still allocates one byte, so
	// that a non-null copy means the data was taken.
	if ((size != m_VertexDataSize || !m_VertexCopy) && !m_VertexCopy.Allocate(std::max(size, 1)))
	{
		m_VertexDataSize = 0;
		return;
	}
	m_VertexDataSize = size;
	m_Stride = CopyVertexStreams(buffer, m_VertexCopy.get());
	// Rebuilt from the streams present in this update, so channels the mesh no longer has drop out
	// of the layout.
	m_ChannelMask = 0;
	for (int channel = 0; channel < kShaderChannelCount; ++channel)
		if (buffer.channelData[channel])
			m_ChannelMask |= 1u << channel;
	m_Layout = MakeChannelLayoutES2(m_ChannelMask, m_Stride, buffer.vertexCount, 0);
	if (m_StreamMode == kStreamModeDynamic)
	{
		// Written every frame: drawn straight from the copy, no GL buffer.
		if (m_VertexBuffer)
			glDeleteBuffers(1, &m_VertexBuffer);
		// Zero makes Draw and UnmapVertexStream treat the memory copy as the only source.
		m_VertexBuffer = 0;
		return;
	}
	if (!m_VertexBuffer)
		glGenBuffers(1, &m_VertexBuffer);
	Upload();
}

void GLESVBO::UpdateIndexData(const IndexBufferData& buffer)
{
	// Only the pointer is kept. The caller's indices must stay alive and in place for as long as
	// DrawVBO may be called.
	m_IndexData = buffer.indices;
	m_IndexCount = buffer.count;
	m_IndexElementSize = buffer.elementSize;
}

void GLESVBO::Draw(const void* indices, uint32_t indexCount, int topology, uint32_t triangleCount, uint32_t vertexCount,
	const ChannelAssigns& channels, uint32_t missingChannels)
{
	if (!m_VertexCopy && !m_VertexBuffer)
		return;
	// For dynamic meshes this binds 0, so the arrays take memory addresses. It must precede the
	// array setup, which passes a null base when a buffer is bound.
	glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffer);
	SetupClientArraysES1(m_Device, channels, m_Layout, m_VertexBuffer ? nullptr : m_VertexCopy.get(), missingChannels);
	DrawIndexedES2(m_Device, indices, indexCount, topology, triangleCount, vertexCount);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GLESVBO::DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
	uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels,
	uint32_t reservedA, uint32_t reservedB)
{
	if (!m_IndexData)
		return;
	// The start is in bytes, not indices: with 16-bit indices, index 30 is at byte 60.
	Draw((const uint8_t*)m_IndexData + firstIndexByte, indexCount, topology, triangleCount, vertexCount, channels,
		missingChannels);
}

void GLESVBO::DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount,
	int topology, uint32_t triangleCount, uint32_t vertexRangeBegin, uint32_t vertexRangeEnd, uint32_t vertexCount,
	uint32_t missingChannels, uint32_t reserved)
{
	Draw(indices, indexCount, topology, triangleCount, vertexCount, channels, missingChannels);
}

// Hands out the memory copy, not GL memory, so writes reach a GL buffer only through
// UnmapVertexStream. Without a copy it returns false and leaves outData alone.
bool GLESVBO::MapVertexStream(VertexBufferData& outData)
{
	if (!m_VertexCopy)
		return false;
	if (m_VertexBuffer)
		glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffer);
	DescribeMappedVertexStream(outData, m_VertexCopy.get(), m_ChannelMask, m_Layout, m_Stride);
	m_IsMapped = true;
	return true;
}

void GLESVBO::UnmapVertexStream()
{
	m_IsMapped = false;
	// The whole copy is sent again, however little was written. Dynamic meshes need no upload
	// because they are drawn from the copy.
	if (m_VertexBuffer)
		Upload();
}

// Makes a new buffer from the memory copy without deleting the old name, which suits a context
// whose buffers are already gone. Called while the old buffer still exists, it would leak it.
void GLESVBO::Recreate()
{
	if (m_StreamMode == kStreamModeDynamic || !m_VertexCopy)
		return;
	glGenBuffers(1, &m_VertexBuffer);
	Upload();
}

void GLESVBO::Cleanup()
{
	if (m_VertexBuffer)
		glDeleteBuffers(1, &m_VertexBuffer);
	// With the name zeroed and the copy released, Draw returns early and a second Cleanup finds
	// nothing to delete.
	m_VertexBuffer = 0;
	m_VertexCopy.reset();
}

// --- Dynamic geometry ---

void DynamicGLESVBO::DrawChunk(const ChannelAssigns& channels, uint32_t primitiveCount)
{
	if (!m_LastChunkChannels)
		return;
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	ChannelLayoutES2 layout = MakeChannelLayoutES2(m_LastChunkChannels, m_LastChunkStride, m_LastChunkVertices, 0);
	// The missing channels are those the assignments read but the chunk did not write: sources
	// 1011 and chunk 0011 in binary leave 1000.
	SetupClientArraysES1(m_Device, channels, layout, GetVertexData(), channels.GetSourceMap() & ~m_LastChunkChannels);
	m_Device.BeforeDrawCall(false);
	const uint64_t start = GetGfxTicks();
	switch (m_LastRenderMode)
	{
	case kDrawIndexedTriangles: glDrawElements(GL_TRIANGLES, m_LastChunkIndices, GL_UNSIGNED_SHORT, GetIndexData()); break;
	case kDrawTriangleStrip: glDrawArrays(GL_TRIANGLE_STRIP, 0, m_LastChunkVertices); break;
	case kDrawQuads:
		// The index table is built on the first quad draw and reused, since the pattern is the
		// same for every chunk.
		if (!m_QuadIndices)
		{
			m_QuadIndices.reset(new uint16_t[kQuadCount * 6]);
			FillQuadIndices(m_QuadIndices.get(), kQuadCount);
		}
		// Four vertices become six indices, so 12 vertices give 18. A chunk may hold at most
		// kQuadCount * 4 vertices, or the draw would read past the table.
		glDrawElements(GL_TRIANGLES, m_LastChunkVertices / 2 * 3, GL_UNSIGNED_SHORT, m_QuadIndices.get());
		break;
	case kDrawIndexedTriangleStrip: glDrawElements(GL_TRIANGLE_STRIP, m_LastChunkIndices, GL_UNSIGNED_SHORT, GetIndexData()); break;
	default: break;
	}
	m_Device.GetFrameStats().AddDrawCall(primitiveCount, m_LastChunkVertices, 0, false, GetGfxTicks() - start);
}
