/*
 * Feeds mesh vertices and indices to GLES2 draws, either from GL buffers or, for dynamic chunks,
 * straight from client memory. Both paths describe interleaved vertices with a ChannelLayoutES2
 * and pass it to SetupVertexAttributesES2, which switches attribute arrays by comparing the wanted
 * inputs with s_EnabledInputs. Mesh data is uploaded first, then drawn through Draw, which may
 * record the attribute setup in a vertex array object and replay it later. Mapping moves to the
 * next of three buffers and must be closed with UnmapVertexStream before drawing. After a context
 * loss, Recreate makes new GL objects from what is still held on the CPU side.
 */
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include <GLES2/gl2.h>
#include <EGL/egl.h>
#include <GLES2/gl2ext.h>
#include <algorithm>
#include <cstring>

namespace
{
// One bit per shader input slot, not per attribute location, for the arrays currently enabled. It
// shadows the default vertex array state, so code that binds another object must save and restore
// it. Bits 0 and 4 may be set although no attribute belongs to them.
uint32_t s_EnabledInputs = 0;

// The vertex-array and buffer-mapping entry points, looked up on first use.
struct VertexArrayFunctionsES2
{
	PFNGLGENVERTEXARRAYSOESPROC gen = nullptr;
	PFNGLBINDVERTEXARRAYOESPROC bind = nullptr;
	PFNGLDELETEVERTEXARRAYSOESPROC remove = nullptr;
	PFNGLMAPBUFFEROESPROC map = nullptr;
	PFNGLUNMAPBUFFEROESPROC unmap = nullptr;
};
const VertexArrayFunctionsES2& Functions()
{
	static const VertexArrayFunctionsES2 functions = [] {
		VertexArrayFunctionsES2 f;
		f.gen = reinterpret_cast<PFNGLGENVERTEXARRAYSOESPROC>(eglGetProcAddress("glGenVertexArraysOES"));
		f.bind = reinterpret_cast<PFNGLBINDVERTEXARRAYOESPROC>(eglGetProcAddress("glBindVertexArrayOES"));
		f.remove = reinterpret_cast<PFNGLDELETEVERTEXARRAYSOESPROC>(eglGetProcAddress("glDeleteVertexArraysOES"));
		f.map = reinterpret_cast<PFNGLMAPBUFFEROESPROC>(eglGetProcAddress("glMapBufferOES"));
		f.unmap = reinterpret_cast<PFNGLUNMAPBUFFEROESPROC>(eglGetProcAddress("glUnmapBufferOES"));
		return f;
	}();
	return functions;
}
bool HasVertexArrays()
{
	// The capability flag is checked as well as the pointers because eglGetProcAddress may return
	// a non-null address for a function the context does not support.
	return gGraphicsCaps.gles2.hasVertexArrayObject && Functions().gen && Functions().bind && Functions().remove;
}
bool HasBufferMapping()
{
	return gGraphicsCaps.gles2.hasMapBuffer && Functions().map && Functions().unmap;
}
void BindVertexArray(unsigned vertexArray)
{
	if (HasVertexArrays())
		Functions().bind(vertexArray);
}

// Shader input slot to attribute location; input 4 has none.
int InputLocation(int input)
{
	// Inputs 1 to 3 give locations 0 to 2 and inputs 5 to 12 give 3 to 10, so the gap at input 4
	// is closed. Input 5, for example, becomes location 3.
	if (input >= 1 && input <= 3)
		return input - 1;
	if (input >= 5 && input <= 12)
		return input - 2;
	return -1;
}

// The input a missing channel would have fed.
const int kMissingChannelInput[kShaderChannelCount] = { 1, 3, 2, 5, 6, -1 };

void PointAttribute(int location, int channel, int size, const ChannelLayoutES2& layout, const uint8_t* base)
{
	// With a buffer bound to GL_ARRAY_BUFFER, base is null and the sum is a byte offset; with none
	// bound it is a client address. Only location 1, fed by input 2, is normalized, so a byte of
	// 255 arrives there as 1.0.
	glVertexAttribPointer(location, size, kChannelFormatsES2[channel].type, location == 1, layout.stride,
		base + layout.offsets[channel]);
}
}

