#pragma once
// Full-screen movies: a context plays one movie with the platform's movie
// player while the engine's player is paused; an invisible view over the
// game lets a touch cancel it. One variant drives the movie player controller
// itself; the other (systems from 3.2 on) presents a movie view controller.

#include "Platform/MediaPlayer/MPMoviePlayerController.h"
#include "Platform/UIKit/UIView.h"
#include "Runtime/Numerics/Color.h"

#include <functional>
#include <memory>
#include <string>

struct NSNotification;
class MoviePlayerContext;

// The movie view controller of the application, with the rotation answers of
// its own view controllers.
class OrvexVideoViewController : public MPMoviePlayerViewController
{
public:
	explicit OrvexVideoViewController(const std::string& url) : MPMoviePlayerViewController(url) {}
	// The movie turns the interface itself; the shell takes its orientation after the next frame.
	void WillRotateToInterfaceOrientation(int orientation, double duration) override;
	void DidRotateFromInterfaceOrientation(int fromOrientation) override;
	int targetOrientation = 0;
};

class OrvexVideoViewController_preIOS6 : public OrvexVideoViewController
{
public:
	using OrvexVideoViewController::OrvexVideoViewController;
	bool ShouldAutorotateToInterfaceOrientation(int orientation) override;
};

class OrvexVideoViewController_IOS6 : public OrvexVideoViewController
{
public:
	using OrvexVideoViewController::OrvexVideoViewController;
	bool ShouldAutorotate() override;
	unsigned SupportedInterfaceOrientations() override;
};

// The movie view controller class of that name; null when there is none.
std::unique_ptr<OrvexVideoViewController> CreateVideoViewControllerNamed(const std::string& className, const std::string& url);

// Clear and as large as what it covers: a touch that ends half a second or
// more after it appeared stops the movie.
class CancelMovieView : public UIView
{
public:
	CancelMovieView(const CGRect& frame, MoviePlayerContext* context, float startTime);
	void TouchesEnded(const UITouchSet& touches, UIEvent* event) override;

	MoviePlayerContext* moviePlayerContext;   // not owned
	float movieStartTime;
};

class MoviePlayerContext
{
public:
	MoviePlayerContext() {}
	// Finishes a movie that still runs.
	virtual ~MoviePlayerContext();
	MoviePlayerContext(const MoviePlayerContext&) = delete;
	MoviePlayerContext& operator=(const MoviePlayerContext&) = delete;

	// Starts the movie: the player is paused at once, the movie follows the
	// previous one by at least 0.85 seconds.
	virtual void InitAndPlay(const std::string& url, const ColorRGBAf& backgroundColor, int movieControlMode,
		int scalingMode, bool cancelOnTouch);
	// Stops the movie; its end then finishes the context.
	virtual void Stop();
	// The movie is over: the player runs again.
	virtual void Finish();

	static bool IsPlaying();

	MPMoviePlayerController* GetMoviePlayer() const { return m_MoviePlayer; }
	CancelMovieView* GetCancelView() const { return m_CancelView.get(); }

protected:
	virtual void ActuallyStartTheMovie(const std::string& url);
	void MoviePreloadDidFinish(const NSNotification& notification);
	void MoviePlayBackDidFinish();
	void StoreArguments(const ColorRGBAf& backgroundColor, int movieControlMode, int scalingMode, bool cancelOnTouch);
	void ResumeThePlayer();
	void ShowCancelView(UIView* parent);
	void RemoveCancelView();

	MPMoviePlayerController* m_MoviePlayer = nullptr;   // the first variant's own, or the movie controller's
	std::unique_ptr<MPMoviePlayerController> m_OwnPlayer;
	int m_MovieControlMode = 0;
	ColorRGBAf m_BackgroundColor;
	int m_ScalingMode = 0;
	bool m_CancelOnTouch = false;
	// Held so that it goes with the movie; it would otherwise outlive the context.
	std::unique_ptr<CancelMovieView> m_CancelView;
	uint32_t m_StartTimer = 0;
};

class MoviePlayerContext_OS_3_2 : public MoviePlayerContext
{
public:
	~MoviePlayerContext_OS_3_2() override;

	void InitAndPlay(const std::string& url, const ColorRGBAf& backgroundColor, int movieControlMode,
		int scalingMode, bool cancelOnTouch) override;
	void Stop() override;
	void Finish() override;

	OrvexVideoViewController* GetMovieController() const { return m_MovieController.get(); }
	CancelMovieView* GetAuxView() const { return m_CancelView.get(); }

protected:
	void ActuallyStartTheMovie(const std::string& url) override;

private:
	std::unique_ptr<OrvexVideoViewController> m_MovieController;
};

// The clock that the movie rules read (the engine's, unless a test sets another).
void SetMovieClock(std::function<double()> clock);
// The time the last movie finished, 0 before the first; tests start over with ResetMovieState.
double GetLastMovieFinishTime();
void ResetMovieState();
