// A scene of many small objects (quads of four vertices) drawn each with its
// own draw call, and the same objects merged by dynamic batching into one
// chunk per run, in the same run on the ES 1.x device. Prints draw calls and
// time per frame of each and their ratios.
#include "Platform/OpenGLES/EAGLContext.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Utilities/LogAssert.h"
#include "bench/EngineLogGuard.h"
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
// Has to stay a multiple of kObjectsPerBatch, since the batched loop takes whole runs: 400 / 100
// gives four, starting at objects 0, 100, 200 and 300.
const int kObjects = 400;
// The renderer keeps a dynamic batch well below its index limit: runs of this many objects.
const int kObjectsPerBatch = 100;

struct Vertex
{
	float position[3];
	uint8_t color[4];
};

// Both benchmarks draw from this one scene. The vectors stay here because data keeps raw pointers
// into vertices. The context is declared before the device and is therefore destroyed after it.
struct Scene
{
	std::unique_ptr<EAGLContext> context;
	GLuint framebuffer = 0, color = 0;
	std::unique_ptr<GfxDevice> device;
	VBO* vbo = nullptr;
	std::vector<Vertex> vertices;
	std::vector<uint16_t> indices;
	std::vector<Matrix4x4f> placements;
	VertexBufferData data;
	ChannelAssigns channels;

	bool Create()
	{
		SetConsolePrintCallback([](int, const char*, va_list) {});
		context.reset(EAGLContext::Create(kEAGLRenderingAPIOpenGLES1));
		// The order of the tests matters: the framebuffer entry points are loaded only once a
		// context exists and is current.
		if (!context || !EAGLContext::SetCurrentContext(context.get()) || !LoadGlesFramebufferFunctions())
			return false;
		gGlesFBO.GenRenderbuffersOES(1, &color);
		gGlesFBO.BindRenderbufferOES(GL_RENDERBUFFER_OES, color);
		gGlesFBO.RenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGBA8_OES, 64, 64);
		gGlesFBO.GenFramebuffersOES(1, &framebuffer);
		gGlesFBO.BindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
		gGlesFBO.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, color);
		device.reset(CreateGfxDeviceGLES());
		SetGfxDevice(device.get());
		device->SetViewport(0, 0, 64, 64);
		const float corners[4][2] = { { 0, 0 }, { 0.05f, 0 }, { 0.05f, 0.05f }, { 0, 0.05f } };
		for (int i = 0; i < kObjects; ++i)
		{
			for (const auto& c : corners)
				vertices.push_back({ { c[0], c[1], 0 }, { (uint8_t)i, 128, 255, 255 } });
			// Indices count from the start of the shared vertex array, not from the object's own
			// first vertex: object 2 gets 8, 9, 10, 8, 10, 11. The highest is 1599, well inside 16
			// bits.
			for (uint16_t index : { 0, 1, 2, 0, 2, 3 })
				indices.push_back((uint16_t)(index + 4 * i));
			Matrix4x4f m;
			// A grid of 20 by 20 in steps of 0.1, twice a quad's width, so no two overlap. Object
			// 25 lands at (-0.5, -0.9).
			m.SetTranslate(Vector3f(-1 + 0.1f * (i % 20), -1 + 0.1f * (i / 20), 0));
			placements.push_back(m);
		}
		InitVertexStreams(data);
		// Taken only after the loop above, because push_back can move the vector's storage.
		data.channelData[kShaderChannelVertex] = &vertices[0].position;
		data.channelData[kShaderChannelColor] = &vertices[0].color;
		data.sourceStride = sizeof(Vertex);
		data.vertexCount = (int)vertices.size();
		data.streams[0].channelMask = (1 << kShaderChannelVertex) | (1 << kShaderChannelColor);
		data.streams[0].stride = sizeof(Vertex);
		vbo = device->CreateVBO();
		vbo->UpdateVertexData(data);
		IndexBufferData indexData;
		indexData.indices = indices.data();
		indexData.count = (int)indices.size();
		vbo->UpdateIndexData(indexData);
		channels.Bind(kShaderChannelVertex, 1);
		channels.Bind(kShaderChannelColor, 2);
		return true;
	}
};