// Indexed by shader channel. The component counts and types must agree with GetVertexChannelSize,
// which spaces the offsets in MakeChannelLayoutES2.
const ChannelFormatES2 kChannelFormatsES2[kShaderChannelCount] = {
	{ 3, GL_FLOAT }, { 3, GL_FLOAT }, { 4, GL_UNSIGNED_BYTE }, { 2, GL_FLOAT }, { 2, GL_FLOAT }, { 4, GL_FLOAT },
};

// Starts from the inputs the assignment feeds and clears the one tied to each missing channel.
// With missingChannels 0b1000, channel 3 is absent, so bit 5 is cleared and location 3 ends up
// disabled. Channel 5 has no tied input and clears nothing.
uint32_t InputsWithoutMissingChannelsES2(const ChannelAssigns& channels, uint32_t missingChannels)
{
	uint32_t inputs = channels.GetTargetMap();
	for (int channel = 0; channel < kShaderChannelCount; ++channel)
		if ((missingChannels & (1u << channel)) && kMissingChannelInput[channel] >= 0)
			inputs &= ~(1u << kMissingChannelInput[channel]);
	return inputs;
}

void DrawIndexedES2(GfxDevice& device, const void* indices, uint32_t indexCount, int topology, uint32_t triangles,
	uint32_t vertices)
{
	// Runs before the clock is read, so the recorded time covers the draw call alone. The indices
	// argument is an offset or a client pointer, depending on the element buffer the caller has
	// bound.
	device.BeforeDrawCall(false);
	const uint64_t start = GetGfxTicks();
	glDrawElements(topology == kTopologyTriangleStrip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
	device.GetFrameStats().AddDrawCall(triangles, vertices, indexCount, topology == kTopologyTriangleStrip, GetGfxTicks() - start);
}

// Packs the present channels in ascending order without gaps, starting at base; absent ones take
// no space. If channels 0 and 3 are present, channel 0 takes 12 bytes and base is 0, their offsets
// are 0 and 12. The vertex data must be interleaved in this same order.
ChannelLayoutES2 MakeChannelLayoutES2(uint32_t channelMask, int stride, int vertexCount, uint32_t base)
{
	ChannelLayoutES2 layout;
	uint32_t offset = base;
	for (int channel = 0; channel < kShaderChannelCount; ++channel)
	{
		if (!(channelMask & (1u << channel)))
			continue;
		layout.offsets[channel] = offset;
		offset += GetVertexChannelSize(channel);
	}
	layout.stride = stride;
	layout.vertexCount = vertexCount;
	return layout;
}

void DescribeMappedVertexStream(VertexBufferData& outData, uint8_t* base, uint32_t channelMask,
	const ChannelLayoutES2& layout, int stride)
{
	for (int channel = 0; channel < kShaderChannelCount; ++channel)
	{
		// The offsets already include any lead bytes, so base has to be the start of the buffer
		// and not the first vertex.
		outData.channelData[channel] = (channelMask & (1u << channel)) ? base + layout.offsets[channel] : nullptr;
		outData.channelStrides[channel] = stride;
	}
	outData.sourceStride = stride;
	outData.vertexCount = layout.vertexCount;
}

void SetupVertexAttributesES2(GfxDeviceGLES20& device, const ChannelAssigns& channels, const ChannelLayoutES2& layout,
	const uint8_t* base, uint32_t missingChannels)
{
	// Dropping missing channels first keeps an array from being enabled with an offset that the
	// layout never assigned.
	const uint32_t inputs = InputsWithoutMissingChannelsES2(channels, missingChannels);
	for (int input = 0; input < ChannelAssigns::kInputCount; ++input)
	{
		const int location = InputLocation(input);
		if (location < 0)
			continue;
		const uint32_t bit = 1u << input;
		if ((inputs & bit) && !(s_EnabledInputs & bit))
			glEnableVertexAttribArray(location);
		else if (!(inputs & bit) && (s_EnabledInputs & bit))
			glDisableVertexAttribArray(location);
		if (!(inputs & bit))
			continue;
		const int channel = channels.GetSourceForTarget(input);
		if (channel >= 0 && channel < kShaderChannelCount)
			PointAttribute(location, channel, kChannelFormatsES2[channel].size, layout, base);
	}
	s_EnabledInputs = inputs;
	// Texture-coordinate generation reads positions or normals through the
	// units' coordinate arrays.
	const uint32_t sources = channels.GetSourceMap();
	// Unit n uses location 3 + n and input bit 5 + n. A position request wins over a normal
	// request. Adding the bit to s_EnabledInputs lets the next setup disable the array when its
	// own inputs do not include it.
	for (int unit = 0; unit < GfxDeviceGLES20::kMaxUnits && 3 + unit < gGraphicsCaps.maxAttributes; ++unit)
	{
		int channel = kShaderChannelNone;
		if (device.IsPositionRequiredForTexGen(unit) && (sources & (1u << kShaderChannelVertex)))
			channel = kShaderChannelVertex;
		else if (device.IsNormalRequiredForTexGen(unit) && (sources & (1u << kShaderChannelNormal)))
			channel = kShaderChannelNormal;
		if (channel == kShaderChannelNone)
			continue;
		glEnableVertexAttribArray(3 + unit);
		PointAttribute(3 + unit, channel, 3, layout, base);
		s_EnabledInputs |= 1u << (5 + unit);
	}
}

void ResetVertexAttributesES2()
{
	// The enable flags belong to the bound vertex array object, so the default one must be bound
	// before they are cleared.
	BindVertexArray(0);
	// With 8 or more texture units and 16 attributes this gives 11, covering locations 0 to 10,
	// the full range InputLocation can return.
	const int locations = std::min(3 + std::min(gGraphicsCaps.maxTexUnits, 8), gGraphicsCaps.maxAttributes);
	for (int location = 0; location < locations; ++location)
		glDisableVertexAttribArray(location);
	s_EnabledInputs = 0;
}

uint32_t GetEnabledVertexInputsES2()
{
	return s_EnabledInputs;
}

// --- Mesh buffers ---

GLES2VBO::GLES2VBO(GfxDeviceGLES20& device)
	: m_Device(device), m_Usage(GL_STATIC_DRAW)
{
}

GLES2VBO::~GLES2VBO()
{
	Cleanup();
}

// Pass false once the context is lost: the names then mean nothing to the new context, and
// deleting them could hit objects created there.
void GLES2VBO::ClearVertexArrays(bool deleteObjects)
{
	for (VertexArrayCache& cache : m_VertexArrays)
	{
		if (deleteObjects && HasVertexArrays())
			for (const auto& entry : cache)
				Functions().remove(1, &entry.second);
		cache.clear();
	}
}

void GLES2VBO::UploadBuffers(bool full)
{
	GfxDeviceStats::Counters& counters = m_Device.GetFrameStats().counters;
	for (int i = 0; i < BufferCount(); ++i)
	{
		glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[i]);
		// glBufferData allocates new storage and applies the usage hint; glBufferSubData needs
		// storage of at least this size to exist already. Each buffer receives the same contents,
		// so drawing can start from whichever is current.
		if (full)
			glBufferData(GL_ARRAY_BUFFER, m_VertexBufferSize, m_VertexCopy.get(), m_Usage);
		else
			glBufferSubData(GL_ARRAY_BUFFER, 0, m_VertexBufferSize, m_VertexCopy.get());
		counters.vertexBufferUploads++;
		counters.vertexBufferUploadBytes += m_VertexBufferSize;
	}
	glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GLES2VBO::UpdateVertexData(const VertexBufferData& buffer)
{
	m_Usage = m_StreamMode == kStreamModeDynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
	const int newSize = GetVertexDataSize(buffer) + kLead;
	// Compared before m_VertexBufferSize is overwritten, since an unchanged size allows the
	// existing storage to be reused.
	bool full = newSize != m_VertexBufferSize;
	if (!m_VertexCopy.Allocate(newSize))
	{
		// A size of zero makes Recreate skip the vertex buffers and makes a later update with data
		// allocate its storage in full.
		m_VertexBufferSize = 0;
		return;
	}
	m_VertexBufferSize = newSize;
	// The vertices begin kLead bytes into the buffer and the lead is zeroed. The same kLead goes
	// to MakeChannelLayoutES2 as base, so the two must change together.
	std::memset(m_VertexCopy.get(), 0, kLead);
	m_Stride = CopyVertexStreams(buffer, m_VertexCopy.get() + kLead);
	m_ChannelMask = 0;
	for (int channel = 0; channel < kShaderChannelCount; ++channel)
		if (buffer.channelData[channel])
			m_ChannelMask |= 1u << channel;
	m_Layout = MakeChannelLayoutES2(m_ChannelMask, m_Stride, buffer.vertexCount, kLead);

	if (!m_VertexBuffers[0])
	{
		glGenBuffers(BufferCount(), m_VertexBuffers);
		full = true;
	}
	else if (m_BuffersStreamMode != m_StreamMode)
	{
		// Buffer 0 survives a change of mode; only the other two are deleted or generated. The
		// upload is then full, because new names have no storage and the usage hint may differ.
		if (m_StreamMode == kStreamModeStatic)
		{
			glDeleteBuffers(2, m_VertexBuffers + 1);
			m_VertexBuffers[1] = m_VertexBuffers[2] = 0;
		}
		else
			glGenBuffers(2, m_VertexBuffers + 1);
		full = true;
	}
	m_BuffersStreamMode = m_StreamMode;
	UploadBuffers(full);
	m_CurrentBuffer = 0;
	// Recorded objects hold the previous offsets, stride and buffer bindings, so they cannot be
	// replayed after an update.
	ClearVertexArrays(true);
}

void GLES2VBO::UpdateIndexData(const IndexBufferData& buffer)
{
	if (!m_IndexBuffer)
		glGenBuffers(1, &m_IndexBuffer);
	m_IndexBufferSize = GetIndexDataSize(buffer);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
	glBufferData(GL_ELEMENT_ARRAY_BUFFER, m_IndexBufferSize, buffer.indices, GL_STATIC_DRAW);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	GfxDeviceStats::Counters& counters = m_Device.GetFrameStats().counters;
	counters.indexBufferUploads++;
	counters.indexBufferUploadBytes += m_IndexBufferSize;
	m_IndexCount = buffer.count;
	m_IndexElementSize = buffer.elementSize;
	// Only the pointer is kept, and Recreate reads through it again, so the caller's index memory
	// must outlive this object's need to be recreated.
	m_IndexData = buffer.indices;
}

// Common path for both index sources. It replays a recorded vertex array if one matches, records a
// new one if the setup is cacheable, and otherwise sets the attributes on the default object. The
// cache argument keeps setups with different index sources apart.
void GLES2VBO::Draw(unsigned indexBuffer, const void* indices, uint32_t indexCount, int topology, uint32_t triangleCount,
	uint32_t vertexCount, const ChannelAssigns& channels, uint32_t missingChannels, int cache)
{
	const unsigned vertexBuffer = m_VertexBuffers[m_CurrentBuffer];
	const uint32_t savedInputs = s_EnabledInputs;
	bool boundVertexArray = false;
	if (m_UseVertexArrays && HasVertexArrays() && vertexBuffer)
	{
		// An object records one attribute setup: only the plain binding of
		// each channel without texture-coordinate generation is cached.
		const bool cacheable = channels.IsDirect() && !m_Device.IsPositionRequiredForTexGenAny() &&
							   !m_Device.IsNormalRequiredForTexGenAny();
		if (cacheable)
		{
			// The missing channels are part of the recorded setup as well.
			VertexArrayCache& arrays = m_VertexArrays[cache];
			// Missing channels fill the upper half and the source map the lower: missing 0x2 with
			// sources 0x9 gives 0x200000009.
			const uint64_t key = ((uint64_t)missingChannels << 32) | channels.GetSourceMap();
			auto found = arrays.find(key);
			if (found != arrays.end())
			{
				Functions().bind(found->second);
				// This is device state, not part of the vertex array object, so it has to be set
				// on a replay too.
				m_Device.SetVertexColorPresent(channels.GetSourceForTarget(2) == kShaderChannelColor);
				// The key does not contain the index buffer, so the binding is made again instead
				// of relying on the recorded one.
				glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
				DrawIndexedES2(m_Device, indices, indexCount, topology, triangleCount, vertexCount);
				Functions().bind(0);
				s_EnabledInputs = savedInputs;
				return;
			}
			unsigned vertexArray = 0;
			Functions().gen(1, &vertexArray);
			arrays[key] = vertexArray;
			// A new object starts with all arrays disabled. Without this reset, inputs already
			// enabled on the default object would be skipped and stay off in the recorded one.
			s_EnabledInputs = 0;
			Functions().bind(vertexArray);
			boundVertexArray = true;
		}
		else
			Functions().bind(0);
	}
	m_Device.SetVertexColorPresent(channels.GetSourceForTarget(2) == kShaderChannelColor);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
	// glVertexAttribPointer captures the buffer bound at the time of the call, so this must come
	// before the attribute setup.
	glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
	SetupVertexAttributesES2(m_Device, channels, m_Layout, nullptr, missingChannels);
	DrawIndexedES2(m_Device, indices, indexCount, topology, triangleCount, vertexCount);
	if (boundVertexArray)
	{
		// Later setups expect the default object, and s_EnabledInputs must again describe that
		// object rather than the one just recorded.
		Functions().bind(0);
		s_EnabledInputs = savedInputs;
	}
}

void GLES2VBO::DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
	uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels,
	uint32_t reservedA, uint32_t reservedB)
{
	// With an index buffer bound, the pointer argument is a byte offset: a firstIndexByte of 12
	// starts at the seventh 16-bit index.
	Draw(m_IndexBuffer, (const void*)(uintptr_t)firstIndexByte, indexCount, topology, triangleCount, vertexCount,
		channels, missingChannels, m_IndexBuffer ? kCacheOwnIndices : kCacheNoIndices);
}

