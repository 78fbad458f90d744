/*
 * Plays a movie on run loop timers against the host clock. The constructor queues the preload,
 * which opens the file and decodes the first picture; from then on one picture is kept decoded
 * ahead, and one timer waits for its time. When it fires, the picture is composed and presented,
 * the next is decoded and the timer is set again, until none is left and the end time is reached.
 * Stops, errors and the viewer's exit meet in EndPlayback, after which the controller does not
 * play again. Notifications run foreign code that may destroy the controller, so code after one
 * checks m_Life first.
 */
#include "Platform/MediaPlayer/MPMoviePlayerController.h"

#include "Platform/Foundation/HostClock.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/QuartzCore/CALayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const char* const MPMoviePlayerContentPreloadDidFinishNotification = "MPMoviePlayerContentPreloadDidFinishNotification";
const char* const MPMoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
const char* const MPMoviePlayerDidExitFullscreenNotification = "MPMoviePlayerDidExitFullscreenNotification";
const char* const MPMoviePlayerPlaybackDidFinishReasonUserInfoKey = "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey";

namespace
{
// Shared by the controllers and not owned. While it is null, pictures are not drawn but playback
// still runs to its end.
CAEAGLLayer* s_ScreenLayer = nullptr;

double Now() { return GetHostClock().Now(); }

PropertyList ErrorUserInfo(const std::string& description)
{
	PropertyList text;
	text.type = PropertyList::kString;
	text.string = description;
	PropertyList error;
	error.type = PropertyList::kDictionary;
	error.dictionary.push_back(PropertyListEntry{ "localizedDescription", text });
	PropertyList info;
	info.type = PropertyList::kDictionary;
	info.dictionary.push_back(PropertyListEntry{ "error", error });
	return info;
}

PropertyList ReasonUserInfo(int reason)
{
	PropertyList value;
	value.type = PropertyList::kInteger;
	value.integer = reason;
	PropertyList info;
	info.type = PropertyList::kDictionary;
	info.dictionary.push_back(PropertyListEntry{ MPMoviePlayerPlaybackDidFinishReasonUserInfoKey, value });
	return info;
}

// Clamps before scaling, so values outside 0 to 1 cannot wrap around in the byte; 0.5 gives 127.5,
// which rounds to 128.
uint8_t ChannelByte(float value) { return (uint8_t)std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f); }
}

// For a 640x360 movie on a 480x320 screen the scales are 0.75 and 0.889. Aspect fit takes the
// smaller and gives 480x270 at y 25; aspect fill takes the larger and gives 569x320 at x -44.
// Offsets can thus be negative, and the caller has to clip. A movie without a size gets the whole
// screen.
MPMovieRect MPMovieDestinationRect(int scalingMode, int movieWidth, int movieHeight, int screenWidth, int screenHeight)
{
	if (scalingMode == MPMovieScalingModeFill || movieWidth <= 0 || movieHeight <= 0)
		return MPMovieRect{ 0, 0, screenWidth, screenHeight };
	int width = movieWidth, height = movieHeight;
	if (scalingMode != MPMovieScalingModeNone)
	{
		const double scaleX = (double)screenWidth / movieWidth, scaleY = (double)screenHeight / movieHeight;
		const double scale = scalingMode == MPMovieScalingModeAspectFill ? std::max(scaleX, scaleY) : std::min(scaleX, scaleY);
		// Keeps a very flat picture from vanishing: one row scaled by 0.12 would round to 0.
		width = std::max(1, (int)std::lround(movieWidth * scale));
		height = std::max(1, (int)std::lround(movieHeight * scale));
	}
	return MPMovieRect{ (screenWidth - width) / 2, (screenHeight - height) / 2, width, height };
}

void MPMoviePlayerController::SetScreenLayer(CAEAGLLayer* layer) { s_ScreenLayer = layer; }
CAEAGLLayer* MPMoviePlayerController::GetScreenLayer() { return s_ScreenLayer; }

MPMoviePlayerController::MPMoviePlayerController(const std::string& contentURL)
	: m_URL(contentURL), m_View(CGRectMake(0, 0, 0, 0)), m_BackgroundView(CGRectMake(0, 0, 0, 0)),
	  m_Life(std::make_shared<int>(0))
{
	m_View.AddSubview(&m_BackgroundView);
	// Loading waits for the next turn of the run loop, which gives the creator time to add
	// observers and set properties first.
	m_PreloadTimer = NSRunLoop::Current().PerformAfterDelay(0.0, [this] { Preload(); });
}

