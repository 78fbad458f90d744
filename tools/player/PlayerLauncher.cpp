#include "tools/player/PlayerLauncher.h"
#include "tools/player/FrameWriter.h"
#include "tools/player/GameClockHook.h"

#include "Runtime/Audio/AudioManager.h"
#include "Classes/AppController.h"
#include "Classes/iPhoneShell.h"
#include "Classes/iPhoneView.h"
#include "Classes/ShellState.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"
#include "Runtime/Numerics/RandomGenerator.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerShellEngine.h"
#include "Platform/AdNetworkClient/AdNetworkClient.h"
#include "Platform/Foundation/HostClock.h"
#include "Platform/GameKit/GKLocalGameService.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/SystemInfo/SystemInfo.h"
#include "Platform/UIKit/UIAccelerometer.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDevice.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace
{
// The device around the delegate: fingers, sensors and life cycle from the
// timeline, delivered as run-loop sources before the frame they belong to.
class LauncherAppController : public AppController
{
public:
	explicit LauncherAppController(const LauncherOptions& options) : m_Options(options)
	{
		for (const TimelineEvent& e : options.timeline)
			m_Events[e.frame].push_back(e);
	}

	// The first level's scripts may read the clock when they start, in the frames drawn before
	// the display's first refresh: the clock is set before the first of them (the engine's
	// real time restarts when that level has loaded).
	void Repaint() override
	{
		if (m_Options.clockStartSet && !m_ClockStarted)
		{
			m_ClockStarted = true;
			ApplyClock(SetGameClock(m_Options.clockStart));
		}
		AppController::Repaint();
	}

	void RepaintDisplayLink() override
	{
		++m_Frame;
		DeliverDueLocalNotifications();
		for (const TimelineEvent& e : m_Events[m_Frame])
			NSRunLoop::Current().SignalSource([this, e] { Deliver(e); });
		// Frames come as fast as the machine draws them, so a level loading on the loading
		// thread would appear in a frame that depends on wall time: a running player finishes
		// it before its next frame, and a timeline's frame means one scene on any machine.
		if (!GetShellState().applicationInactive)
			CompletePendingPreloadOperations();
		AppController::RepaintDisplayLink();
		if ((m_Frame >= m_Options.frameCount || m_TerminateRequested) && !NSRunLoop::Current().IsStopped())
			UIApplication::SharedApplication().Terminate();
	}

private:
	void Deliver(const TimelineEvent& e)
	{
		UIApplication& app = UIApplication::SharedApplication();
		switch (e.kind)
		{
		case TimelineEvent::kTouch: DeliverTouch(e); break;
		case TimelineEvent::kVanish: Forget(m_Touches[e.touchID].get()); break;
		case TimelineEvent::kAccel:
		{
			UIAcceleration a;
			a.x = e.values[0];
			a.y = e.values[1];
			a.z = e.values[2];
			a.timestamp = GetHostClock().Now();
			UIAccelerometer::SharedAccelerometer().Deliver(a);
			break;
		}
		case TimelineEvent::kOrientation: UIDevice::CurrentDevice().SetOrientation(e.orientation); break;
		case TimelineEvent::kResign: app.ResignActive(); break;
		case TimelineEvent::kBecome: app.BecomeActive(); break;
		case TimelineEvent::kBackground: app.EnterBackground(); break;
		case TimelineEvent::kForeground: app.EnterForeground(); break;
		case TimelineEvent::kMemory: app.ReceiveMemoryWarning(); break;
		// The device ends the process right after the notice: deliver it once
		// this frame is done, so that nothing runs after the clean-up.
		case TimelineEvent::kTerminate: m_TerminateRequested = true; break;
		case TimelineEvent::kDevice: DeliverDeviceServiceEvent(e.device); break;
		case TimelineEvent::kClockSet: ApplyClock(SetGameClock(e.seconds)); break;
		case TimelineEvent::kClockAdvance: ApplyClock(AdvanceGameClock(e.seconds)); break;
		}
	}

	void ApplyClock(bool applied)
	{
		if (applied || m_ClockMissingReported)
			return;
		m_ClockMissingReported = true;
		std::printf("orvex-player: the bundle's scripts have no game clock; clock events are ignored\n");
	}

	void DeliverTouch(const TimelineEvent& e)
	{
		std::unique_ptr<UITouch>& slot = m_Touches[e.touchID];
		if (e.phase == UITouchPhaseBegan || !slot)
		{
			// A new finger is a new touch object; the old one stays alive so
			// that no later touch shares its identity.
			if (slot)
				m_Retired.push_back(std::move(slot));
			slot = std::make_unique<UITouch>();
			slot->location = CGPointMake(e.values[0], e.values[1]);
		}
		UITouch* t = slot.get();
		t->previousLocation = t->location;
		t->location = CGPointMake(e.values[0], e.values[1]);
		t->phase = (UITouchPhase)e.phase;
		t->tapCount = e.taps;
		t->timestamp = GetHostClock().Now();
		if (std::find(m_Live.begin(), m_Live.end(), t) == m_Live.end())
			m_Live.push_back(t);

		UIEvent event;
		event.allTouches = m_Live;
		UIApplication::SharedApplication().SendTouches(t->phase, UITouchSet(1, t), &event, GetGLView());
		if (t->phase == UITouchPhaseEnded || t->phase == UITouchPhaseCancelled)
			Forget(t);
	}

	void Forget(UITouch* t)
	{
		m_Live.erase(std::remove(m_Live.begin(), m_Live.end(), t), m_Live.end());
	}

	const LauncherOptions& m_Options;
	int m_Frame = 0;
	bool m_TerminateRequested = false;
	bool m_ClockMissingReported = false;
	bool m_ClockStarted = false;
	std::map<int, std::vector<TimelineEvent>> m_Events;
	std::map<int, std::unique_ptr<UITouch>> m_Touches;
	std::vector<std::unique_ptr<UITouch>> m_Retired;
	UITouchSet m_Live;
};
}