void GLES2VBO::DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount,
	int topology, uint32_t triangleCount, uint32_t vertexRangeBegin, uint32_t vertexRangeEnd, uint32_t vertexCount,
	uint32_t missingChannels, uint32_t reserved)
{
	// Index buffer 0 makes GL read the indices from client memory, so the array must stay valid
	// for the duration of the call.
	Draw(0, indices, indexCount, topology, triangleCount, vertexCount, channels, missingChannels, kCacheCallerIndices);
}

bool GLES2VBO::MapVertexStream(VertexBufferData& outData)
{
	// Cycles through 0, 1, 2 and back to 0, so that writing need not wait for the GPU to finish
	// with the buffer drawn last. The buffer may hold older vertices than the previous map wrote,
	// so callers should fill the whole stream.
	m_CurrentBuffer = (m_CurrentBuffer + 1) % 3;
	// The buffer written now is not the one the last draws recorded.
	m_UseVertexArrays = false;
	const unsigned buffer = m_VertexBuffers[m_CurrentBuffer];
	const bool mapping = HasBufferMapping();
	// Without a GL buffer there is nothing to write into: static mode keeps
	// one buffer only, and nothing exists before the first upload.
	if (!buffer || (!mapping && !m_VertexCopy))
		return false;
	glBindBuffer(GL_ARRAY_BUFFER, buffer);
	uint8_t* base = nullptr;
	if (mapping)
	{
		base = static_cast<uint8_t*>(Functions().map(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES));
		if (!base)
			return false;
		// From here the GL buffer holds the only vertices, and the CPU copy is released.
		m_VertexCopy.reset();
	}
	else
		base = m_VertexCopy.get();
	DescribeMappedVertexStream(outData, base, m_ChannelMask, m_Layout, m_Stride);
	m_IsMapped = true;
	return true;
}