MPMoviePlayerController::~MPMoviePlayerController()
{
	// Both timers' callbacks hold this object's address, so neither may stay scheduled once it is
	// gone.
	if (m_PreloadTimer)
		NSRunLoop::Current().InvalidateTimer(m_PreloadTimer);
	CancelTimer();
}

void MPMoviePlayerController::CancelTimer()
{
	if (m_Timer)
		NSRunLoop::Current().InvalidateTimer(m_Timer);
	m_Timer = 0;
}

void MPMoviePlayerController::Preload()
{
	// The timer has fired, so its ID is dropped and nothing tries to invalidate it later.
	m_PreloadTimer = 0;
	std::string error;
	// A first picture that is missing without an error text means an empty movie, which is
	// reported as a failure too.
	if (m_Decoder.Open(m_URL, error) && !m_Decoder.NextFrame(error) && error.empty())
		error = "The movie has no pictures.";
	if (!error.empty())
	{
		m_Failed = true;
		m_Decoder.Close();
		const PropertyList info = ErrorUserInfo(error);
		// The order of the check below matters: when the pointer has expired, the members are gone
		// and m_Ended may not be read. An observer may also have stopped playback itself, and then
		// the end is already posted.
		std::weak_ptr<int> life = m_Life;
		NSNotificationCenter::DefaultCenter().PostNotification(MPMoviePlayerContentPreloadDidFinishNotification, this, &info);
		// Whoever only listens for the end learns of the failure too.
		if (!life.expired() && !m_Ended)
			EndPlayback(MPMovieFinishReasonPlaybackError);
		return;
	}
	m_Loaded = true;
	// The first picture is already decoded, so Play has only to schedule it.
	m_HasPendingFrame = true;
	std::weak_ptr<int> life = m_Life;
	NSNotificationCenter::DefaultCenter().PostNotification(MPMoviePlayerContentPreloadDidFinishNotification, this);
	if (!life.expired() && m_PlayWhenLoaded)
		Play();
}

void MPMoviePlayerController::Play()
{
	if (m_State == MPMoviePlaybackStatePlaying || m_Ended || m_Failed)
		return;
	if (!m_Loaded)
	{
		// Remembers the wish, and Preload starts playback once the movie is there.
		m_PlayWhenLoaded = true;
		return;
	}
	m_State = MPMoviePlaybackStatePlaying;
	// Sets the start back by what has already played: resuming at 12 s when the host clock says
	// 100 gives 88, so at 101 the movie is at 13.
	m_ClockStart = Now() - m_Position;
	ScheduleNext();
}

void MPMoviePlayerController::Pause()
{
	// Done before the state check, so that a pause during loading takes back an earlier Play.
	m_PlayWhenLoaded = false;
	if (m_State != MPMoviePlaybackStatePlaying)
		return;
	CancelTimer();
	m_Position = Now() - m_ClockStart;
	m_State = MPMoviePlaybackStatePaused;
}

void MPMoviePlayerController::Stop()
{
	if (m_Ended)
		return;
	m_Position = 0.0;
	EndPlayback(MPMovieFinishReasonPlaybackEnded);
}

void MPMoviePlayerController::ExitFullscreen()
{
	if (m_Ended)
		return;
	std::weak_ptr<int> life = m_Life;
	NSNotificationCenter::DefaultCenter().PostNotification(MPMoviePlayerDidExitFullscreenNotification, this);
	if (!life.expired())
		EndPlayback(MPMovieFinishReasonUserExited);
}

double MPMoviePlayerController::GetCurrentPlaybackTime() const
{
	return m_State == MPMoviePlaybackStatePlaying ? Now() - m_ClockStart : m_Position;
}

// The due time is counted from the start of the movie and not from the last picture, so delays do
// not add up. With a start of 88 and a picture at 13.5 it is due at 101.5; if the clock already
// says 102, the wait is 0 and it is shown at the next chance.
void MPMoviePlayerController::ScheduleNext()
{
	const double at = m_ClockStart + (m_HasPendingFrame ? m_Decoder.GetFrameTime() : m_EndTime);
	m_Timer = NSRunLoop::Current().PerformAfterDelay(std::max(0.0, at - Now()), [this] {
		m_Timer = 0;
		if (m_HasPendingFrame)
			ShowPendingFrame();
		else
		{
			m_Position = m_EndTime;
			EndPlayback(MPMovieFinishReasonPlaybackEnded);
		}
	});
}

