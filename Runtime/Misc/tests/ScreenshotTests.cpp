/*
 * Exercises screenshot capture from request to PNG file against a real GLES 2 context with a tiny
 * offscreen surface. A request stays pending until CaptureScreenshot takes the picture, and the
 * file is only looked at after WaitForScreenshotWriter. The fixture supplies the Documents folder,
 * a renderer that paints known colours and records its calls, and a log hook that collects errors.
 * Two further tests drive the PNG writer directly and check that a file is replaced whole or not
 * at all.
 */
#include "Runtime/Misc/Screenshot.h"
#include "Runtime/Misc/PlayerShellEngine.h"
#include "Runtime/Misc/ScreenshotPNG.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/SystemInfo/SystemInfo.h"
#include "tests/fixtures/ChildProcess.h"
#include <gtest/gtest.h>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <atomic>
#include <unistd.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const int kWidth = 6, kHeight = 4;

// Guards s_Errors, since entries may be logged from a thread other than the test's own.
std::mutex s_LogMutex;
std::vector<std::string> s_Errors;

void RecordEntry(const char* entry, int, const char*, int, int mode, int, int)
{
	std::lock_guard<std::mutex> lock(s_LogMutex);
	// The mode is a set of bits, so the error bit is tested by mask and other entries are dropped.
	if (mode & kError)
		s_Errors.push_back(entry);
}

// Draws a known picture: each pass of a supersampled capture gets its own
// colour (red = column offset, green = row offset), and a single capture has
// a white bottom row over blue so that row order shows.
class TestRenderer : public ScreenshotRenderer
{
public:
	// Records the supersampling calls in order; it stays empty when a capture takes the single
	// picture path.
	std::string trace;

	void GetWindowRect(float& x, float& y, float& w, float& h) override { x = 0; y = 0; w = kWidth; h = kHeight; }
	void BeginSupersampledCapture(int factor) override { trace += "begin" + std::to_string(factor) + " "; }
	void RenderSupersampledPass(int row, int column, int factor) override
	{
		trace += std::to_string(row) + std::to_string(column) + " ";
		// Offset 0 gives 0.25, stored as about 64, and offset 1 gives 0.5, about 128. From offset
		// 3 on the value reaches 1 and no longer tells passes apart, so colours are only compared
		// for factor 2.
		const float color[4] = { column * 0.25f + 0.25f, row * 0.25f + 0.25f, 0, 1 };
		GetGfxDevice().Clear(kGfxClearColor, color, 1, 0);
	}
	void EndSupersampledCapture() override { trace += "end"; }

	void DrawSinglePicture()
	{
		const float blue[4] = { 0, 0, 1, 1 };
		const float white[4] = { 1, 1, 1, 1 };
		GetGfxDevice().Clear(kGfxClearColor, blue, 1, 0);
		// The scissor limits the white clear to one row, and GL counts y from the bottom. It must
		// be switched off again, or later clears would touch that row only.
		glEnable(GL_SCISSOR_TEST);
		glScissor(0, 0, kWidth, 1);
		GetGfxDevice().Clear(kGfxClearColor, white, 1, 0);
		glDisable(GL_SCISSOR_TEST);
	}
};

class ScreenshotTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The process id keeps test programs that run side by side out of each other's folder.
		folder = fs::temp_directory_path() / ("orvex-screenshot-" + std::to_string(::getpid()));
		fs::create_directories(folder / "Documents");
		SetHostUserFolder(folder.string());

		context.reset(EAGLContext::Create(kEAGLRenderingAPIOpenGLES2));
		ASSERT_TRUE(context);
		// The GL calls below and the device creation need a current context, so a failure here
		// ends the set-up.
		ASSERT_TRUE(EAGLContext::SetCurrentContext(context.get()));
		gGlesFBO.GenRenderbuffersOES(1, &renderbuffer);
		gGlesFBO.BindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer);
		// The storage has the size GetWindowRect reports, so a whole-window capture covers the
		// whole surface.
		gGlesFBO.RenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGBA8_OES, kWidth, kHeight);
		gGlesFBO.GenFramebuffersOES(1, &framebuffer);
		gGlesFBO.BindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
		gGlesFBO.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer);
		SetGfxDevice(CreateGfxDeviceGLES20());
		SetScreenshotRenderer(&renderer);
		SetLogEntryHook(RecordEntry);
		// Drops errors left by an earlier test, as the list outlives the fixture.
		s_Errors.clear();
	}
	void TearDown() override
	{
		// The wait comes first because a write in progress still needs the folder and may log
		// through the hook. The device goes before the context it draws with.
		WaitForScreenshotWriter();
		SetLogEntryHook(nullptr);
		SetScreenshotRenderer(nullptr);
		DestroyGfxDevice();
		context.reset();
		fs::remove_all(folder);
		SetHostUserFolder("");
	}

	static const uint8_t* Pixel(const std::vector<uint8_t>& rgba, int width, int x, int yFromTop)
	{
		// Rows run from the top with four bytes a pixel: x 0, y 3 at width 6 is byte 72. The
		// pointer is good only while the vector is unchanged.
		return &rgba[((size_t)yFromTop * width + x) * 4];
	}

	fs::path folder;
	std::unique_ptr<EAGLContext> context;
	GLuint renderbuffer = 0, framebuffer = 0;
	TestRenderer renderer;
};

