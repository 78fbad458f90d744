#pragma once
// Vertex buffers of the ES 2.0 device: meshes in GL buffers (three in turn
// when written every frame), the dynamic geometry in client memory, and the
// attribute binding of the GLSL conventions for a channel assignment.
#include "Runtime/GfxDevice/VBO.h"
#include <cstdint>
#include <map>
#include <memory>

class ChannelAssigns;
class GfxDevice;
class GfxDeviceGLES20;

// Byte offsets of the six channels inside a vertex, the stride and count.
struct ChannelLayoutES2
{
	uint32_t offsets[kShaderChannelCount] = {};
	int stride = 0;
	int vertexCount = 0;
};
// Present channels in channel order from the base; absent ones at 0.
ChannelLayoutES2 MakeChannelLayoutES2(uint32_t channelMask, int stride, int vertexCount, uint32_t base);
// Components and GL type of each channel as the arrays read it.
struct ChannelFormatES2
{
	int size;
	unsigned type;
};
extern const ChannelFormatES2 kChannelFormatsES2[kShaderChannelCount];
// The inputs the assignment feeds, without those only missing channels would feed.
uint32_t InputsWithoutMissingChannelsES2(const ChannelAssigns& channels, uint32_t missingChannels);
// One indexed draw of 16-bit indices after the device's pre-draw update, with its statistics.
void DrawIndexedES2(GfxDevice& device, const void* indices, uint32_t indexCount, int topology, uint32_t triangles,
	uint32_t vertices);
// A mapped stream over a vertex copy at base: present channels at their
// offsets, absent ones null.
void DescribeMappedVertexStream(VertexBufferData& outData, uint8_t* base, uint32_t channelMask,
	const ChannelLayoutES2& layout, int stride);

// Enables and points the attribute arrays the assignment uses (those of
// missing channels left out); only changes of the enabled set reach GL.
void SetupVertexAttributesES2(GfxDeviceGLES20& device, const ChannelAssigns& channels, const ChannelLayoutES2& layout,
	const uint8_t* base, uint32_t missingChannels);
// Disables the standard attribute arrays and forgets the enabled set; no
// vertex-array object stays bound.
void ResetVertexAttributesES2();
uint32_t GetEnabledVertexInputsES2();

class GLES2VBO : public VBO
{
public:
	explicit GLES2VBO(GfxDeviceGLES20& device);
	~GLES2VBO() override;

	void UpdateVertexData(const VertexBufferData& buffer) override;
	void UpdateIndexData(const IndexBufferData& buffer) override;
	void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
		uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels,
		uint32_t reservedA, uint32_t reservedB) override;
	void DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount,
		int topology, uint32_t triangleCount, uint32_t vertexRangeBegin, uint32_t vertexRangeEnd, uint32_t vertexCount,
		uint32_t missingChannels, uint32_t reserved) override;
	void Recreate() override;
	bool MapVertexStream(VertexBufferData& outData) override;
	void UnmapVertexStream() override;
	bool IsVertexBufferLost() const override { return m_VertexBuffers[m_CurrentBuffer] == 0; }
	int GetRuntimeMemorySize() const override { return m_VertexBufferSize + m_IndexBufferSize; }
	void Cleanup() override;

	unsigned GetCurrentVertexBuffer() const { return m_VertexBuffers[m_CurrentBuffer]; }
	int GetCurrentBufferIndex() const { return m_CurrentBuffer; }
	const ChannelLayoutES2& GetLayout() const { return m_Layout; }
	bool UsesVertexArrays() const { return m_UseVertexArrays; }
	bool HasVertexCopy() const { return m_VertexCopy.get() != nullptr; }
	const uint8_t* GetVertexCopy() const { return m_VertexCopy.get(); }
	// Vertex-array objects kept for draws with the own indices (0), without
	// indices (1) and with caller indices (2).
	size_t GetVertexArrayCount(int cache) const { return m_VertexArrays[cache].size(); }

private:
	enum { kLead = 32 };
	enum { kCacheOwnIndices = 0, kCacheNoIndices = 1, kCacheCallerIndices = 2 };
	// Keyed by the missing channels (high word) and the source channel mask.
	typedef std::map<uint64_t, unsigned> VertexArrayCache;
	int BufferCount() const { return m_StreamMode == kStreamModeDynamic ? 3 : 1; }
	void UploadBuffers(bool full);
	void Draw(unsigned indexBuffer, const void* indices, uint32_t indexCount, int topology, uint32_t triangleCount,
		uint32_t vertexCount, const ChannelAssigns& channels, uint32_t missingChannels, int cache);
	// Deletes the objects too while their context lives.
	void ClearVertexArrays(bool deleteObjects);

	GfxDeviceGLES20& m_Device;
	ChannelLayoutES2 m_Layout;
	uint32_t m_ChannelMask = 0;
	uint32_t m_IndexCount = 0, m_IndexElementSize = 0;
	unsigned m_VertexBuffers[3] = {};
	int m_CurrentBuffer = 0;
	unsigned m_IndexBuffer = 0;
	unsigned m_Usage;
	VertexCopyBlock m_VertexCopy;
	int m_VertexBufferSize = 0;
	int m_IndexBufferSize = 0;
	int m_BuffersStreamMode = kStreamModeStatic;
	const void* m_IndexData = nullptr;
	VertexArrayCache m_VertexArrays[3];
	bool m_UseVertexArrays = true;
};

class DynamicGLES2VBO : public ClientMemoryDynamicVBO
{
public:
	enum { kQuadCount = 16380 };
	explicit DynamicGLES2VBO(GfxDeviceGLES20& device) : ClientMemoryDynamicVBO(kDynamicMemoryRulesES2), m_Device(device) {}
	~DynamicGLES2VBO() override;
	void DrawChunk(const ChannelAssigns& channels, uint32_t primitiveCount) override;
	void Recreate() override;

private:
	void UploadQuadIndices();

	GfxDeviceGLES20& m_Device;
	std::unique_ptr<uint16_t[]> m_QuadIndices;
	unsigned m_QuadIndexBuffer = 0;
};
