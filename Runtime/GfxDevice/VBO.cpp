/*
 * Computes vertex layouts, interleaves separate vertex channels into one stream, and hands out
 * client memory for geometry built on the fly. One table of channel sizes underlies all strides
 * and offsets, and present channels are packed in channel order without gaps. A dynamic chunk is
 * opened by GetChunk, filled by the caller and closed by ReleaseChunk, which records the actual
 * counts and the channel offsets. One chunk can be open at a time, and its blocks are reused by
 * the next one, growing when a request exceeds their capacity.
 */
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
// Bytes per vertex for each channel, indexed by channel number. Copying, strides and offsets all
// read this table, so a change here alters every layout together.
constexpr int kVertexChannelSizes[kShaderChannelCount] = { 12, 12, 4, 8, 8, 16 };

// The stride of every channel mask, summed once at compile time: a mesh's streams are laid out
// again (four strides each time) whenever its channels change.
struct MaskStrides
{
	int of[1 << kShaderChannelCount];
	// The table must start zeroed, because the loop adds each channel's size to its entry.
	constexpr MaskStrides() : of()
	{
		for (uint32_t mask = 0; mask < (1u << kShaderChannelCount); ++mask)
			for (int channel = 0; channel < kShaderChannelCount; ++channel)
				if (mask & (1u << channel))
					of[mask] += kVertexChannelSizes[channel];
	}
};
constexpr MaskStrides kMaskStrides;
}

int GetVertexChannelSize(int channel)
{
	return kVertexChannelSizes[channel];
}

// For example, mask 0xB names channels 0, 1 and 3 and gives 12 + 12 + 8 = 32; an empty mask gives
// 0.
int GetChannelMaskStride(uint32_t channelMask)
{
	// Bits above the channels name none.
	return kMaskStrides.of[channelMask & ((1u << kShaderChannelCount) - 1)];
}

void StreamInfo::Reset(uint32_t mask, uint32_t alignment)
{
	channelMask = mask;
	offset = 0;
	// The stride is derived from the mask here, so code that changes the mask alone would leave
	// the two out of step.
	stride = GetChannelMaskStride(mask);
	align = alignment;
}

void InitVertexStreams(VertexBufferData& data)
{
	for (StreamInfo& stream : data.streams)
		stream.Reset(0, kVertexStreamAlignment);
}

// --- VBO helpers ---

int VBO::GetVertexStreamsSize(const VertexBufferData& buffer)
{
	int size = 0;
	// Presence is judged by a non-null channel pointer, not by a mask.
	for (int channel = 0; channel < kShaderChannelCount; ++channel)
		if (buffer.channelData[channel])
			size += kVertexChannelSizes[channel];
	return size;
}

int VBO::GetVertexDataSize(const VertexBufferData& buffer)
{
	return GetVertexStreamsSize(buffer) * buffer.vertexCount;
}

int VBO::GetIndexDataSize(const IndexBufferData& buffer)
{
	// Without an index pointer the size is 0, whatever the count says.
	return buffer.indices ? buffer.count * buffer.elementSize : 0;
}

// Writes vertex after vertex, taking each present channel in turn. The destination must hold
// GetVertexDataSize bytes, but the return value is the size of one vertex: with channels 0 and 3
// it is 20, and vertex 2 starts at byte 40.
int VBO::CopyVertexStreams(const VertexBufferData& source, void* destination)
{
	const uint8_t* channelSource[kShaderChannelCount];
	int channelStep[kShaderChannelCount];
	for (int channel = 0; channel < kShaderChannelCount; ++channel)
	{
		channelSource[channel] = (const uint8_t*)source.channelData[channel];
		// A non-zero source stride means the channels are interleaved and all advance by it; zero
		// means each channel is its own tightly packed array.
		channelStep[channel] = source.sourceStride ? source.sourceStride : kVertexChannelSizes[channel];
	}
	uint8_t* out = (uint8_t*)destination;
	for (int vertex = 0; vertex < source.vertexCount; ++vertex)
	{
		for (int channel = 0; channel < kShaderChannelCount; ++channel)
		{
			if (!channelSource[channel])
				continue;
			std::memcpy(out, channelSource[channel], kVertexChannelSizes[channel]);
			out += kVertexChannelSizes[channel];
			channelSource[channel] += channelStep[channel];
		}
	}
	return GetVertexStreamsSize(source);
}

