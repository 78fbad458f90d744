// Draw calls through the ES 2.0 device (render states, matrices, program and
// built-in uploads before each draw) against the same draws issued straight
// to GL. Prints draws per second of each and their ratio, the cost of the
// state layer.
#include "Platform/OpenGLES/EAGLContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlslGpuProgramGLES20.h"
#include <benchmark/benchmark.h>
#include "bench/EngineLogGuard.h"
#include <GLES2/gl2.h>
#include <chrono>
#include <cstdio>
#include <memory>

namespace
{
// Both stages share one source, and each part compiles only where its macro is defined. The
// straight-to-GL loop looks up glstate_matrix_mvp by name, so the two spellings must stay equal.
const char kProgram[] =
	"#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
	"void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
	"#ifdef FRAGMENT\nuniform vec4 _Color;\nvoid main() { gl_FragColor = _Color; }\n#endif\n";
const int kDrawsPerIteration = 100;

// Members are destroyed in reverse order, so the program and the device go before the context,
// which is declared first for that reason. The three state pointers are raw handles obtained from
// the device.
struct Scene
{
	std::unique_ptr<EAGLContext> context;
	GLuint framebuffer = 0, color = 0, vertices = 0;
	std::unique_ptr<GfxDeviceGLES20> device;
	ChannelAssigns channels;
	GpuProgramParameters params[kFogModeCount];
	std::unique_ptr<GlslGpuProgramGLES20> program;
	const DeviceBlendState* blend = nullptr;
	const DeviceDepthState* depth = nullptr;
	const DeviceRasterState* raster = nullptr;

	// The context has to be current before the first GL call. If that fails, the method returns
	// early with device and program still null.
	bool Create()
	{
		context.reset(EAGLContext::Create(kEAGLRenderingAPIOpenGLES2));
		if (!context || !EAGLContext::SetCurrentContext(context.get()))
			return false;
		glGenRenderbuffers(1, &color);
		glBindRenderbuffer(GL_RENDERBUFFER, color);
		glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, 16, 16);
		glGenFramebuffers(1, &framebuffer);
		glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
		// The triangle is 0.2 wide in a clip space 2 wide, about 1.6 of the 16 pixels, which keeps
		// fill cost small beside the cost of issuing the draw.
		const float triangle[] = { -0.1f, -0.1f, 0, 0.1f, -0.1f, 0, 0, 0.1f, 0 };
		glGenBuffers(1, &vertices);
		glBindBuffer(GL_ARRAY_BUFFER, vertices);
		glBufferData(GL_ARRAY_BUFFER, sizeof(triangle), triangle, GL_STATIC_DRAW);
		device.reset(static_cast<GfxDeviceGLES20*>(CreateGfxDeviceGLES20()));
		device->SetViewport(0, 0, 16, 16);
		program = std::make_unique<GlslGpuProgramGLES20>(kProgram, channels, params);
		GfxBlendState b;
		b.InitDefault();
		blend = device->CreateBlendState(b);
		GfxDepthState d;
		d.InitDefault();
		depth = device->CreateDepthState(d);
		GfxRasterState r;
		r.InitDefault();
		raster = device->CreateRasterState(r);
		return program->IsSupported();
	}
	// The null pointer is an offset into the bound buffer, so the buffer must be bound first.
	// Stride 0 means tightly packed, and GL supplies w = 1 for the three-component positions.
	void BindVertices()
	{
		glBindBuffer(GL_ARRAY_BUFFER, vertices);
		glEnableVertexAttribArray(0);
		glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
	}
};

Scene& GetScene()
{
	static Scene scene;
	// Creation runs on the first call only, so both benchmarks draw with the same context, buffer
	// and program.
	static bool created = scene.Create();
	if (!created)
		std::fprintf(stderr, "no ES 2 context\n");
	return scene;
}

// Each run overwrites its figure, so the last one remains for main to print. Zero means that
// benchmark did not run.
double g_DeviceDrawsPerSecond = 0, g_DirectDrawsPerSecond = 0;

void Record(benchmark::State& state, double& drawsPerSecond, std::chrono::steady_clock::time_point start)
{
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	// For example, 50 iterations in 0.5 s give 50 * 100 / 0.5 = 10000 draws per second.
	drawsPerSecond = (double)state.iterations() * kDrawsPerIteration / seconds;
	state.counters["draws/s"] = drawsPerSecond;
}

void BM_DrawThroughDevice(benchmark::State& state)
{
	Scene& scene = GetScene();
	GfxDeviceGLES20& device = *scene.device;
	scene.BindVertices();
	Matrix4x4f world;
	world.SetIdentity();
	const auto start = std::chrono::steady_clock::now();
	for (auto _ : state)
	{
		for (int i = 0; i < kDrawsPerIteration; ++i)
		{
			device.SetBlendState(scene.blend, 0.0f);
			device.SetDepthState(scene.depth);
			device.SetRasterState(scene.raster);
			// Element 12 is the x translation. It cycles from 0 to 0.09, so consecutive draws
			// never carry the same matrix.
			world[12] = (i % 10) * 0.01f;
			device.SetWorldMatrix(world.GetPtr());
			device.SetCurrentGLSLProgram(scene.program.get());
			device.BeforeDrawCall(false);
			glDrawArrays(GL_TRIANGLES, 0, 3);
		}
		// Waits for the queued draws, so the measured time covers finished work; one wait is
		// spread over 100 draws.
		glFinish();
	}
	Record(state, g_DeviceDrawsPerSecond, start);
}
BENCHMARK(BM_DrawThroughDevice);

void BM_DrawStraightToGL(benchmark::State& state)
{
	Scene& scene = GetScene();
	scene.BindVertices();
	const GLuint program = scene.program->GetGLProgram(0);
	// Looked up before the clock starts, so the loop pays only for the upload and the draw.
	const GLint mvp = glGetUniformLocation(program, "glstate_matrix_mvp");
	glUseProgram(program);
	ForgetGLSLProgramES2();
	Matrix4x4f world;
	world.SetIdentity();
	const auto start = std::chrono::steady_clock::now();
	for (auto _ : state)
	{
		for (int i = 0; i < kDrawsPerIteration; ++i)
		{
			world[12] = (i % 10) * 0.01f;
			// The upload goes to the program in use, hence glUseProgram before the loop. The world
			// matrix serves directly as the full transform.
			glUniformMatrix4fv(mvp, 1, GL_FALSE, world.GetPtr());
			glDrawArrays(GL_TRIANGLES, 0, 3);
		}
		glFinish();
	}
	Record(state, g_DirectDrawsPerSecond, start);
}
BENCHMARK(BM_DrawStraightToGL);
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
	// With 100000 draws per second through the device and 200000 straight to GL the ratio is 2.00;
	// a higher ratio means a costlier state layer.
	std::printf("draws per second: through the device %.0f, straight to GL %.0f, ratio (direct / device) = %.2f\n",
		g_DeviceDrawsPerSecond, g_DirectDrawsPerSecond,
		g_DeviceDrawsPerSecond > 0 ? g_DirectDrawsPerSecond / g_DeviceDrawsPerSecond : 0.0);
	return 0;
}
