#pragma once
// A current OpenGL ES context of either API with an 8x4 colour, depth and
// stencil target bound, for tests that need real GL.
#include "Platform/OpenGLES/EAGLContext.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include <gtest/gtest.h>
#include <memory>

class GLContextFixture
{
public:
	bool Create(EAGLRenderingAPI api);
	void Destroy();

	GLuint framebuffer = 0;

private:
	std::unique_ptr<EAGLContext> m_Context;
	GLuint m_Color = 0, m_DepthStencil = 0;
};

// A depth state of the given test and write, as both devices' tests set it.
inline void SetDepthStateOf(GfxDevice& device, CompareFunction func, bool write)
{
	GfxDepthState state;
	state.InitDefault();
	state.depthFunc = func;
	state.depthWrite = write;
	device.SetDepthState(device.CreateDepthState(state));
}

// A mesh buffer's vertex copy: 32-byte aligned, held by the vertex-data label's allocator.
inline void ExpectVertexCopyBlock(const uint8_t* copy)
{
	ASSERT_NE(nullptr, copy);
	EXPECT_EQ(0u, (uintptr_t)copy % 32);
#if !ORVEX_MEMORY_MANAGER_USES_C_LIBRARY
	EXPECT_EQ(GetMemoryManager().GetAllocator(kMemVertexData), GetMemoryManager().GetAllocatorContainingPtr(copy));
#endif
}
