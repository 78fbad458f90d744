#pragma once
// Vertex buffers of the ES 1.x device: a mesh in one GL buffer (or, when it
// is written every frame, straight from its client copy), dynamic geometry in
// client memory, and the fixed-function client arrays a channel assignment
// binds.
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"

class GfxDeviceGLES;

// Enables and points the vertex, colour, normal and texture-coordinate client
// arrays the assignment uses (those of missing channels left out; units that
// generate coordinates read positions or normals); only changes of the
// enabled set reach GL.
void SetupClientArraysES1(GfxDeviceGLES& device, const ChannelAssigns& channels, const ChannelLayoutES2& layout,
	const uint8_t* base, uint32_t missingChannels);
// Disables every client array and forgets the enabled set.
void ResetClientArraysES1();
// Bit 0 vertex, 1 colour, 2 normal, 3 + n texture coordinates of unit n.
uint32_t GetEnabledClientArraysES1();

class GLESVBO : public VBO
{
public:
	explicit GLESVBO(GfxDeviceGLES& device) : m_Device(device) {}
	~GLESVBO() override;

	void UpdateVertexData(const VertexBufferData& buffer) override;
	void UpdateIndexData(const IndexBufferData& buffer) override;
	void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
		uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels,
		uint32_t reservedA, uint32_t reservedB) override;
	void DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount,
		int topology, uint32_t triangleCount, uint32_t vertexRangeBegin, uint32_t vertexRangeEnd, uint32_t vertexCount,
		uint32_t missingChannels, uint32_t reserved) override;
	void Recreate() override;
	// Refused (false) once Cleanup freed the copy the layout describes.
	bool MapVertexStream(VertexBufferData& outData) override;
	void UnmapVertexStream() override;
	bool IsVertexBufferLost() const override { return m_VertexBuffer == 0 && m_StreamMode != kStreamModeDynamic; }
	int GetRuntimeMemorySize() const override { return m_VertexDataSize; }
	void Cleanup() override;

	unsigned GetVertexBuffer() const { return m_VertexBuffer; }
	const ChannelLayoutES2& GetLayout() const { return m_Layout; }
	const uint8_t* GetVertexCopy() const { return m_VertexCopy.get(); }

private:
	void Upload();
	void Draw(const void* indices, uint32_t indexCount, int topology, uint32_t triangleCount, uint32_t vertexCount,
		const ChannelAssigns& channels, uint32_t missingChannels);

	GfxDeviceGLES& m_Device;
	ChannelLayoutES2 m_Layout;
	uint32_t m_ChannelMask = 0;
	const void* m_IndexData = nullptr;
	uint32_t m_IndexCount = 0, m_IndexElementSize = 0;
	unsigned m_VertexBuffer = 0;
	int m_VertexDataSize = 0;
	VertexCopyBlock m_VertexCopy;
};

class DynamicGLESVBO : public ClientMemoryDynamicVBO
{
public:
	enum { kQuadCount = 16380 };
	explicit DynamicGLESVBO(GfxDeviceGLES& device) : ClientMemoryDynamicVBO(kDynamicMemoryRulesES1), m_Device(device) {}
	void DrawChunk(const ChannelAssigns& channels, uint32_t primitiveCount) override;

private:
	GfxDeviceGLES& m_Device;
	std::unique_ptr<uint16_t[]> m_QuadIndices;
};
