/*
 * The start-up steps prepare what the loop uses: the step without graphics creates the screen and
 * input managers, and the graphics step registers this object as the screenshot renderer. Each
 * loop then draws, presents, applies a waiting resolution and advances the input. Shutdown runs
 * once and takes the screen manager and renderer away again. The start-up and shutdown calls each
 * add a word to the log, which shows their order.
 */
#include "PlatformDependent/iPhonePlayer/MinimalShellEngine.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

// The pointer is not owned: setting another engine does not delete the previous one.
static ShellEngine* s_Engine = nullptr;

ShellEngine* GetShellEngine() { return s_Engine; }
void SetShellEngine(ShellEngine* engine) { s_Engine = engine; }

// Without player settings from a main data file the stand-in lets the device
// rotate freely, so that orientation changes are seen.
MinimalShellEngine::MinimalShellEngine()
{
	settings.defaultScreenOrientation = 4;
}

MinimalShellEngine::~MinimalShellEngine()
{
	// The slot is cleared only while it still holds this engine's manager, so a manager installed
	// by someone else stays. Without this the slot would point at freed memory once m_Input is
	// destroyed.
	if (m_Input && GetManagerByIndex(ManagerContext::kInputManager) == m_Input.get())
		SetManagerByIndex(ManagerContext::kInputManager, nullptr);
}

// The manager is created once and put back in the slot on each call, so repeated calls keep its
// input state.
void MinimalShellEngine::InstallInputManager()
{
	if (!m_Input)
		m_Input = std::make_unique<InputManager>(kMemDefault, kCreateObjectDefault);
	SetManagerByIndex(ManagerContext::kInputManager, m_Input.get());
}

InputManager& MinimalShellEngine::GetInput()
{
	InstallInputManager();
	return *m_Input;
}

bool MinimalShellEngine::InitializeMonoRuntime(const std::vector<std::string>& assemblyFolders, const std::string& configFolder)
{
	log += "mono ";
	return true;
}

bool MinimalShellEngine::PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& bundlePath)
{
	log += "engine ";
	// Without the file the function returns before any manager exists, so the caller must not go
	// on to the loop.
	if (!IsFileCreated(AppendPathName(dataFolder, "mainData")))
	{
		PrintToConsole("No mainData file was found, quitting player!\n");
		return false;
	}
	InitScreenManager();
	InstallInputManager();
	return true;
}

bool MinimalShellEngine::PlayerInitEngineGraphics()
{
	log += "graphics ";
	PrintToConsole("Initialize engine version: %s\n", "3.5.6f4");
	SetScreenshotRenderer(this);
	return true;
}

void MinimalShellEngine::LoadFirstLevel()
{
	log += "level ";
}

void MinimalShellEngine::RenderFrame()
{
	GfxDevice& device = GetGfxDevice();
	device.BeginFrame();
	device.Clear(kGfxClearAll, clearColor, 1.0f, 0);
	device.EndFrame();
}

// A frame rendered in one loop is presented at the start of the next; the
// first one at once.
void MinimalShellEngine::PlayerLoop()
{
	++m_LoopCount;
	GfxDevice& device = GetGfxDevice();
	// Loop 1 renders frame 1 and presents it below. Loop 2 presents again before it renders frame
	// 2, which loop 3 then shows.
	if (m_FrameRendered)
		device.PresentFrame();
	RenderFrame();
	if (!m_FrameRendered)
	{
		m_FrameRendered = true;
		device.PresentFrame();
	}
	// The size changes only here, after EndFrame, so that a frame is not resized while it is being
	// drawn.
	if (ScreenManager* screen = GetScreenManagerPtr())
		screen->ApplyPendingResolution();
	GetInput().NextFrame();
}

bool MinimalShellEngine::ShutdownPlayer(bool forceQuit)
{
	log += forceQuit ? "shutdown(forced) " : "shutdown ";
	// A repeated call is still logged but reports success without tearing anything down twice.
	if (m_ShutDown)
		return true;
	m_Pause = 2;
	SyncPlayerPrefs();
	// Rendering is finished and the screenshot writer waited for before the renderer pointer is
	// dropped and the managers go.
	if (GfxDevice* device = GetGfxDevicePtr())
		device->FinishRendering();
	WaitForScreenshotWriter();
	SetScreenshotRenderer(nullptr);
	iPhoneShutdownInput();
	CleanupScreenManager();
	m_ShutDown = true;
	return true;
}

// The target rate the scripts set lives with the player.
int MinimalShellEngine::GetTargetFrameRate()
{
	// The global qualifier is needed; without it the method would call itself without end.
	return ::GetTargetFrameRate();
}

void MinimalShellEngine::GetWindowRect(float& x, float& y, float& width, float& height)
{
	x = m_WindowRect.x;
	y = m_WindowRect.y;
	width = m_WindowRect.width;
	height = m_WindowRect.height;
}

void MinimalShellEngine::RenderSupersampledPass(int row, int column, int factor)
{
	// Row and column make no difference here, because a frame of one clear colour looks the same
	// from every sample offset.
	RenderFrame();
}
