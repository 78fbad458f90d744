#pragma once
// The host's full-screen movie player. A controller made with a movie's
// address loads it at the next turn of the run loop and says so with the
// preload notification (its user info holds "error" with a
// "localizedDescription" when the movie cannot play; the playback-finished
// notification with the error reason follows). Playing shows each
// picture full screen at its time on the host clock: composed over the
// background colour by the scaling mode and presented on the screen's layer.
// The end of the movie, a stop and the viewer's Done button post the
// playback-finished notification (Done also the exit-from-full-screen one).
// Main thread only.

#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/MediaPlayer/MovieDecoder.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIViewController.h"

#include <memory>
#include <string>
#include <vector>

class CAEAGLLayer;

extern const char* const MPMoviePlayerContentPreloadDidFinishNotification;
extern const char* const MPMoviePlayerPlaybackDidFinishNotification;
extern const char* const MPMoviePlayerDidExitFullscreenNotification;
extern const char* const MPMoviePlayerPlaybackDidFinishReasonUserInfoKey;

enum MPMovieControlMode
{
	MPMovieControlModeDefault = 0,
	MPMovieControlModeVolumeOnly = 1,
	MPMovieControlModeHidden = 2
};

enum MPMovieControlStyle
{
	MPMovieControlStyleNone = 0,
	MPMovieControlStyleEmbedded = 1,
	MPMovieControlStyleFullscreen = 2
};

enum MPMovieScalingMode
{
	MPMovieScalingModeNone = 0,
	MPMovieScalingModeAspectFit = 1,
	MPMovieScalingModeAspectFill = 2,
	MPMovieScalingModeFill = 3
};

enum MPMovieFinishReason
{
	MPMovieFinishReasonPlaybackEnded = 0,
	MPMovieFinishReasonPlaybackError = 1,
	MPMovieFinishReasonUserExited = 2
};

enum MPMoviePlaybackState
{
	MPMoviePlaybackStateStopped = 0,
	MPMoviePlaybackStatePlaying = 1,
	MPMoviePlaybackStatePaused = 2
};

// Where on the screen a picture of this size lands for a screen of that size.
struct MPMovieRect
{
	int x, y, width, height;
};
MPMovieRect MPMovieDestinationRect(int scalingMode, int movieWidth, int movieHeight, int screenWidth, int screenHeight);

class MPMoviePlayerController
{
public:
	explicit MPMoviePlayerController(const std::string& contentURL);
	~MPMoviePlayerController();
	MPMoviePlayerController(const MPMoviePlayerController&) = delete;
	MPMoviePlayerController& operator=(const MPMoviePlayerController&) = delete;

	// The layer that stands for the screen (the host shows nothing else).
	static void SetScreenLayer(CAEAGLLayer* layer);
	static CAEAGLLayer* GetScreenLayer();

	const std::string& GetContentURL() const { return m_URL; }

	// The older interface's background colour; the background view's wins when not clear.
	UIColor backgroundColor = UIColor::FromRGBA(0, 0, 0, 1);
	int movieControlMode = MPMovieControlModeDefault;
	int controlStyle = MPMovieControlStyleFullscreen;
	int scalingMode = MPMovieScalingModeAspectFit;
	UIView& GetBackgroundView() { return m_BackgroundView; }
	UIView& GetView() { return m_View; }

	void Play();
	void Pause();
	void Stop();
	// The viewer's Done button.
	void ExitFullscreen();

	bool IsLoaded() const { return m_Loaded; }
	int GetPlaybackState() const { return m_State; }
	double GetCurrentPlaybackTime() const;
	int GetNaturalWidth() const { return m_Decoder.GetWidth(); }
	int GetNaturalHeight() const { return m_Decoder.GetHeight(); }
	int GetShownFrameCount() const { return m_ShownFrames; }

private:
	void Preload();
	void ScheduleNext();
	void ShowPendingFrame();
	void Present();
	void EndPlayback(int reason);
	void CancelTimer();
	UIColor CompositionColor() const;

	std::string m_URL;
	MovieDecoder m_Decoder;
	UIView m_View;
	UIView m_BackgroundView;
	NSRunLoop::TimerID m_PreloadTimer = 0;
	NSRunLoop::TimerID m_Timer = 0;
	bool m_Loaded = false;
	bool m_Failed = false;
	bool m_PlayWhenLoaded = false;
	bool m_HasPendingFrame = false;
	bool m_Ended = false;
	int m_State = MPMoviePlaybackStateStopped;
	double m_ClockStart = 0.0;      // host time of the movie's time 0 while playing
	double m_Position = 0.0;        // movie time while not playing
	double m_EndTime = 0.0;         // when the last shown picture stops showing
	int m_ShownFrames = 0;
	std::vector<uint8_t> m_Scaled;
	// Observers may release the controller from inside a notification.
	std::shared_ptr<int> m_Life;
};

// The full-screen view controller around a player: presenting it plays the
// movie; released while shown, it is dismissed.
class MPMoviePlayerViewController : public UIViewController
{
public:
	explicit MPMoviePlayerViewController(const std::string& contentURL);
	~MPMoviePlayerViewController() override;

	MPMoviePlayerController* GetMoviePlayer() { return m_Player.get(); }
	void ViewDidAppear(bool animated) override;

private:
	std::unique_ptr<MPMoviePlayerController> m_Player;
};