namespace
{
// The engine's time read from the host's run-loop clock; a wait moves that clock on.
class HostTimeManagerClock : public TimeManagerClock
{
public:
	double GetTimeSinceStartup() override { return GetHostClock().Now(); }
	void Sleep(double seconds) override { GetHostClock().WaitUntil(GetHostClock().Now() + seconds); }
};

// Opens the host's game service with its store (creating both on first use) and
// signs in the chosen player, so that a script can authenticate.
bool StartGameService(const std::string& storePath, const LauncherOptions& options)
{
	std::string folder = DeleteLastPathNameComponent(storePath);
	if (!folder.empty() && !CreateFolderRecursive(folder))
	{
		std::fprintf(stderr, "orvex-player: cannot make the folder of the game-service store %s\n", storePath.c_str());
		return false;
	}
	GKLocalGameService& service = GKLocalGameService::Shared();
	if (!service.Open(storePath))
	{
		std::fprintf(stderr, "orvex-player: cannot open the game-service store %s\n", storePath.c_str());
		return false;
	}
	if (!options.gamePlayerID.empty())
	{
		GKPlayerRecord player;
		player.playerID = options.gamePlayerID;
		player.alias = options.gamePlayerAlias.empty() ? options.gamePlayerID : options.gamePlayerAlias;
		service.SetLocalPlayer(player);
	}
	return true;
}
}

namespace
{
// One line a call: the operation and its arguments, "-" for a missing one.
bool WriteAdCalls(const std::string& path)
{
	std::ofstream out(path, std::ios::trunc);
	for (const AdNetworkCall& call : AdNetworkClient::RecordedCalls())
	{
		out << call.operation;
		for (const OptionalString& argument : call.arguments)
			out << ' ' << (argument ? *argument : std::string("-"));
		out << '\n';
	}
	return static_cast<bool>(out);
}
}

bool ParseLauncherArguments(int argc, const char* const* argv, LauncherOptions& options, std::string& error)
{
	std::string timelinePath;
	for (int i = 1; i < argc; ++i)
	{
		std::string arg = argv[i];
		if (arg == "--errors-fail")
		{
			options.errorsFail = true;
			continue;
		}
		if (i + 1 >= argc)
		{
			error = "missing value after " + arg;
			return false;
		}
		std::string value = argv[++i];
		if (arg == "--bundle")
			options.bundle = value;
		else if (arg == "--frames")
			options.framesFolder = value;
		else if (arg == "--user-folder")
			options.userFolder = value;
		else if (arg == "--game-store")
			options.gameStore = value;
		else if (arg == "--game-player")
			options.gamePlayerID = value;
		else if (arg == "--game-player-alias")
			options.gamePlayerAlias = value;
		else if (arg == "--timeline")
			timelinePath = value;
		else if (arg == "--ad-calls")
			options.adCallsPath = value;
		else if (arg == "--audio-output")
		{
			bool wav = value.rfind("wav:", 0) == 0 && value.size() > 4;
			bool wavPerFrame = value.rfind("wav-per-frame:", 0) == 0 && value.size() > 14;
			if (value != "none" && value != "openal" && !wav && !wavPerFrame)
			{
				error = "--audio-output takes none, openal, wav:<file> or wav-per-frame:<file>";
				return false;
			}
			options.audioOutput = value;
		}
		else if (arg == "--gles")
		{
			if (value != "1" && value != "2")
			{
				error = "--gles takes 1 or 2";
				return false;
			}
			options.glesAPI = value[0] - '0';
		}
		else if (arg == "--clock-start")
		{
			char* end = nullptr;
			options.clockStart = std::strtod(value.c_str(), &end);
			if (value.empty() || *end || !std::isfinite(options.clockStart))
			{
				error = "--clock-start takes a moment in Unix seconds";
				return false;
			}
			options.clockStartSet = true;
		}
		else if (arg == "--random-seed")
		{
			char* end = nullptr;
			unsigned long seed = std::strtoul(value.c_str(), &end, 10);
			if (value.empty() || *end || value[0] == '-' || seed > 0xffffffffUL)
			{
				error = "--random-seed takes a number from 0 to 4294967295";
				return false;
			}
			options.randomSeed = (unsigned)seed;
			options.randomSeedSet = true;
		}
		else if (arg == "--frame-count" || arg == "--frame-step")
		{
			char* end = nullptr;
			long count = std::strtol(value.c_str(), &end, 10);
			if (value.empty() || *end || count < 1 || count > 1000000)
			{
				error = arg + " takes a number from 1";
				return false;
			}
			(arg == "--frame-count" ? options.frameCount : options.frameStep) = (int)count;
		}
		else
		{
			error = "unknown option " + arg;
			return false;
		}
	}
	if (options.gamePlayerID.empty())
		if (const char* player = std::getenv("ORVEX_GAME_PLAYER"))
			options.gamePlayerID = player;
	if (options.bundle.empty())
	{
		error = "--bundle <folder> is required";
		return false;
	}
	while (options.bundle.size() > 1 && options.bundle.back() == '/')
		options.bundle.pop_back();
	if (!timelinePath.empty())
	{
		std::ifstream in(timelinePath);
		if (!in)
		{
			error = "cannot read the timeline " + timelinePath;
			return false;
		}
		std::stringstream text;
		text << in.rdbuf();
		if (!ParseTimeline(text.str(), options.timeline, error))
			return false;
	}
	return true;
}