TEST_F(ScreenshotTest, SingleCaptureIsWrittenAsPNGInTheDocumentsFolderAsSeenOnScreen)
{
	// Zero and negative factors must behave like 1 and take a single picture.
	struct { int factor; } cases[] = { { 0 }, { 1 }, { -3 } };
	for (auto c : cases)
	{
		renderer.DrawSinglePicture();
		RequestScreenshot("/shot.png", c.factor);  // a leading slash still lands in Documents
		ASSERT_TRUE(IsScreenshotRequested());
		CaptureScreenshot();
		// The capture itself clears the request, before the writer is waited for.
		EXPECT_FALSE(IsScreenshotRequested());
		WaitForScreenshotWriter();

		int w = 0, h = 0;
		std::vector<uint8_t> rgba;
		ASSERT_TRUE(LoadPNGAsRGBA((folder / "Documents" / "shot.png").string(), w, h, rgba)) << c.factor;
		EXPECT_EQ(kWidth, w);
		EXPECT_EQ(kHeight, h);
		// Blue on top and white at the bottom shows that GL's bottom-up rows were turned over for
		// the file.
		const uint8_t* top = Pixel(rgba, w, 0, 0);
		const uint8_t* bottom = Pixel(rgba, w, 0, h - 1);
		EXPECT_EQ(0, top[0]);
		EXPECT_EQ(255, top[2]);
		EXPECT_EQ(255, bottom[0]);
		EXPECT_EQ(255, bottom[1]);
		EXPECT_EQ("", renderer.trace);
	}
}

TEST_F(ScreenshotTest, SupersampledCaptureInterleavesThePasses)
{
	RequestScreenshot("big.png", 2);
	CaptureScreenshot();
	WaitForScreenshotWriter();
	// The column changes fastest, so pass 01 is row 0, column 1.
	EXPECT_EQ("begin2 00 01 10 11 end", renderer.trace);

	int w = 0, h = 0;
	std::vector<uint8_t> rgba;
	ASSERT_TRUE(LoadPNGAsRGBA((folder / "Documents" / "big.png").string(), w, h, rgba));
	ASSERT_EQ(2 * kWidth, w);
	ASSERT_EQ(2 * kHeight, h);
	// Result pixel (x, y) counted from the bottom comes from the pass with
	// column offset x % 2 and row offset y % 2.
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
		{
			// The loop counts y from the bottom but the image from the top: with h 8, y 0 reads
			// row 7.
			const uint8_t* p = Pixel(rgba, w, x, h - 1 - y);
			// The tolerance of 1 covers the rounding of 0.25 and 0.5 to bytes.
			EXPECT_NEAR((x % 2) * 64 + 64, p[0], 1) << x << "," << y;
			EXPECT_NEAR((y % 2) * 64 + 64, p[1], 1) << x << "," << y;
		}
}

