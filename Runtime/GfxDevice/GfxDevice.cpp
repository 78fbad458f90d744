/*
 * Holds the global device pointer with its platform hooks, the default render-state descriptions,
 * the frame counters and the base behaviour that back ends inherit. The create function has to be
 * installed before InitializeGfxDevice, which calls it and publishes the result to the
 * GetGfxDevice accessors. Skinning runs each job synchronously through one installed runner,
 * bracketed by BeginSkinning and EndSkinning. After a context loss, ReloadResources rebuilds the
 * buffers first and then calls the installed steps for the resources above them.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles20/GlslGpuProgramGLES20.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/MemoryBarrier.h"
#include "Platform/SystemInfo/SystemInfo.h"
#include <atomic>
#include <chrono>

static GfxDevice* s_Device = nullptr;
static GfxDeviceCreateFunction s_Create = nullptr;
static GfxDevicePresentFunction s_Present = nullptr;
static std::atomic<int> s_TextureIDCounter(0);

// The reference accessors dereference without a check, so they need an existing device;
// GetGfxDevicePtr is the one to test for null.
GfxDevice& GetGfxDevice() { return *s_Device; }
GfxDevice* GetGfxDevicePtr() { return s_Device; }
GfxDevice& GetGfxDeviceForTextures() { return *s_Device; }
GfxDevice& GetActiveGfxDevice() { return *s_Device; }
// Replaces the pointer only: a previous device is not deleted here.
void SetGfxDevice(GfxDevice* device) { s_Device = device; }

GpuProgram* GfxDevice::CreateGpuProgram(Tintscape::SubProgram* owner, const std::string& text, Tintscape::ShaderErrors& errors)
{
	// The leading :: selects the free function; without it the name would resolve to this method
	// and recurse.
	return ::CreateGpuProgram(owner, text, errors);
}

void SetGfxDevicePlatformFunctions(GfxDeviceCreateFunction create, GfxDevicePresentFunction present)
{
	s_Create = create;
	s_Present = present;
}

static GfxDeviceResolveFunctions s_Resolve;

void SetGfxDeviceResolveFunctions(const GfxDeviceResolveFunctions& functions) { s_Resolve = functions; }
const GfxDeviceResolveFunctions& GetGfxDeviceResolveFunctions() { return s_Resolve; }
bool GfxDeviceNeedsResolve(unsigned framebuffer) { return s_Resolve.needsResolve && s_Resolve.needsResolve(framebuffer); }

void PresentFrameThroughPlatform()
{
	if (s_Present)
		s_Present();
}

bool InitializeGfxDevice()
{
	if (!s_Create)
		return false;
	// The new device is made before the old one is deleted, so a failed creation leaves the
	// current device in place.
	GfxDevice* device = s_Create();
	if (!device)
		return false;
	delete s_Device;
	SetGfxDevice(device);
	return true;
}

void DestroyGfxDevice()
{
	delete s_Device;
	// Clearing the pointer lets a second call, or a later InitializeGfxDevice, delete null
	// harmlessly.
	s_Device = nullptr;
}

uint64_t GetGfxTicks()
{
	// The steady clock never runs backwards, so differences between two readings are valid
	// durations; a single value has no meaning as a time of day.
	return (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(
		std::chrono::steady_clock::now().time_since_epoch()).count();
}

// --- Records ---

void GfxBlendState::InitDefault()
{
	*this = GfxBlendState();
	// Source times one plus destination times zero: the output replaces what the target held.
	srcBlend = srcBlendAlpha = kBlendOne;
	dstBlend = dstBlendAlpha = kBlendZero;
	blendOp = blendOpAlpha = kBlendOpAdd;
	renderTargetWriteMask = kColorWriteAll;
	alphaTest = kFuncDisabled;
	alphaToMask = false;
}

void GfxDepthState::InitDefault()
{
	*this = GfxDepthState();
	depthWrite = true;
	depthFunc = kFuncLEqual;
}

void GfxStencilState::InitDefault()
{
	*this = GfxStencilState();
	stencilEnable = false;
	readMask = writeMask = 0xFF;
	stencilFuncFront = stencilFuncBack = kFuncAlways;
	stencilFailOpFront = stencilZFailOpFront = stencilPassOpFront = kStencilOpKeep;
	stencilFailOpBack = stencilZFailOpBack = stencilPassOpBack = kStencilOpKeep;
}

void GfxRasterState::InitDefault()
{
	*this = GfxRasterState();
	cullMode = kCullBack;
}

void GfxFogParams::Invalidate()
{
	// These values lie outside the real fog modes 0 to 3, so the cached fog matches no valid
	// setting.
	mode = kFogUnknown;
	color[0] = color[1] = color[2] = color[3] = -1.0f;
	start = end = density = -1.0f;
}

GfxDeviceStats::GfxDeviceStats()
	: counters()
	, screenWidth(64)
	, screenHeight(64)
	, screenSamples(0)
	, screenBytes(64 * 64 * 12)
	, renderTextureBytes(0)
	, timer()
{
}

void GfxDeviceStats::ResetCounters()
{
	counters = Counters();
}

void GfxDeviceStats::AddDrawCall(uint32_t triangles, uint32_t vertices, uint32_t indexCount, bool strip, uint64_t ticks)
{
	++counters.drawCalls;
	counters.triangles += triangles;
	counters.vertices += vertices;
	// Submitted triangles follow from the index count: 10 indices give 8 triangles as a strip but
	// 3 as a list. The guard keeps a strip of fewer than 3 indices from wrapping below zero in
	// unsigned arithmetic.
	if (indexCount == 0)
		counters.submittedTriangles += triangles;
	else
		counters.submittedTriangles += strip ? (indexCount > 2 ? indexCount - 2 : 0) : indexCount / 3;
	counters.drawTime += ticks;
}

BuiltinShaderParamValues::BuiltinShaderParamValues()
{
	for (Matrix4x4f& matrix : matrices)
		matrix.SetZero();
	for (int light = 0; light < 4; ++light)
		vectors[kShaderVecLight0Position + light].x = 1.0f;
}

// --- Device base ---

GfxDevice::GfxDevice()
	: m_Renderer(kGfxRendererOpenGLES20)
	, m_ActiveRenderTexture(nullptr)
	, m_SkipTargetFlip(true)
	, m_UsesHalfTexelOffset(false)
	, m_VBOList(new List<VBO>())
{
	m_FogParams.Invalidate();
	for (StateMatrixBinding& binding : m_OwnStateMatrixBindings)
		binding.Unbind();
	for (StateMatrixBinding*& table : m_StateMatrixBindings)
		table = m_OwnStateMatrixBindings;
}

GfxDevice::~GfxDevice()
{
	// The VBOs belong to their users; only the list head goes.
	delete m_VBOList;
}

void GfxDevice::RegisterVBO(VBO* vbo)
{
	m_VBOList->push_back(*vbo);
}

namespace
{
void (*gReloadSteps[kGfxReloadStepCount])() = {};
}

void SetGfxDeviceReloadStep(GfxDeviceReloadStep step, void (*function)())
{
	gReloadSteps[step] = function;
}

void GfxDevice::ReloadResources()
{
	// GL objects are rebuilt in place, so users keep their VBO pointers.
	for (VBO& vbo : GetVBOList())
		vbo.Recreate();
	// Asks for the dynamic VBO only if it exists, so a reload does not create one.
	if (DynamicVBO* dynamic = GetCreatedDynamicVBO())
		dynamic->Recreate();
	for (void (*step)() : gReloadSteps)
		if (step)
			step();
}

int GfxDevice::GetVBOCount() const
{
	return (int)m_VBOList->size();
}

void GfxDevice::SetWorldMatrixAndType(const float matrix[16], unsigned transformType)
{
	SetWorldMatrix(matrix);
	// Transform type bits: 2 uniform scale, 4 non-uniform scale, 8 mirrored.
	SetNormalizationBackface(transformType & 6, ((transformType >> 3) & 1) != 0);
}

void SkinMeshJob::AllocateBoneMatrices(int count)
{
	// Widening count before multiplying keeps the byte size out of int arithmetic. An earlier
	// buffer is not released here, and the label must match the one in FreeBuffer.
	boneMatrices = static_cast<Matrix4x4f*>(AllocateAlignedWithLabel(size_t(count) * sizeof(Matrix4x4f), 64,
		kMemSkinning, kAllocateOptionNone, "Runtime/Filters/Mesh/MeshSkinning", 95));
}

void SkinMeshJob::FreeBuffer()
{
	if (boneMatrices)
		ReleaseWithLabel(boneMatrices, kMemSkinning);
	boneMatrices = nullptr;
}

namespace
{
SkinJobRunner gSkinJobRunner = nullptr;
}

void SetSkinJobRunner(SkinJobRunner runner)
{
	gSkinJobRunner = runner;
}

SkinJobRunner GetSkinJobRunner()
{
	return gSkinJobRunner;
}

void GfxDevice::BeginSkinning(int jobCount)
{
	m_PendingSkins.reserve(size_t(jobCount));
	m_SkinningActive = true;
}

bool GfxDevice::SkinMesh(const SkinMeshJob& job, VBO* vbo)
{
	// Ownership of the bone matrices passes to this call. FreeBuffer clears the pointer in the
	// copy only, so the caller must not use or free its own afterwards.
	SkinMeshJob copy = job;
	VertexBufferData mapped;
	if (vbo && !vbo->MapVertexStream(mapped))
	{
		copy.FreeBuffer();
		return false;
	}
	if (vbo)
		copy.outVertices = mapped.channelData[0];
	// Queued after outVertices is set. The entry does not defer the work: the runner is called
	// right below, while the vertex stream is still mapped.
	m_PendingSkins.push_back(PendingSkin{copy, vbo});
	if (gSkinJobRunner)
		gSkinJobRunner(copy);
	if (vbo)
		vbo->UnmapVertexStream();
	copy.FreeBuffer();
	return true;
}

void GfxDevice::EndSkinning()
{
	m_PendingSkins.clear();
	m_SkinningActive = false;
}

void GfxDevice::SetInverseScale(float invScale)
{
	m_BuiltinParamValues.SetVectorParam(kShaderVecScale, Vector4f(0.0f, 0.0f, 0.0f, invScale));
}

void GfxDevice::SetRenderTargetsWithFlags(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface,
	int mipLevel, unsigned flags)
{
	SetRenderTargets(count, colorSurfaces, depthSurface, mipLevel);
}

bool GfxDevice::IsRenderTargetSizeValid(int width, int height) const
{
	// Only the upper limit is tested, and it is inclusive.
	return width <= gGraphicsCaps.maxRenderTextureSize && height <= gGraphicsCaps.maxRenderTextureSize;
}

int GfxDevice::CreateTextureID()
{
	int id = s_TextureIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
	FullMemoryBarrier();
	return id;
}

void GfxDevice::ResetFrameStats()
{
	m_Stats.ResetCounters();
}

void GfxDevice::BeginFrameStats()
{
	m_Stats.timer.running = true;
	m_Stats.timer.startTime = GetTimeSinceStartup();
}

void GfxDevice::EndFrameStats()
{
	m_Stats.timer.running = false;
	// Adds to the total, so several begin/end pairs accumulate. The subtraction is done in double
	// and only the short difference is narrowed to float.
	m_Stats.timer.elapsed += (float)(GetTimeSinceStartup() - m_Stats.timer.startTime);
}

void GfxDevice::SaveStats()
{
	// Only the counters and elapsed time are saved; screen sizes, the running flag and the start
	// time stay untouched by a later RestoreStats.
	m_SavedStats.counters = m_Stats.counters;
	m_SavedStats.timer.elapsed = m_Stats.timer.elapsed;
}

void GfxDevice::RestoreStats()
{
	m_Stats.counters = m_SavedStats.counters;
	m_Stats.timer.elapsed = m_SavedStats.timer.elapsed;
}