// --- Dynamic VBO ---

static const size_t kChunkGranularity = 1024;

static size_t RoundUpToChunk(size_t bytes)
{
	// Rounds up to a multiple of 1024: 1025 becomes 2048, while 0 and 1024 stay as they are.
	return (bytes + kChunkGranularity - 1) / kChunkGranularity * kChunkGranularity;
}

const DynamicMemoryRules kDynamicMemoryRulesES2 = { 8096, 4096, 32, 32, true };
const DynamicMemoryRules kDynamicMemoryRulesES1 = { 32768, 8096, 32, 4, false };

size_t ClientMemoryDynamicVBO::GetChunkVertexBytes(uint32_t stride, uint32_t maxVertices) const
{
	// A request for 0 vertices reserves room for 8. The cast makes the product size_t wide.
	const size_t bytes = (size_t)(maxVertices ? maxVertices : 8) * stride;
	if (m_Rules.wholeKilobytes)
		return RoundUpToChunk(bytes);
	// Channel sizes are multiples of 4, so a remainder here is 4 and adding 4 reaches a multiple
	// of 8: three vertices of 12 bytes take 36, rounded to 40.
	return bytes % 8 ? bytes + 4 : bytes;
}

size_t ClientMemoryDynamicVBO::GetChunkIndexBytes(uint32_t maxIndices) const
{
	const size_t bytes = (size_t)maxIndices * 2;
	return m_Rules.wholeKilobytes ? RoundUpToChunk(bytes) : bytes;
}

// Writes six indices per quad, two triangles that share the diagonal from its first to its third
// vertex. Quad 1 starts at vertex 4 and gives 5, 6, 4, 6, 7, 4. Indices are 16-bit, so beyond
// 16384 quads they would wrap.
void FillQuadIndices(uint16_t* out, int quadCount)
{
	for (int quad = 0; quad < quadCount; ++quad, out += 6)
	{
		const uint16_t v = (uint16_t)(quad * 4);
		out[0] = (uint16_t)(v + 1);
		out[1] = (uint16_t)(v + 2);
		out[2] = v;
		out[3] = (uint16_t)(v + 2);
		out[4] = (uint16_t)(v + 3);
		out[5] = v;
	}
}

bool VertexCopyBlock::Allocate(size_t bytes)
{
	// The old block goes first, so its contents are lost and a failed allocation leaves the object
	// empty.
	reset();
	m_Data = (uint8_t*)AllocateAlignedWithLabel(bytes, 32, kMemVertexData, kAllocateOptionNone, __FILE__, __LINE__);
	return m_Data != nullptr;
}

void VertexCopyBlock::reset()
{
	if (m_Data)
		ReleaseWithLabel(m_Data, kMemVertexData);
	m_Data = nullptr;
}