void GLES2VBO::UnmapVertexStream()
{
	m_IsMapped = false;
	const unsigned buffer = m_VertexBuffers[m_CurrentBuffer];
	if (!buffer)
		return;
	glBindBuffer(GL_ARRAY_BUFFER, buffer);
	// Must take the same branch as MapVertexStream did. Without mapping, the caller wrote into the
	// CPU copy, which is now sent whole, lead bytes included.
	if (HasBufferMapping())
		Functions().unmap(GL_ARRAY_BUFFER);
	else if (m_VertexCopy)
		glBufferSubData(GL_ARRAY_BUFFER, 0, m_VertexBufferSize, m_VertexCopy.get());
	glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GLES2VBO::Recreate()
{
	// The objects of the lost context are gone with it.
	ClearVertexArrays(false);
	if (m_VertexBufferSize > 0)
	{
		// A mapped buffer gave up its copy: its contents come with the next map.
		glGenBuffers(BufferCount(), m_VertexBuffers);
		// If the copy was released, the data pointer is null and glBufferData only reserves
		// storage with undefined contents.
		UploadBuffers(true);
	}
	if (m_IndexBufferSize > 0 && m_IndexData)
	{
		IndexBufferData indices;
		indices.indices = m_IndexData;
		indices.count = m_IndexCount;
		indices.elementSize = m_IndexElementSize;
		// Clearing the old name makes UpdateIndexData generate one in the new context.
		m_IndexBuffer = 0;
		UpdateIndexData(indices);
	}
}

void GLES2VBO::Cleanup()
{
	// Zeroed names make a repeated call harmless. The sizes, the vertex copy and the index pointer
	// are left as they are.
	ClearVertexArrays(true);
	for (unsigned& buffer : m_VertexBuffers)
	{
		if (buffer)
			glDeleteBuffers(1, &buffer);
		buffer = 0;
	}
	if (m_IndexBuffer)
		glDeleteBuffers(1, &m_IndexBuffer);
	m_IndexBuffer = 0;
}

// --- Dynamic geometry ---

DynamicGLES2VBO::~DynamicGLES2VBO()
{
	if (m_QuadIndexBuffer)
		glDeleteBuffers(1, &m_QuadIndexBuffer);
}

void DynamicGLES2VBO::UploadQuadIndices()
{
	// The CPU array is filled once and kept, so that Recreate can upload it again without
	// rebuilding it.
	if (!m_QuadIndices)
	{
		m_QuadIndices.reset(new uint16_t[kQuadCount * 6]);
		FillQuadIndices(m_QuadIndices.get(), kQuadCount);
	}
	glGenBuffers(1, &m_QuadIndexBuffer);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_QuadIndexBuffer);
	glBufferData(GL_ELEMENT_ARRAY_BUFFER, kQuadCount * 6 * sizeof(uint16_t), m_QuadIndices.get(), GL_STATIC_DRAW);
}