TEST_F(ScreenshotTest, ALaterRequestReplacesThePendingOneAndFactorsAreClamped)
{
	// The second request must replace the factor along with the name; a surviving 17 would show up
	// in the trace.
	RequestScreenshot("first.png", 17);
	RequestScreenshot("second.png", 1);
	CaptureScreenshot();
	WaitForScreenshotWriter();
	EXPECT_FALSE(fs::exists(folder / "Documents" / "first.png"));
	EXPECT_TRUE(fs::exists(folder / "Documents" / "second.png"));

	// Nothing pending: nothing happens.
	CaptureScreenshot();
	EXPECT_EQ("", renderer.trace);

	RequestScreenshot("clamped.png", 17);
	CaptureScreenshot();
	WaitForScreenshotWriter();
	// Factor 17 is cut to 16, so the 6 by 4 window gives a 96 by 64 image.
	EXPECT_EQ(0u, renderer.trace.find("begin16 "));
	int w = 0, h = 0;
	std::vector<uint8_t> rgba;
	ASSERT_TRUE(LoadPNGAsRGBA((folder / "Documents" / "clamped.png").string(), w, h, rgba));
	EXPECT_EQ(16 * kWidth, w);
	EXPECT_EQ(16 * kHeight, h);
}

TEST_F(ScreenshotTest, AFileThatCannotBeWrittenIsReportedAndTheGameGoesOn)
{
	// The folders in this name do not exist, and the capture is expected to fail, not create them.
	RequestScreenshot("missing/sub/shot.png", 1);
	CaptureScreenshot();
	WaitForScreenshotWriter();
	std::lock_guard<std::mutex> lock(s_LogMutex);
	// The file layer reports the path it could not open; the writer then reports the shot.
	ASSERT_FALSE(s_Errors.empty());
	EXPECT_NE(std::string::npos, s_Errors.back().find("Failed to store screen shot"));
}
TEST_F(ScreenshotTest, NamesThatClimbOutOfTheDocumentsFolderAreRefused)
{
	// What counts is where the path ends up: a name may step into inner and back, or merely start
	// with two dots, and still be taken.
	struct { const char* name; bool taken; } cases[] = {
		{ "../outside.png", false }, { "..", false }, { "inner/../../outside.png", false }, { "./../outside.png", false },
		{ "inner/../inside.png", true }, { "/inside.png", true }, { "..name.png", true },
	};
	// The system can only open a path through inner/.. when inner exists.
	fs::create_directories(folder / "Documents" / "inner");
	for (auto c : cases)
	{
		{
			// The lock is confined to this block because a refusal logs through RecordEntry, which
			// takes the same mutex; holding it across the request would deadlock.
			std::lock_guard<std::mutex> lock(s_LogMutex);
			s_Errors.clear();
		}
		RequestScreenshot(c.name, 1);
		EXPECT_EQ(c.taken, IsScreenshotRequested()) << c.name;
		// Also run for refused names, to show that no file comes of them.
		CaptureScreenshot();
		WaitForScreenshotWriter();
		std::lock_guard<std::mutex> lock(s_LogMutex);
		if (c.taken)
			EXPECT_TRUE(s_Errors.empty()) << c.name;
		else
		{
			ASSERT_EQ(1u, s_Errors.size()) << c.name;
			// Position 0 means the message starts with this text and quotes the name as it was
			// given.
			EXPECT_EQ(0u, s_Errors[0].find(std::string("Screenshot file name '") + c.name + "' leaves the Documents folder"));
		}
	}
	// The refused file names all resolve to this one path, the parent of Documents.
	EXPECT_FALSE(fs::exists(folder / "outside.png"));
	EXPECT_TRUE(fs::exists(folder / "Documents" / "inside.png"));
	EXPECT_TRUE(fs::exists(folder / "Documents" / "..name.png"));
}

TEST_F(ScreenshotTest, ThePlayersEngineCapturesTheFrameInItsWindow)
{
	// The player installs no other renderer; its window is the lower left of the surface.
	SetScreenshotRenderer(nullptr);
	PlayerShellEngine engine;
	ShellRect window;
	// A 3 by 2 window on the 6 by 4 surface takes in the white row and one blue row above it, so
	// both colours must appear.
	window.width = 3;
	window.height = 2;
	engine.SetWindowRect(window);
	renderer.DrawSinglePicture();
	RequestScreenshot("player.png", 0);
	CaptureScreenshot();
	EXPECT_FALSE(IsScreenshotRequested());
	WaitForScreenshotWriter();
	int w = 0, h = 0;
	std::vector<uint8_t> rgba;
	ASSERT_TRUE(LoadPNGAsRGBA((folder / "Documents" / "player.png").string(), w, h, rgba));
	EXPECT_EQ(3, w);
	EXPECT_EQ(2, h);
	EXPECT_EQ(255, Pixel(rgba, w, 0, 0)[2]);
	EXPECT_EQ(255, Pixel(rgba, w, 0, h - 1)[1]);
	EXPECT_EQ("", renderer.trace);
}