void MPMoviePlayerController::ShowPendingFrame()
{
	// The picture must be presented and its end time read before NextFrame, which moves the
	// decoder on to the following picture.
	Present();
	++m_ShownFrames;
	m_EndTime = m_Decoder.GetFrameTime() + m_Decoder.GetFrameDuration();
	std::string error;
	m_HasPendingFrame = m_Decoder.NextFrame(error);
	// A movie whose rest does not decode ends after what it showed.
	ScheduleNext();
}

// The state is complete before the notification goes out, because observers may ask for it.
// Posting comes last, since an observer may destroy the controller and no member may be touched
// afterwards.
void MPMoviePlayerController::EndPlayback(int reason)
{
	CancelTimer();
	if (m_PreloadTimer)
		NSRunLoop::Current().InvalidateTimer(m_PreloadTimer);
	m_PreloadTimer = 0;
	m_State = MPMoviePlaybackStateStopped;
	m_Ended = true;
	m_PlayWhenLoaded = false;
	const PropertyList info = ReasonUserInfo(reason);
	NSNotificationCenter::DefaultCenter().PostNotification(MPMoviePlayerPlaybackDidFinishNotification, this, &info);
}

UIColor MPMoviePlayerController::CompositionColor() const
{
	return m_BackgroundView.backgroundColor.alpha > 0.0f ? m_BackgroundView.backgroundColor : backgroundColor;
}

void MPMoviePlayerController::Present()
{
	CAEAGLLayer* layer = s_ScreenLayer;
	if (!layer)
		return;
	const int width = layer->GetDrawableWidth(), height = layer->GetDrawableHeight();
	if (width <= 0 || height <= 0)
		return;
	uint8_t* screen = layer->BeginPresent(width, height);
	if (screen)
	{
		const UIColor colour = CompositionColor();
		const uint8_t fill[4] = { ChannelByte(colour.red), ChannelByte(colour.green), ChannelByte(colour.blue), 255 };
		for (size_t i = 0; i < (size_t)width * height; ++i)
			std::memcpy(screen + i * 4, fill, 4);

		const MPMovieRect rect = MPMovieDestinationRect(scalingMode, m_Decoder.GetFrameWidth(), m_Decoder.GetFrameHeight(), width, height);
		// Holds the whole scaled picture, including parts that lie off the screen; the copy below
		// picks out what is visible.
		m_Scaled.resize((size_t)rect.width * rect.height * 4);
		if (m_Decoder.ScaleFrame(m_Scaled.data(), rect.width * 4, rect.width, rect.height))
		{
			// The picture's visible part; the screen's rows run from the bottom up.
			const int left = std::max(0, rect.x), right = std::min(width, rect.x + rect.width);
			const int top = std::max(0, rect.y), bottom = std::min(height, rect.y + rect.height);
			// Checking left against right keeps a negative width from turning into a huge copy
			// size. On a screen 320 high with the picture at y 25, its first row goes to screen
			// row 294. At x -44 the copy starts at the picture's column 44.
			for (int y = top; y < bottom && left < right; ++y)
				std::memcpy(screen + ((size_t)(height - 1 - y) * width + left) * 4,
					m_Scaled.data() + ((size_t)(y - rect.y) * rect.width + (left - rect.x)) * 4, (size_t)(right - left) * 4);
		}
	}
	layer->DidPresent();
}

MPMoviePlayerViewController::MPMoviePlayerViewController(const std::string& contentURL)
	: m_Player(std::make_unique<MPMoviePlayerController>(contentURL))
{
	// The view belongs to the player, so this pointer is good for as long as m_Player lives.
	view = &m_Player->GetView();
}

MPMoviePlayerViewController::~MPMoviePlayerViewController()
{
	// The comparison makes sure that no other controller's presentation is dismissed. m_Player is
	// destroyed after this body, so the view still exists during the dismissal.
	if (presentingViewController && presentingViewController->presentedViewController == this)
		presentingViewController->DismissModalViewController(false);
}

void MPMoviePlayerViewController::ViewDidAppear(bool)
{
	// The view may appear before the movie has loaded; Play then waits for the preload.
	m_Player->Play();
}
