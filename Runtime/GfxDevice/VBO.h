#pragma once
// Geometry on the device: a VBO holds one mesh's vertices and indices, the
// dynamic VBO is the one per-device buffer for geometry written anew every
// frame (ask for a chunk, write it, release it with the counts written, draw).
#include "Runtime/Utilities/LinkedList.h"
#include <cstddef>
#include <cstdint>

class ChannelAssigns;

// Vertex channels in their fixed order; bit n of a channel mask is channel n.
enum ShaderChannel
{
	kShaderChannelNone = -1,
	kShaderChannelVertex = 0,
	kShaderChannelNormal,
	kShaderChannelColor,
	kShaderChannelTexCoord0,
	kShaderChannelTexCoord1,
	kShaderChannelTangent,
	kShaderChannelCount
};

enum
{
	kMaxVertexStreams = 4,
	kVertexStreamAlignment = 16
};

// Bytes of one vertex of the channel: 12, 12, 4, 8, 8, 16.
int GetVertexChannelSize(int channel);
// The interleaved stride of the channels of a mask (channel order, no gaps).
int GetChannelMaskStride(uint32_t channelMask);

struct StreamInfo
{
	uint32_t channelMask;
	uint32_t offset;
	uint32_t stride;
	uint32_t align;

	void Reset(uint32_t mask, uint32_t alignment);
};

struct VertexBufferData
{
	void* channelData[kShaderChannelCount] = {};
	int sourceStride = 0;                 // 0: each channel is a tightly packed array of its own
	int channelStrides[kShaderChannelCount] = {};
	StreamInfo streams[kMaxVertexStreams] = {};
	int extraWords[6] = {};               // the mesh's, not read by the VBO code
	int vertexCount = 0;
};

// Six indices per quad of four vertices from vertex v = 0, 4, ...:
// v+1, v+2, v, v+2, v+3, v.
void FillQuadIndices(uint16_t* out, int quadCount);

// Resets the four streams to an empty mask and 16-byte alignment.
void InitVertexStreams(VertexBufferData& data);

struct IndexBufferData
{
	const void* indices = nullptr;
	int count = 0;
	int elementSize = 2;
};

enum VertexStreamMode
{
	kStreamModeStatic = 0,
	kStreamModeDynamic = 1
};

enum GfxTopology
{
	kTopologyTriangles = 0,
	kTopologyTriangleStrip = 1
};

class VBO : public ListElement
{
public:
	VBO() {}
	virtual ~VBO() {}

	virtual void UpdateVertexData(const VertexBufferData& buffer) = 0;
	// The caller keeps the index array alive: it is used again on re-creation.
	virtual void UpdateIndexData(const IndexBufferData& buffer) = 0;
	virtual void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
		uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels,
		uint32_t reservedA, uint32_t reservedB) = 0;
	virtual void DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount,
		int topology, uint32_t triangleCount, uint32_t vertexRangeBegin, uint32_t vertexRangeEnd, uint32_t vertexCount,
		uint32_t missingChannels, uint32_t reserved) = 0;
	// Rebuilds the GL buffers from the kept copies after a context loss.
	virtual void Recreate() {}
	// Writable vertex memory in the layout of the last upload; false when
	// mapping fails.
	virtual bool MapVertexStream(VertexBufferData& outData) = 0;
	virtual bool IsIndexBufferLost() const { return false; }
	virtual void UnmapVertexStream() = 0;
	virtual bool IsVertexBufferLost() const = 0;
	virtual bool IsMapped() const { return m_IsMapped; }
	virtual void SetVertexStreamMode(int mode) { m_StreamMode = mode; }
	virtual void MarkForSkinning() { m_IsSkinTarget = true; }
	virtual int GetRuntimeMemorySize() const = 0;
	virtual void Cleanup() = 0;

	int GetStride() const { return m_Stride; }
	int GetVertexStreamMode() const { return m_StreamMode; }
	bool IsSkinTarget() const { return m_IsSkinTarget; }

	static int GetVertexStreamsSize(const VertexBufferData& buffer);
	static int GetVertexDataSize(const VertexBufferData& buffer);
	static int GetIndexDataSize(const IndexBufferData& buffer);
	// Interleaves the present channels into the destination; returns the stride.
	static int CopyVertexStreams(const VertexBufferData& source, void* destination);

protected:
	int m_Stride = 0;
	bool m_IsMapped = false;
	bool m_IsSkinTarget = false;
	int m_StreamMode = kStreamModeStatic;
};

enum DynamicVBORenderMode
{
	kDrawIndexedTriangles = 0,
	kDrawTriangleStrip = 1,
	kDrawQuads = 2,           // four vertices each, drawn through a prebuilt index list
	kDrawIndexedTriangleStrip = 3
};

class DynamicVBO
{
public:
	DynamicVBO() {}
	virtual ~DynamicVBO() {}

	DynamicVBO(const DynamicVBO&) = delete;
	DynamicVBO& operator=(const DynamicVBO&) = delete;