int RunPlayer(const LauncherOptions& options)
{
	if (!IsDirectoryCreated(options.bundle))
	{
		std::fprintf(stderr, "orvex-player: no bundle folder at %s\n", options.bundle.c_str());
		return 2;
	}
	std::string userFolder = options.userFolder.empty() ? options.bundle + "-user" : options.userFolder;
	if (!CreateFolderRecursive(userFolder + "/Documents") || !CreateFolderRecursive(userFolder + "/Library/Caches") ||
		(!options.framesFolder.empty() && !CreateFolderRecursive(options.framesFolder)))
	{
		std::fprintf(stderr, "orvex-player: cannot make the folders under %s\n", userFolder.c_str());
		return 2;
	}

	std::string gameStore = options.gameStore.empty() ? userFolder + "/Library/Preferences/gameservice.sqlite" : options.gameStore;
	if (!StartGameService(gameStore, options))
		return 2;

	AudioOutputChoice audio;
	if (options.audioOutput == "openal")
		audio.output = AudioKit::kOutputOpenAL;
	else if (options.audioOutput.rfind("wav:", 0) == 0)
	{
		audio.output = AudioKit::kOutputWavWriter;
		audio.wavPath = options.audioOutput.substr(4);
	}
	else if (options.audioOutput.rfind("wav-per-frame:", 0) == 0)
	{
		// One block mixed per player-loop frame, whatever the wall clock does.
		audio.output = AudioKit::kOutputWavWriterNRT;
		audio.wavPath = options.audioOutput.substr(14);
	}
	SetAudioOutputChoice(audio);
	iPhoneSetRequestedGLESAPI(options.glesAPI);

	// The application's folders (such as its data path) are only given for an absolute bundle.
	const std::string bundle = std::filesystem::absolute(options.bundle).lexically_normal().string();
	SetHostBundlePath(bundle);
	SetHostUserFolder(userFolder);
	SetHostSystemVersion(UIDevice::CurrentDevice().systemVersion);
	NSBundle::MainBundle().SetBundlePath(bundle);

	ManualHostClock clock(GetTimeSinceStartup());
	SetHostClock(&clock);
	// The engine's real time follows the run loop's clock, so that every run shows the
	// same thing in the same frame whatever the machine's speed.
	HostTimeManagerClock engineClock;
	SetDefaultTimeManagerClock(&engineClock);

	std::unique_ptr<FrameWriter> frameWriter;
	if (!options.framesFolder.empty())
	{
		frameWriter = std::make_unique<FrameWriter>(options.framesFolder);
		CAEAGLLayer::SetPresentObserver([&](const CAPresentedImage& image) { frameWriter->Write(image); }, options.frameStep);
	}

	if (options.randomSeedSet)
		GetScriptingRandomGenerator().SetSeed(options.randomSeed);

	PlayerShellEngine engine;
	SetShellEngine(&engine);
	int status;
	{
		LauncherAppController controller(options);
		status = UIApplicationMain(&controller);
	}
	CAEAGLLayer::SetPresentObserver(nullptr);
	bool writeFailed = frameWriter && !frameWriter->Finish();
	if (!options.adCallsPath.empty() && !WriteAdCalls(options.adCallsPath))
	{
		std::fprintf(stderr, "orvex-player: cannot write the advertising calls to %s\n", options.adCallsPath.c_str());
		writeFailed = true;
	}
	SetShellEngine(nullptr);
	SetDefaultTimeManagerClock(nullptr);
	SetHostClock(nullptr);
	GKLocalGameService::Shared().Close();
	std::fflush(stdout);
	return writeFailed ? 1 : status;
}