void DynamicGLES2VBO::Recreate()
{
	// The name is dropped without a delete because it belonged to the lost context. If no quads
	// were drawn before, the buffer is still left to the first quad draw.
	m_QuadIndexBuffer = 0;
	if (m_QuadIndices)
		UploadQuadIndices();
}

void DynamicGLES2VBO::DrawChunk(const ChannelAssigns& channels, uint32_t primitiveCount)
{
	if (!m_LastChunkChannels)
		return;
	// Chunk vertices are read from client memory; with a buffer still bound, their addresses would
	// be taken as offsets into it.
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	const bool quads = m_LastRenderMode == kDrawQuads;
	if (quads)
	{
		if (!m_QuadIndexBuffer)
			UploadQuadIndices();
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_QuadIndexBuffer);
	}
	else
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	m_Device.SetVertexColorPresent((m_LastChunkChannels & (1u << kShaderChannelColor)) != 0);
	m_Device.BeforeDrawCall(false);
	ChannelLayoutES2 layout = MakeChannelLayoutES2(m_LastChunkChannels, m_LastChunkStride, m_LastChunkVertices, 0);
	// Channels the shader wants but the chunk lacks count as missing: sources 0b1001 with chunk
	// channels 0b0001 give 0b1000.
	SetupVertexAttributesES2(m_Device, channels, layout, GetVertexData(), channels.GetSourceMap() & ~m_LastChunkChannels);
	const uint64_t start = GetGfxTicks();
	switch (m_LastRenderMode)
	{
	case kDrawIndexedTriangles: glDrawElements(GL_TRIANGLES, m_LastChunkIndices, GL_UNSIGNED_SHORT, GetIndexData()); break;
	case kDrawTriangleStrip: glDrawArrays(GL_TRIANGLE_STRIP, 0, m_LastChunkVertices); break;
	// Four vertices make six indices, so 8 vertices draw 12. The shared index buffer covers
	// kQuadCount quads, which limits a chunk to four times that many vertices.
	case kDrawQuads: glDrawElements(GL_TRIANGLES, m_LastChunkVertices / 2 * 3, GL_UNSIGNED_SHORT, nullptr); break;
	case kDrawIndexedTriangleStrip: glDrawElements(GL_TRIANGLE_STRIP, m_LastChunkIndices, GL_UNSIGNED_SHORT, GetIndexData()); break;
	default: break;
	}
	m_Device.GetFrameStats().AddDrawCall(primitiveCount, m_LastChunkVertices, 0, false, GetGfxTicks() - start);
	// Leaves no element buffer bound, so that later draws with client index pointers are not read
	// as offsets into the quad indices.
	if (quads)
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}