Scene& GetScene()
{
	static Scene scene;
	// Runs once, on the first call, which both benchmarks make before their timed loops. A failure
	// is not retried, but the message below is printed on each call.
	static bool created = scene.Create();
	if (!created)
		std::fprintf(stderr, "no ES 1.x context\n");
	return scene;
}

// Slot 0 is one draw per object and slot 1 is batching. Each frame overwrites its slot, so main
// prints the last frame's counts.
uint32_t g_DrawCalls[2] = {};

void FinishFrame(benchmark::State& state, GfxDevice& device, int which)
{
	// Waits until GL has finished the frame, so the iteration's time covers the drawing itself and
	// not just the queuing of commands.
	glFinish();
	g_DrawCalls[which] = device.GetFrameStats().counters.drawCalls;
	state.counters["draw calls"] = g_DrawCalls[which];
}

void BM_OneDrawPerObject(benchmark::State& state)
{
	Scene& scene = GetScene();
	GfxDevice& device = *scene.device;
	for (auto _ : state)
	{
		device.ResetFrameStats();
		for (int i = 0; i < kObjects; ++i)
		{
			device.SetWorldMatrixAndType(scene.placements[i].GetPtr(), 1);
			// The index offset is in bytes: six 16-bit indices take 12, so object 3 starts at byte
			// 36 and at vertex 12.
			scene.vbo->DrawVBO(scene.channels, i * 12, 6, kTopologyTriangles, 2, 4 * i, 4, 0, 0, 0);
		}
		FinishFrame(state, device, 0);
	}
}
BENCHMARK(BM_OneDrawPerObject)->Unit(benchmark::kMicrosecond);

void BM_DynamicBatching(benchmark::State& state)
{
	Scene& scene = GetScene();
	GfxDevice& device = *scene.device;
	const uint32_t mask = (1 << kShaderChannelVertex) | (1 << kShaderChannelColor);
	IndexBufferData indexData;
	indexData.indices = scene.indices.data();
	indexData.count = (int)scene.indices.size();
	for (auto _ : state)
	{
		device.ResetFrameStats();
		for (int first = 0; first < kObjects; first += kObjectsPerBatch)
		{
			// Asks for room for 400 vertices and 600 indices, exactly what one run of 100 quads
			// appends.
			if (!device.BeginDynamicBatching(scene.channels, mask, kObjectsPerBatch * 4, kObjectsPerBatch * 6, false))
				break;
			for (int i = first; i < first + kObjectsPerBatch; ++i)
				device.DynamicBatchMesh(scene.placements[i].GetPtr(), scene.data, 4 * i, 4, indexData, i * 12, 6);
			// Two triangles a quad, so 200 for the run.
			device.EndDynamicBatching(1, kObjectsPerBatch * 2);
		}
		FinishFrame(state, device, 1);
	}
}
BENCHMARK(BM_DynamicBatching)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
	WatchEngineLog();
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	GuardedReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	if (reporter.Failed())
		return 1;
	// The keys are the function names that BENCHMARK registers; renaming a benchmark means
	// changing its string here too.
	const double single = reporter.times["BM_OneDrawPerObject"], batched = reporter.times["BM_DynamicBatching"];
	std::printf("%d objects: draw calls per frame %u one by one, %u batched, ratio (batched / one by one) = %.3f\n",
		kObjects, g_DrawCalls[0], g_DrawCalls[1], g_DrawCalls[0] ? (double)g_DrawCalls[1] / g_DrawCalls[0] : 0.0);
	std::printf("time per frame: %.1f us one by one, %.1f us batched, ratio (batched / one by one) = %.3f\n", single,
		batched, single > 0 ? batched / single : 0.0);
	return 0;
}