static uint8_t* AllocateDynamicMemory(size_t bytes, int alignment)
{
	return (uint8_t*)AllocateAlignedWithLabel(bytes, alignment, kMemDynamicGeometry,
		kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

// The first blocks have the rules' own sizes, whole kilobytes or not.
ClientMemoryDynamicVBO::ClientMemoryDynamicVBO(const DynamicMemoryRules& rules) : m_Rules(rules)
{
	m_VertexMemory = AllocateDynamicMemory(rules.initialVertexBytes, rules.vertexAlignment);
	// A failed allocation records capacity 0, so the next request tries again.
	m_VertexCapacity = m_VertexMemory ? rules.initialVertexBytes : 0;
	m_IndexMemory = AllocateDynamicMemory(rules.initialIndexBytes, rules.indexAlignment);
	m_IndexCapacity = m_IndexMemory ? rules.initialIndexBytes : 0;
}

ClientMemoryDynamicVBO::~ClientMemoryDynamicVBO()
{
	if (m_VertexMemory)
		ReleaseWithLabel(m_VertexMemory, kMemDynamicGeometry);
	if (m_IndexMemory)
		ReleaseWithLabel(m_IndexMemory, kMemDynamicGeometry);
}

// Makes the block at least as large as asked and never shrinks it. On failure it returns null and
// leaves the pointer and capacity as they were. Growth can move the block, which invalidates
// pointers handed out earlier.
uint8_t* ClientMemoryDynamicVBO::Grow(uint8_t*& memory, size_t& capacity, size_t bytes, int alignment)
{
	if (bytes <= capacity && memory)
		return memory;
	const size_t size = m_Rules.wholeKilobytes ? RoundUpToChunk(bytes) : bytes;
	uint8_t* grown;
	if (m_Rules.wholeKilobytes || !memory)
	{
		// The new block is obtained before the old one is released, so the old one survives a
		// failure. Nothing is copied: a chunk's contents are written afresh after it is opened.
		grown = AllocateDynamicMemory(size, alignment);
		if (grown && memory)
			ReleaseWithLabel(memory, kMemDynamicGeometry);
	}
	else
	{
		grown = (uint8_t*)ReallocateAlignedWithLabel(memory, size, alignment, kMemDynamicGeometry,
			kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
	}
	if (!grown)
		return nullptr;
	memory = grown;
	capacity = size;
	return memory;
}

void* ClientMemoryDynamicVBO::GetVertexMemory(size_t bytes)
{
	return Grow(m_VertexMemory, m_VertexCapacity, bytes, m_Rules.vertexAlignment);
}

void* ClientMemoryDynamicVBO::GetIndexMemory(size_t bytes)
{
	return Grow(m_IndexMemory, m_IndexCapacity, bytes, m_Rules.indexAlignment);
}

bool ClientMemoryDynamicVBO::GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int renderMode,
	void** outVertices, void** outIndices)
{
	if (m_IsLocked)
	{
		ErrorString("DynamicVBO chunk requested while the previous one is still open");
		return false;
	}
	if (renderMode == kDrawQuads && maxVertices > kMaxQuadVertices)
	{
		ErrorString("DynamicVBO quad chunk exceeds the quad index list");
		return false;
	}
	uint32_t stride = (uint32_t)GetChannelMaskStride(channelMask);
	size_t vertexBytes = GetChunkVertexBytes(stride, maxVertices);
	bool indexed = UsesIndices(renderMode) && maxIndices > 0;
	// Keeps the byte count, two per index, within 32 bits.
	if (indexed && maxIndices > std::numeric_limits<uint32_t>::max() / 2)
		return false;
	void* vertices = GetVertexMemory(vertexBytes);
	void* indices = indexed ? GetIndexMemory(GetChunkIndexBytes(maxIndices)) : nullptr;
	// Both blocks are secured before any chunk state changes, so a failure leaves no chunk open
	// and keeps the record of the last one.
	if (!vertices || (indexed && !indices))
		return false;
	m_IsLocked = true;
	m_LastRenderMode = renderMode;
	m_LastChunkChannels = channelMask;
	m_LastChunkStride = stride;
	m_MaxVertices = maxVertices ? maxVertices : 8;
	m_MaxIndices = indexed ? maxIndices : 0;
	*outVertices = vertices;
	// For a chunk without indices the caller's index pointer is left untouched.
	if (indexed)
		*outIndices = indices;
	return true;
}

void ClientMemoryDynamicVBO::ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices)
{
	if (!m_IsLocked)
	{
		ErrorString("DynamicVBO chunk released without being requested");
		return;
	}
	// The chunk is closed before the counts are checked, so an excessive count cannot leave it
	// open.
	m_IsLocked = false;
	if (actualVertices > m_MaxVertices || actualIndices > m_MaxIndices)
	{
		ErrorString("DynamicVBO chunk released with more data than it reserved");
		actualVertices = std::min(actualVertices, m_MaxVertices);
		actualIndices = std::min(actualIndices, m_MaxIndices);
	}
	m_LastChunkVertices = actualVertices;
	m_LastChunkIndices = actualIndices;
	std::memset(m_ChannelOffsets, 0, sizeof(m_ChannelOffsets));
	// An empty chunk gets channel mask 0. This also covers an indexed mode opened with no indices,
	// whose index count is clamped to 0.
	if (actualVertices == 0 || (UsesIndices(m_LastRenderMode) && actualIndices == 0))
	{
		m_LastChunkChannels = 0;
		return;
	}
	uint32_t offset = 0;
	for (int channel = 0; channel < kShaderChannelCount; ++channel)
	{
		if (!(m_LastChunkChannels & (1u << channel)))
			continue;
		// Offsets follow the packing order: channels 0, 2 and 3 land at 0, 12 and 16 in a 24-byte
		// vertex. Absent channels keep 0, so the mask is needed to tell them from the first
		// channel.
		m_ChannelOffsets[channel] = offset;
		offset += kVertexChannelSizes[channel];
	}
}
