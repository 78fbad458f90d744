#include "tools/player/PlayerLauncher.h"
#include "tools/player/FrameWriter.h"
#include "tools/player/GameClockHook.h"
#include "tools/player/MemoryWatch.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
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
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
// SIGINT, SIGTERM or SIGHUP, set by the handler (which may do nothing else); the frame loop ends
// the run as the device's quit does.
volatile std::sig_atomic_t gStopSignal = 0;
// The signal that the frame loop acted on, for the exit status.
int gNoticedStopSignal = 0;

extern "C" void NoteStopSignal(int signal)
{
	gStopSignal = signal;
}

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
		if (m_Frame == m_Options.cpuFrom)
			m_CpuAtFrom = SettledProcessCpuSeconds();
		NoticeStopSignal();
		if ((m_Frame >= m_Options.frameCount || m_TerminateRequested) && !NSRunLoop::Current().IsStopped())
		{
			if (m_CpuAtFrom >= 0)
			{
				std::printf("orvex-player: CPU seconds of frames %d to %d: %.6f\n", m_Options.cpuFrom + 1, m_Frame,
					SettledProcessCpuSeconds() - m_CpuAtFrom);
				std::fflush(stdout);
			}
			UIApplication::SharedApplication().Terminate();
		}
	}

private:
	// The CPU of every thread so far, the rasteriser's included: the frames drawn are finished
	// first, so that none of their drawing is counted later.
	static double SettledProcessCpuSeconds()
	{
		if (GfxDevice* device = GetGfxDevicePtr())
			device->FinishRendering();
		rusage usage = {};
		getrusage(RUSAGE_SELF, &usage);
		auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; };
		return seconds(usage.ru_utime) + seconds(usage.ru_stime);
	}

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

	void NoticeStopSignal()
	{
		const int signal = gStopSignal;
		if (signal == 0 || gNoticedStopSignal != 0)
			return;
		gNoticedStopSignal = signal;
		m_TerminateRequested = true;
		std::printf("orvex-player: %s after frame %d: the application terminates as the device quits it\n",
			signal == SIGINT ? "SIGINT" : signal == SIGHUP ? "SIGHUP" : "SIGTERM", m_Frame);
		std::fflush(stdout);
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
	double m_CpuAtFrom = -1;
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

namespace
{
// Absolute and without "." or ".." steps or a trailing separator. The engine's file layer
// reads a relative path against a base folder of its own, the platform's stand-ins against
// the working directory: only an absolute path names one folder for both.
std::string AbsolutePath(const std::string& path)
{
	std::error_code failure;
	std::filesystem::path made = std::filesystem::absolute(path, failure);
	std::string absolute = (failure ? std::filesystem::path(path) : made).lexically_normal().string();
	while (absolute.size() > 1 && absolute.back() == '/')
		absolute.pop_back();
	return absolute;
}

// About five hours of the game's frames; a larger count is a typing slip more often than a run.
const long kMostFrames = 1000000;

bool TakesNoValue(const std::string& option)
{
	return option == "--help" || option == "--fail-on-errors" || option == "--memory-report";
}

const char* const kValueOptions[] = { "--bundle", "--frames", "--user-folder", "--game-store", "--game-player",
	"--game-player-alias", "--timeline", "--ad-calls", "--audio-output", "--gles", "--clock-start", "--random-seed",
	"--frame-count", "--frame-step", "--cpu-from" };

bool TakesValue(const std::string& option)
{
	return std::find(std::begin(kValueOptions), std::end(kValueOptions), option) != std::end(kValueOptions);
}

// Sets the option to its value; false with a message when the value does not fit.
bool ApplyOption(const std::string& arg, const std::string& value, LauncherOptions& options, std::string& timelinePath,
	std::string& error)
{
	if (arg == "--bundle")
		options.bundle = AbsolutePath(value);
	else if (arg == "--frames")
		options.framesFolder = AbsolutePath(value);
	else if (arg == "--user-folder")
		options.userFolder = AbsolutePath(value);
	else if (arg == "--game-store")
		options.gameStore = AbsolutePath(value);
	else if (arg == "--game-player")
		options.gamePlayerID = value;
	else if (arg == "--game-player-alias")
		options.gamePlayerAlias = value;
	else if (arg == "--timeline")
		timelinePath = value;
	else if (arg == "--ad-calls")
		options.adCallsPath = AbsolutePath(value);
	else if (arg == "--audio-output")
	{
		bool wav = value.rfind("wav:", 0) == 0 && value.size() > 4;
		bool wavPerFrame = value.rfind("wav-per-frame:", 0) == 0 && value.size() > 14;
		if (value != "none" && value != "openal" && !wav && !wavPerFrame)
		{
			error = "--audio-output takes none, openal, wav:<file> or wav-per-frame:<file>";
			return false;
		}
		size_t file = wav ? 4 : wavPerFrame ? 14 : value.size();
		options.audioOutput = file < value.size() ? value.substr(0, file) + AbsolutePath(value.substr(file)) : value;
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
	else
	{
		char* end = nullptr;
		long count = std::strtol(value.c_str(), &end, 10);
		if (value.empty() || *end || count < 1 || count > kMostFrames)
		{
			error = arg + " takes a number from 1 to " + std::to_string(kMostFrames);
			return false;
		}
		(arg == "--frame-count" ? options.frameCount : arg == "--frame-step" ? options.frameStep : options.cpuFrom) = (int)count;
	}
	return true;
}

// Lines of a timeline that plays only in part: events past the run's last frame are never
// delivered, and an event listed after a later frame's still plays in frame order.
std::string TimelineWarnings(const std::vector<TimelineEvent>& timeline, int frameCount)
{
	std::string warnings;
	int latest = 0, late = 0, firstLate = 0;
	for (const TimelineEvent& e : timeline)
	{
		if (e.frame < latest)
			warnings += "timeline line " + std::to_string(e.line) + ": frame " + std::to_string(e.frame) +
				" comes after an event of frame " + std::to_string(latest) + "; events play in frame order\n";
		latest = std::max(latest, e.frame);
		if (e.frame > frameCount && late++ == 0)
			firstLate = e.line;
	}
	if (late > 0)
		warnings += late == 1 ? "1 timeline event (line " + std::to_string(firstLate) + ") comes after the last frame (" +
				std::to_string(frameCount) + ") and is not played\n" :
			std::to_string(late) + " timeline events from line " + std::to_string(firstLate) +
				" on come after the last frame (" + std::to_string(frameCount) + ") and are not played\n";
	return warnings;
}
}

const char* LauncherUsage()
{
	return
		"usage: orvex-player --bundle <folder> [options]\n"
		"Plays a bundle headless: the application loop, the display's frames and a timeline of device events.\n"
		"  --bundle <folder>          the bundle to play (a folder with Data/ inside)\n"
		"  --frames <folder>          write every presented frame there as frame-NNNNN.png (numbered by present);\n"
		"                             frame files of an earlier run in that folder are removed first\n"
		"  --frame-count N            play N display frames (default 90), then terminate\n"
		"  --frame-step K             write presents 1, 1+K, 1+2K, ... (default 1)\n"
		"  --cpu-from K               after the last frame print the process's CPU seconds (all threads) of\n"
		"                             the frames after frame K, their drawing finished at both ends\n"
		"  --timeline <file>          device events to deliver, one a line (see tools/player/Timeline.h)\n"
		"  --user-folder <folder>     preferences, documents and caches (default: <bundle>-user beside the bundle)\n"
		"  --game-store <file>        the game service's store (default: Library/Preferences/gameservice.sqlite\n"
		"                             in the user folder)\n"
		"  --game-player <id>         the player signed in to the game service (default: $ORVEX_GAME_PLAYER)\n"
		"  --game-player-alias <name> that player's alias (default: the ID)\n"
		"  --audio-output <where>     none (default), openal, wav:<file> or wav-per-frame:<file>\n"
		"  --gles 1|2                 only an OpenGL ES 1.x or 2.0 context (default: 2.0, else 1.x)\n"
		"  --ad-calls <file>          write the advertising client's calls there at the end\n"
		"  --clock-start <seconds>    start the game's clock at this moment (Unix seconds, UTC)\n"
		"  --random-seed N            start the scripts' random numbers from N instead of the time\n"
		"  --fail-on-errors           end with status 1 when the run logged an error\n"
		"  --memory-report            after the run print the peak resident memory and what held it then\n"
		"  --help                     print this and exit\n"
		"A value never starts with --: give a path that does as ./--name.\n"
		"Every run that starts ends with the line \"orvex-player: the run logged N errors\", counting the engine's\n"
		"logged errors and the frames it could not write.\n"
		"Exit status: 0 after the frames; 1 after a failed start-up, frames or a sound file that could not be\n"
		"written, a logged error with --fail-on-errors, or a timeline file that cannot be read or played; 2 for\n"
		"a wrong command line, a folder that is not a bundle, or a user folder that cannot be made or written,\n"
		"or a frames folder that cannot be made; 130, 143 or 129 when SIGINT, SIGTERM or SIGHUP ended the run\n"
		"as the device's quit does (after its closing line).\n";
}

const char* LauncherTimelineHint()
{
	return "orvex-player: a timeline holds one event a line, \"<frame> <event> ...\" (the events: docs/launcher.md, "
		"tools/player/Timeline.h)";
}

bool ParseLauncherArguments(int argc, const char* const* argv, LauncherOptions& options, std::string& error,
	std::string* warnings)
{
	std::string timelinePath;
	for (int i = 1; i < argc; ++i)
	{
		std::string arg = argv[i];
		if (arg == "--help" || arg == "-h")
		{
			options.helpRequested = true;
			return true;
		}
		if (arg == "--fail-on-errors" || arg == "--memory-report")
		{
			(arg == "--fail-on-errors" ? options.failOnErrors : options.memoryReport) = true;
			continue;
		}
		if (!TakesValue(arg))
		{
			error = "unknown option " + arg;
			return false;
		}
		// No value starts with "--": "--frames --frame-count 10" lacks the frames folder, and
		// "--frames --fps" is more likely a slip than a folder of that name.
		if (i + 1 >= argc || (std::strncmp(argv[i + 1], "--", 2) == 0 && (TakesValue(argv[i + 1]) || TakesNoValue(argv[i + 1]))))
		{
			error = arg + " needs a value";
			return false;
		}
		if (std::strncmp(argv[i + 1], "--", 2) == 0)
		{
			error = arg + " takes no value that starts with --, such as " + argv[i + 1] +
				" (a file or folder of that name is ./" + argv[i + 1] + ")";
			return false;
		}
		if (!ApplyOption(arg, argv[++i], options, timelinePath, error))
			return false;
	}
	if (options.gamePlayerID.empty())
		if (const char* player = std::getenv("ORVEX_GAME_PLAYER"))
			options.gamePlayerID = player;
	if (options.bundle.empty())
	{
		error = "--bundle <folder> is required";
		return false;
	}
	if (options.cpuFrom >= options.frameCount)
	{
		error = "--cpu-from takes a frame before the last (--frame-count)";
		return false;
	}
	if (!timelinePath.empty() && !ReadTimelineFile(timelinePath, options.timeline, error))
	{
		options.timelineRefused = true;
		return false;
	}
	if (warnings)
		*warnings = TimelineWarnings(options.timeline, options.frameCount);
	return true;
}

namespace
{
std::atomic<int> gLoggedErrors { 0 };

// Errors, failed assertions and script exceptions, from any thread.
void CountLoggedError(LogType type, const char*, va_list)
{
	if (type == LogType_Error || type == LogType_Assert || type == LogType_Exception)
		++gLoggedErrors;
}

bool IsFrameFileName(const std::string& name)
{
	return name.size() == 15 && name.compare(0, 6, "frame-") == 0 && name.compare(11, 4, ".png") == 0 &&
		std::all_of(name.begin() + 6, name.begin() + 11, [](char c) { return c >= '0' && c <= '9'; });
}

// Makes the frames folder and removes the frame files of an earlier run from it, so that the
// folder holds this run's frames only (a shorter run would leave the longer one's tail).
bool PrepareFramesFolder(const std::string& folder)
{
	std::error_code failure;
	std::filesystem::create_directories(folder, failure);
	if (failure || !std::filesystem::is_directory(folder))
	{
		const std::string why = failure ? failure.message() : std::strerror(ENOTDIR);
		std::fprintf(stderr, "orvex-player: cannot make the frames folder %s: %s\n", folder.c_str(), why.c_str());
		return false;
	}
	int removed = 0;
	// Only files: a folder or link of a frame's name is not an earlier run's frame.
	for (const auto& entry : std::filesystem::directory_iterator(folder, failure))
		if (IsFrameFileName(entry.path().filename().string()) && entry.is_regular_file() && !entry.is_symlink() &&
			std::filesystem::remove(entry.path(), failure))
			++removed;
	if (failure)
	{
		std::fprintf(stderr, "orvex-player: cannot clear the frames folder %s: %s\n", folder.c_str(), failure.message().c_str());
		return false;
	}
	if (removed > 0)
		std::printf("orvex-player: removed %d frames of an earlier run from %s\n", removed, folder.c_str());
	return true;
}

// Empty when the folder is there (made if needed) and takes a new file, else why not.
std::string WhyNotWritable(const std::string& folder)
{
	std::error_code failure;
	std::filesystem::create_directories(folder, failure);
	if (failure)
		return "cannot make " + folder + " (" + failure.message() + ")";
	const std::string probe = folder + "/.orvex-player-probe-" + std::to_string(::getpid());
	const int file = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
	if (file < 0)
		return "cannot write in " + folder + " (" + std::strerror(errno) + ")";
	::close(file);
	::unlink(probe.c_str());
	return std::string();
}

// The folders of the user folder that the player writes: checked before the run, so that a
// read-only user folder is named as such and not as a store that later fails to open.
bool PrepareUserFolder(const std::string& userFolder)
{
	for (const char* inside : { "Documents", "Library/Caches", "Library/Preferences" })
	{
		const std::string why = WhyNotWritable(userFolder + "/" + inside);
		if (!why.empty())
		{
			std::fprintf(stderr, "orvex-player: the user folder %s cannot be written: %s\n", userFolder.c_str(), why.c_str());
			return false;
		}
	}
	return true;
}

// Empty when the sound's file can be made and written (a header's worth is tried), else why
// not. Checked before the run: the audio kit only tells that its output did not start, and
// every source would then report the stopped system in every frame.
std::string WhySoundFileNotWritable(const std::string& path)
{
	std::FILE* file = std::fopen(path.c_str(), "wb");
	if (!file)
		return std::strerror(errno);
	const char header[44] = {};
	int failure = 0;
	if (std::fwrite(header, 1, sizeof(header), file) != sizeof(header) || std::fflush(file) != 0)
		failure = errno;
	if (std::fclose(file) != 0 && failure == 0)
		failure = errno;
	return failure ? std::strerror(failure) : std::string();
}

// "the run logged N errors": the engine's logged errors, each frame that could not be written,
// the advertising calls not written and a failed start-up, so that the line agrees with the status.
std::string ClosingLine(int logged, int framesNotWritten, bool adCallsNotWritten, bool startUpFailed)
{
	const int errors = logged + framesNotWritten + (adCallsNotWritten ? 1 : 0) + (startUpFailed ? 1 : 0);
	std::string line = "orvex-player: the run logged " + std::to_string(errors) + (errors == 1 ? " error" : " errors");
	std::vector<std::string> parts;
	if (errors == logged)
		return line;
	if (logged > 0)
		parts.push_back(std::to_string(logged) + " in the engine's log");
	if (startUpFailed)
		parts.push_back("the start-up failed");
	if (framesNotWritten > 0)
		parts.push_back(std::to_string(framesNotWritten) + (framesNotWritten == 1 ? " frame" : " frames") + " not written");
	if (adCallsNotWritten)
		parts.push_back("the advertising calls not written");
	line += " (";
	for (size_t i = 0; i < parts.size(); ++i)
		line += (i ? ", " : "") + parts[i];
	return line + ")";
}

// What a run leaves after its frames: set while the application runs, so that the shell's exit
// (a failed start-up, a script that quits) ends the run as its normal end does.
struct RunInProgress
{
	const LauncherOptions* options = nullptr;
	FrameWriter* frameWriter = nullptr;
	MemoryWatch* memoryWatch = nullptr;
};
RunInProgress gRun;

// Writes what waits, prints the closing line and returns the exit status.
int EndRun(int status, bool startUpFailed)
{
	CAEAGLLayer::SetPresentObserver(nullptr);
	if (gRun.memoryWatch)
		std::fputs(gRun.memoryWatch->Report().c_str(), stdout);
	const LauncherOptions& options = *gRun.options;
	int framesNotWritten = 0;
	if (gRun.frameWriter && !gRun.frameWriter->Finish())
		framesNotWritten = gRun.frameWriter->FramesNotWritten();
	const bool adCallsNotWritten = !options.adCallsPath.empty() && !WriteAdCalls(options.adCallsPath);
	if (adCallsNotWritten)
		std::fprintf(stderr, "orvex-player: cannot write the advertising calls to %s\n", options.adCallsPath.c_str());
	GKLocalGameService::Shared().Close();
	// Scripts and CI tell a run that went wrong (a broken bundle plays an empty scene) by this line.
	const int logged = gLoggedErrors.load();
	std::fflush(stderr);
	std::printf("%s\n", ClosingLine(logged, framesNotWritten, adCallsNotWritten, startUpFailed).c_str());
	std::fflush(stdout);
	gRun = RunInProgress();
	// As a shell reports a command that a signal ended, after the run's clean-up and its closing line.
	if (gNoticedStopSignal != 0)
		return 128 + gNoticedStopSignal;
	// The sound not written is in the engine's log already, so it counts there.
	if (startUpFailed || framesNotWritten > 0 || adCallsNotWritten || HasAudioOutputFailed() ||
		(status == 0 && options.failOnErrors && logged > 0))
		return status == 0 ? 1 : status;
	return status;
}

// SIGINT, SIGTERM and SIGHUP (its terminal closed) for the run: the first only sets the flag, a
// second ends the process as the signal does by default (a run stuck before its next frame can
// still be stopped).
class StopSignalHandlers
{
public:
	StopSignalHandlers()
	{
		gStopSignal = 0;
		gNoticedStopSignal = 0;
		struct sigaction action = {};
		action.sa_handler = &NoteStopSignal;
		sigemptyset(&action.sa_mask);
		action.sa_flags = SA_RESTART | SA_RESETHAND;
		sigaction(SIGINT, &action, &m_Interrupt);
		sigaction(SIGTERM, &action, &m_Terminate);
		// A run started to outlive its terminal (nohup) keeps ignoring the hang-up.
		sigaction(SIGHUP, nullptr, &m_HangUp);
		if (m_HangUp.sa_handler != SIG_IGN)
			sigaction(SIGHUP, &action, nullptr);
	}
	~StopSignalHandlers()
	{
		sigaction(SIGINT, &m_Interrupt, nullptr);
		sigaction(SIGTERM, &m_Terminate, nullptr);
		sigaction(SIGHUP, &m_HangUp, nullptr);
	}

private:
	struct sigaction m_Interrupt = {}, m_Terminate = {}, m_HangUp = {};
};

// The shell ends the process itself after a failed start-up (status 1) or when a script quits (0).
void EndRunAndExit(int status)
{
	const int code = EndRun(status, status != 0);
	// After a failed start-up the engine's threads still wait on objects that the static
	// destructors would tear down under them, each wait then reporting its failure.
	if (status != 0)
	{
		std::fflush(nullptr);
		std::_Exit(code);
	}
	std::exit(code);
}
}

int RunPlayer(const LauncherOptions& options)
{
	if (!IsDirectoryCreated(options.bundle))
	{
		std::fprintf(stderr, "orvex-player: no bundle folder at %s\n", options.bundle.c_str());
		return 2;
	}
	// Refused before anything is written: a user folder made beside any folder would be lost.
	if (!IsDirectoryCreated(AppendPathName(options.bundle, "Data")))
	{
		std::fprintf(stderr, "orvex-player: %s is not a bundle: it has no Data folder\n", options.bundle.c_str());
		return 2;
	}
	NSBundle::MainBundle().SetBundlePath(options.bundle);
	if (!NSBundle::MainBundle().InfoPlistFault().empty())
	{
		std::fprintf(stderr, "orvex-player: the file %s/Info.plist %s\n", options.bundle.c_str(),
			NSBundle::MainBundle().InfoPlistFault().c_str());
		return 1;
	}
	// Beside the bundle, never inside it (the bundle path has no trailing separator).
	std::string userFolder = options.userFolder.empty() ? options.bundle + "-user" : options.userFolder;
	if (!PrepareUserFolder(userFolder))
		return 2;
	if (!options.framesFolder.empty() && !PrepareFramesFolder(options.framesFolder))
		return 2;
	const size_t soundFile = options.audioOutput.find(':');
	if (soundFile != std::string::npos)
	{
		const std::string path = options.audioOutput.substr(soundFile + 1);
		const std::string why = WhySoundFileNotWritable(path);
		if (!why.empty())
		{
			std::fprintf(stderr, "orvex-player: cannot write the sound to %s: %s\n", path.c_str(), why.c_str());
			return 1;
		}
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

	SetHostBundlePath(options.bundle);
	SetHostUserFolder(userFolder);
	SetHostSystemVersion(UIDevice::CurrentDevice().systemVersion);
	AddLogListener(&CountLoggedError);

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
		CAEAGLLayer::SetPresentObserver([&](CAPresentedImage& image) { frameWriter->Write(image); }, options.frameStep);
	}

	if (options.randomSeedSet)
		GetScriptingRandomGenerator().SetSeed(options.randomSeed);

	std::unique_ptr<MemoryWatch> memoryWatch;
	if (options.memoryReport)
		memoryWatch = std::make_unique<MemoryWatch>();
	PlayerShellEngine engine;
	SetShellEngine(&engine);
	gRun.options = &options;
	gRun.frameWriter = frameWriter.get();
	gRun.memoryWatch = memoryWatch.get();
	SetShellExitFunction(&EndRunAndExit);
	StopSignalHandlers stopSignals;
	int status;
	{
		LauncherAppController controller(options);
		status = UIApplicationMain(&controller);
	}
	SetShellExitFunction(nullptr);
	status = EndRun(status, false);
	SetShellEngine(nullptr);
	SetDefaultTimeManagerClock(nullptr);
	SetHostClock(nullptr);
	return status;
}