	// Opens a chunk for up to maxVertices (8 when 0) interleaved vertices of
	// the channels and, for the indexed modes with maxIndices above 0, up to
	// maxIndices 16-bit indices; outIndices is left alone otherwise. False when
	// no memory could be had.
	virtual bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int renderMode,
		void** outVertices, void** outIndices) = 0;
	// Closes the chunk with the counts actually written.
	virtual void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) = 0;
	// Draws the committed chunk; nothing when it has nothing to draw.
	virtual void DrawChunk(const ChannelAssigns& channels, uint32_t primitiveCount) = 0;
	virtual void Recreate() {}

	uint32_t GetChannelMask() const { return m_LastChunkChannels; }
	uint32_t GetStride() const { return m_LastChunkStride; }
	uint32_t GetVertexCount() const { return m_LastChunkVertices; }
	uint32_t GetIndexCount() const { return m_LastChunkIndices; }
	bool IsLocked() const { return m_IsLocked; }
	int GetRenderMode() const { return m_LastRenderMode; }
	const uint32_t* GetChannelOffsets() const { return m_ChannelOffsets; }

	// Quads are drawn through an index list of this many vertices at most.
	static const uint32_t kMaxQuadVertices = 65520;
	static bool UsesIndices(int renderMode) { return renderMode == kDrawIndexedTriangles || renderMode == kDrawIndexedTriangleStrip; }

protected:
	uint32_t m_LastChunkChannels = 0;
	uint32_t m_LastChunkStride = 0;
	uint32_t m_LastChunkVertices = 0;
	uint32_t m_LastChunkIndices = 0;
	bool m_IsLocked = false;
	uint32_t m_ChannelOffsets[kShaderChannelCount] = {};
	int m_LastRenderMode = 0;
};

// How a back end's client memory for dynamic geometry starts, grows and aligns.
struct DynamicMemoryRules
{
	size_t initialVertexBytes;
	size_t initialIndexBytes;
	int vertexAlignment;
	int indexAlignment;
	// True: sizes round up to whole kilobytes and a larger block replaces the old one,
	// which need not survive (a chunk is written whole). False: exact sizes, vertex bytes
	// padded by 4 when not a multiple of 8, grown by reallocation keeping the contents.
	bool wholeKilobytes;
};
// A mesh buffer's own copy of its interleaved vertices: one 32-byte aligned block under the
// vertex-data label, freed with its owner.
class VertexCopyBlock
{
public:
	VertexCopyBlock() = default;
	~VertexCopyBlock() { reset(); }
	VertexCopyBlock(const VertexCopyBlock&) = delete;
	VertexCopyBlock& operator=(const VertexCopyBlock&) = delete;

	// Replaces the block with one of the size; false (and no block) when the memory cannot be had.
	bool Allocate(size_t bytes);
	void reset();
	uint8_t* get() const { return m_Data; }
	explicit operator bool() const { return m_Data != nullptr; }

private:
	uint8_t* m_Data = nullptr;
};

// The ES 2.0 and ES 1.x devices' blocks.
extern const DynamicMemoryRules kDynamicMemoryRulesES2;
extern const DynamicMemoryRules kDynamicMemoryRulesES1;

// The chunk protocol over two growing client-memory blocks, for back ends
// that draw dynamic geometry from client pointers; they add DrawChunk. The
// channel offsets are byte offsets into the vertex memory.
class ClientMemoryDynamicVBO : public DynamicVBO
{
public:
	explicit ClientMemoryDynamicVBO(const DynamicMemoryRules& rules);
	~ClientMemoryDynamicVBO() override;

	// Bytes a chunk reserves for the count (8 vertices when 0) and for its indices.
	size_t GetChunkVertexBytes(uint32_t stride, uint32_t maxVertices) const;
	size_t GetChunkIndexBytes(uint32_t maxIndices) const;

	bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int renderMode,
		void** outVertices, void** outIndices) override;
	void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) override;

	// A block of at least the size, grown by the rules, never shrunk; the
	// immediate mode shares it. Null when the memory cannot be had.
	void* GetVertexMemory(size_t bytes);
	void* GetIndexMemory(size_t bytes);
	const uint8_t* GetVertexData() const { return m_VertexMemory; }
	const uint16_t* GetIndexData() const { return (const uint16_t*)m_IndexMemory; }
	size_t GetVertexCapacity() const { return m_VertexCapacity; }
	size_t GetIndexCapacity() const { return m_IndexCapacity; }

private:
	uint8_t* Grow(uint8_t*& memory, size_t& capacity, size_t bytes, int alignment);

	const DynamicMemoryRules m_Rules;

	uint8_t* m_VertexMemory = nullptr;
	size_t m_VertexCapacity = 0;
	uint8_t* m_IndexMemory = nullptr;
	size_t m_IndexCapacity = 0;
	uint32_t m_MaxVertices = 0;
	uint32_t m_MaxIndices = 0;
};
