#pragma once
#include <string>
#include <vector>

// What the platform shell needs of the engine above it: the player (start-up,
// loop, pause, quit), a few of its settings and managers (GUI events, the
// render window, preferences). Key, mouse and quit state go to the input
// manager itself. The player installs its implementation at process start; until
// the full engine is there a minimal one stands in (MinimalShellEngine).

struct ShellRect
{
	float x = 0, y = 0, width = 0, height = 0;
};

// A GUI input event as the touch-to-mouse emulation fills it: type 0 mouse
// down, 1 mouse up, 2 mouse move, 3 mouse drag; y counts from the top edge.
struct ShellInputEvent
{
	int type = 11;
	float mouseX = 0, mouseY = 0;
	int button = 0;
	float pressure = 0;
	int clickCount = 0;
};

// The player settings the shell reads, by their serialized names.
struct ShellPlayerSettings
{
	int defaultScreenOrientation = 0;
	bool allowedAutorotateToPortrait = true;
	bool allowedAutorotateToPortraitUpsideDown = true;
	bool allowedAutorotateToLandscapeRight = true;
	bool allowedAutorotateToLandscapeLeft = true;
	int accelerometerFrequency = 60;
	int iosShowActivityIndicatorOnLoading = -1;
	bool useOSAutorotation = true;
	bool use32BitDisplayBuffer = true;
	int targetResolution = 0;
};

class ShellEngine
{
public:
	virtual ~ShellEngine() {}

	virtual bool InitializeMonoRuntime(const std::vector<std::string>& assemblyFolders, const std::string& configFolder) = 0;
	virtual bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& bundlePath) = 0;
	virtual bool PlayerInitEngineGraphics() = 0;
	virtual void LoadFirstLevel() = 0;
	virtual void PlayerLoop() = 0;
	virtual int GetPlayerPause() = 0;           // 0 running, 1 pausing, 2 paused
	virtual void SetPlayerPause(int pause) = 0;
	virtual bool ShutdownPlayer(bool forceQuit) = 0;

	virtual const ShellPlayerSettings& GetPlayerSettings() = 0;
	virtual int GetTargetFrameRate() = 0;
	// Anti-aliasing samples of the current quality level.
	virtual int GetQualityAntiAliasing() = 0;

	virtual void SetPlayerPrefsInt(const std::string& key, int value) = 0;
	virtual void SyncPlayerPrefs() = 0;

	virtual void QueueGUIEvent(const ShellInputEvent& event) = 0;

	virtual ShellRect GetWindowRect() = 0;
	virtual void SetWindowRect(const ShellRect& rect) = 0;
};

ShellEngine* GetShellEngine();
void SetShellEngine(ShellEngine* engine);