// Frames of one name written by several processes at once (a test program's runs side
// by side) and read back while they are written: a reader sees a whole image or the last one.
TEST(ScreenshotPNGTest, AFileWrittenWhileAnotherWritesOrReadsItIsAlwaysWhole)
{
	const fs::path path = fs::temp_directory_path() / ("orvex-png-" + std::to_string(::getpid()) + ".png");
	const int w = 64, h = 48;
	std::vector<uint8_t> rgba((size_t)w * h * 4, 200);
	// The first image is in place before the thread starts, so the reader never meets a missing
	// file.
	ASSERT_TRUE(SaveRGBAAsPNG(path.string(), w, h, rgba.data()));
	std::atomic<bool> done{ false };
	std::thread writer([&] {
		for (int i = 0; i < 200; ++i)
			EXPECT_TRUE(SaveRGBAAsPNG(path.string(), w, h, rgba.data()));
		done = true;
	});
	int reads = 0;
	// Reading goes on until the writer has made its 200 saves, so loads fall at arbitrary points
	// of a save.
	while (!done)
	{
		int rw = 0, rh = 0;
		std::vector<uint8_t> back;
		ASSERT_TRUE(LoadPNGAsRGBA(path.string(), rw, rh, back)) << "after " << reads << " whole reads";
		ASSERT_EQ(w, rw);
		++reads;
	}
	// Joined before the count, as a save still running would own a staging file.
	writer.join();
	size_t left = 0;
	// Staging files carry the target's name followed by ".partial-", so any match is a leftover.
	for (const auto& entry : fs::directory_iterator(path.parent_path()))
		left += entry.path().string().find(path.filename().string() + ".partial-") != std::string::npos;
	EXPECT_EQ(0u, left);
	fs::remove(path);
}

// A disk that fills during the write (a file-size limit stands in for it, also for root): the
// file is refused with the system's reason, the earlier image stays, no staging file is left,
// and libpng's own message ("Write Error") is not printed.
TEST(ScreenshotPNGTest, AWriteThatRunsOutOfSpaceFailsQuietlyAndKeepsTheOldFile)
{
	const fs::path path = fs::temp_directory_path() / ("orvex-png-full-" + std::to_string(::getpid()) + ".png");
	const int w = 256, h = 256;
	std::vector<uint8_t> small((size_t)w * h * 4, 90);
	ASSERT_TRUE(SaveRGBAAsPNG(path.string(), w, h, small.data()));
	// Compared after the failed write to show that the old file was not cut short or replaced.
	const uintmax_t before = fs::file_size(path);
	// Noise does not compress: its file is far past the limit, the flat image's well under it.
	std::vector<uint8_t> noise(small.size());
	// A fixed seed gives the same noise in each run. The top byte is used because the low bits of
	// such a generator repeat quickly.
	uint32_t x = 12345;
	for (uint8_t& byte : noise)
		byte = (uint8_t)((x = x * 1103515245u + 12345u) >> 24);
	// The limit and the signal setting apply to a whole process, so they are confined to a child.
	// Its status tells the step that failed: 3 for setting the limit, 4 for a save that wrongly
	// succeeded.
	ChildResult child = RunInChild([&] {
		// Joins stderr to the captured output, so a stray library message breaks the exact
		// comparison below.
		dup2(STDOUT_FILENO, STDERR_FILENO);
		// By default this signal ends the process; when it is ignored, the write fails with EFBIG
		// instead.
		std::signal(SIGXFSZ, SIG_IGN);
		// No file may grow past 16384 bytes, while the raw image has 256 * 256 * 4 = 262144.
		rlimit limit = { 16384, 16384 };
		if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
			return 3;
		std::string why;
		if (SaveRGBAAsPNG(path.string(), w, h, noise.data(), &why))
			return 4;
		std::printf("why: %s\n", why.c_str());
		return 0;
	});
	EXPECT_EQ(0, child.status) << child.output;
	EXPECT_EQ("why: " + std::string(std::strerror(EFBIG)) + "\n", child.output);
	EXPECT_EQ(before, fs::file_size(path)) << "the earlier image stays";
	size_t left = 0;
	for (const auto& entry : fs::directory_iterator(path.parent_path()))
		left += entry.path().string().find(path.filename().string() + ".partial-") != std::string::npos;
	EXPECT_EQ(0u, left);
	fs::remove(path);
}
}
