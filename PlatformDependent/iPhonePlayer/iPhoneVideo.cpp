/*
 * Pauses the engine's player, shows one movie through the platform's player and resumes the engine
 * when the movie ends. InitAndPlay stores the arguments and leads to ActuallyStartTheMovie; a
 * notification, a touch on the cancel view or the destructor later leads to Finish, which drops
 * the movie's objects and calls ResumeThePlayer. The first variant waits for the preload
 * notification before it plays, the second presents a view controller without such a wait. The
 * playing flag, the last finish time and the clock are shared by the contexts, so the code counts
 * on one movie at a time.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneVideo.h"

#include "Classes/ShellState.h"
#include "Classes/iPhoneShell.h"
#include "Classes/iPhoneView.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/SystemInfo/SystemInfo.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kLogSource = "PlatformDependent/iPhonePlayer/iPhoneVideo";
// A movie that follows another starts this long after it at least, plus a margin.
const float kMovieGap = 0.75f;
// Added to the wait only, not to the test that decides whether to wait: a gap of 0.8 seconds
// passes unchanged, while one of 0.5 is stretched to 0.85.
const double kMovieGapMargin = 0.1;
const float kCancelGrace = 0.5f;

bool s_MoviePlaying = false;
double s_LastMovieFinishTime = 0.0;
// While empty, Now falls back to the time since start-up. Stored times are compared by
// subtraction, so they must come from the same clock.
std::function<double()> s_Clock;

double Now() { return s_Clock ? s_Clock() : GetTimeSinceStartup(); }

UIColor ToUIColor(const ColorRGBAf& c) { return UIColor::FromRGBA(c.r, c.g, c.b, c.a); }

void UseGLViewAsMovieScreen()
{
	EAGLView* view = GetGLView();
	MPMoviePlayerController::SetScreenLayer(view ? view->GetEAGLLayer() : nullptr);
}
}

void SetMovieClock(std::function<double()> clock) { s_Clock = std::move(clock); }
double GetLastMovieFinishTime() { return s_LastMovieFinishTime; }

void ResetMovieState()
{
	s_MoviePlaying = false;
	s_LastMovieFinishTime = 0.0;
}

void OrvexVideoViewController::WillRotateToInterfaceOrientation(int orientation, double)
{
	// The mask is worked out before the turn but handed on only in
	// DidRotateFromInterfaceOrientation, so the shell is not told of an orientation that the
	// screen has yet to reach.
	targetOrientation = iPhoneOrientationToMask(orientation, nullptr);
}

void OrvexVideoViewController::DidRotateFromInterfaceOrientation(int)
{
	SetPendingOrientation(targetOrientation);
}

bool OrvexVideoViewController_preIOS6::ShouldAutorotateToInterfaceOrientation(int orientation)
{
	return ShouldAutorotateToOrientationPreIOS6(orientation);
}

bool OrvexVideoViewController_IOS6::ShouldAutorotate() { return ShouldAutorotateIOS6(); }
unsigned OrvexVideoViewController_IOS6::SupportedInterfaceOrientations() { return SupportedInterfaceOrientationsIOS6(); }

// The name must match exactly. Null for an unknown name is what lets the caller fall back to the
// plain controller class.
std::unique_ptr<OrvexVideoViewController> CreateVideoViewControllerNamed(const std::string& className, const std::string& url)
{
	if (className == "OrvexVideoViewController_IOS6")
		return std::make_unique<OrvexVideoViewController_IOS6>(url);
	if (className == "OrvexVideoViewController_preIOS6")
		return std::make_unique<OrvexVideoViewController_preIOS6>(url);
	if (className == "OrvexVideoViewController")
		return std::make_unique<OrvexVideoViewController>(url);
	return nullptr;
}

CancelMovieView::CancelMovieView(const CGRect& frame, MoviePlayerContext* context, float startTime)
	: UIView(frame), moviePlayerContext(context), movieStartTime(startTime)
{
	backgroundColor = UIColor::Clear();
}

void CancelMovieView::TouchesEnded(const UITouchSet&, UIEvent*)
{
	// For a view shown at 10.0, a touch ending at 10.3 is ignored and one ending at 10.5 counts,
	// so a touch still in progress when the movie starts does not cancel it. A null context means
	// that RemoveCancelView has already retired this view.
	if ((float)Now() - movieStartTime < kCancelGrace || !moviePlayerContext)
		return;
	RemoveFromSuperview();
	// Stop can lead to Finish and from there to RemoveCancelView, which puts off this view's
	// destruction; without that delay the object would be gone while its own method still runs.
	moviePlayerContext->Stop();
}

bool MoviePlayerContext::IsPlaying() { return s_MoviePlaying; }

// The derived variant ends its movie in its own destructor, which leaves m_MoviePlayer null, so
// the test here fails and the engine is not resumed twice.
MoviePlayerContext::~MoviePlayerContext()
{
	// A context released before its delayed start still gives the player back.
	if (m_MoviePlayer || m_StartTimer)
		MoviePlayerContext::Finish();
	RemoveCancelView();
}

void MoviePlayerContext::StoreArguments(const ColorRGBAf& backgroundColor, int movieControlMode, int scalingMode, bool cancelOnTouch)
{
	m_BackgroundColor = backgroundColor;
	m_MovieControlMode = movieControlMode;
	m_ScalingMode = scalingMode;
	m_CancelOnTouch = cancelOnTouch;
}

void MoviePlayerContext::InitAndPlay(const std::string& url, const ColorRGBAf& backgroundColor, int movieControlMode,
	int scalingMode, bool cancelOnTouch)
{
	// Raised before any wait, so IsPlaying is already true while the start timer runs.
	s_MoviePlaying = true;
	iPhonePlayerPause(true);
	m_MoviePlayer = nullptr;
	m_OwnPlayer.reset();
	StoreArguments(backgroundColor, movieControlMode, scalingMode, cancelOnTouch);
	const double sinceLastMovie = (float)Now() - s_LastMovieFinishTime;
	// If the last movie ended 0.25 seconds ago, the delay is 0.75 - 0.25 + 0.1 = 0.6 seconds. The
	// lambda keeps its own copy of the URL but a bare pointer to this context.
	if (sinceLastMovie < kMovieGap)
		m_StartTimer = NSRunLoop::Current().PerformAfterDelay(kMovieGap - sinceLastMovie + kMovieGapMargin, [this, url] {
			// The timer has fired, so its id is cleared and Finish will not try to invalidate it.
			m_StartTimer = 0;
			ActuallyStartTheMovie(url);
		});
	else
		ActuallyStartTheMovie(url);
}

void MoviePlayerContext::ActuallyStartTheMovie(const std::string& url)
{
	NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
	center.AddNotificationObserver(this, MPMoviePlayerContentPreloadDidFinishNotification,
		[this](const NSNotification& n) { MoviePreloadDidFinish(n); });
	UseGLViewAsMovieScreen();
	m_OwnPlayer = std::make_unique<MPMoviePlayerController>(url);
	m_MoviePlayer = m_OwnPlayer.get();
	m_MoviePlayer->backgroundColor = ToUIColor(m_BackgroundColor);
	m_MoviePlayer->movieControlMode = m_MovieControlMode;
	m_MoviePlayer->scalingMode = m_ScalingMode;
	center.AddNotificationObserver(this, MPMoviePlayerPlaybackDidFinishNotification, [this](const NSNotification& n) {
		// The same notification can come from another player; only this context's own may end it.
		if (n.object == m_MoviePlayer)
			MoviePlayBackDidFinish();
	});
}

void MoviePlayerContext::MoviePreloadDidFinish(const NSNotification& notification)
{
	if (!m_MoviePlayer)
		return;
	// A notification without userInfo counts as success. After an error Play is not called, and
	// Finish hands control back to the engine.
	if (const PropertyList* error = notification.userInfo ? notification.userInfo->Find("error") : nullptr)
	{
		const PropertyList* description = error->Find("localizedDescription");
		WriteLogEntry(description ? description->string.c_str() : "", 0, kLogSource, __LINE__, kError, 0, 0);
		Finish();
		return;
	}
	m_MoviePlayer->Play();
	if (m_CancelOnTouch)
		ShowCancelView(GetGLView());
}

void MoviePlayerContext::MoviePlayBackDidFinish() { Finish(); }

void MoviePlayerContext::Stop()
{
	if (m_MoviePlayer)
		m_MoviePlayer->Stop();
}

void MoviePlayerContext::Finish()
{
	// The observers go first: the Stop below can post the did-finish notification, which would
	// enter Finish a second time.
	NSNotificationCenter::DefaultCenter().RemoveObserver(this);
	// A pending start holds a bare pointer to this context, so it must not fire once the context
	// has ended.
	if (m_StartTimer)
		NSRunLoop::Current().InvalidateTimer(m_StartTimer);
	m_StartTimer = 0;
	if (m_MoviePlayer)
		m_MoviePlayer->Stop();
	m_OwnPlayer.reset();
	m_MoviePlayer = nullptr;
	RemoveCancelView();
	if (UIWindow* window = UIApplication::SharedApplication().keyWindow)
		window->MakeKeyAndVisible();
	ResumeThePlayer();
}

void MoviePlayerContext::ResumeThePlayer()
{
	iPhonePlayerPause(false);
	// The first variant's next InitAndPlay measures its gap from this time. The second variant
	// records it too but starts without a gap.
	s_LastMovieFinishTime = Now();
	s_MoviePlaying = false;
}

void MoviePlayerContext::ShowCancelView(UIView* parent)
{
	if (!parent)
		return;
	RemoveCancelView();
	// The context owns the view and the parent is given a plain pointer, so the view has to leave
	// its parent before it is destroyed.
	m_CancelView = std::make_unique<CancelMovieView>(parent->GetFrame(), this, (float)Now());
	parent->AddSubview(m_CancelView.get());
}

void MoviePlayerContext::RemoveCancelView()
{
	if (!m_CancelView)
		return;
	// The view may be the one whose touch stopped the movie: it goes at the next turn of the run loop.
	std::shared_ptr<CancelMovieView> view(m_CancelView.release());
	// A touch that still reaches the view before it is destroyed finds no context and does
	// nothing.
	view->moviePlayerContext = nullptr;
	view->RemoveFromSuperview();
	// The empty lambda is there only to carry the last reference: when the run loop drops it, the
	// view is destroyed.
	NSRunLoop::Current().PerformAfterDelay(0.0, [view] {});
}

MoviePlayerContext_OS_3_2::~MoviePlayerContext_OS_3_2()
{
	if (m_MovieController)
		Finish();
}

void MoviePlayerContext_OS_3_2::InitAndPlay(const std::string& url, const ColorRGBAf& backgroundColor, int movieControlMode,
	int scalingMode, bool cancelOnTouch)
{
	s_MoviePlaying = true;
	iPhonePlayerPause(true);
	m_MovieController.reset();
	// This pointer leads into the controller just released, so it is cleared with it.
	m_MoviePlayer = nullptr;
	RemoveCancelView();
	StoreArguments(backgroundColor, movieControlMode, scalingMode, cancelOnTouch);
	ActuallyStartTheMovie(url);
}

void MoviePlayerContext_OS_3_2::ActuallyStartTheMovie(const std::string& url)
{
	const char* className = GetShellState().osAtLeast60 ? "OrvexVideoViewController_IOS6" : "OrvexVideoViewController_preIOS6";
	std::unique_ptr<OrvexVideoViewController> controller = CreateVideoViewControllerNamed(className, url);
	if (!controller)
		controller = CreateVideoViewControllerNamed("OrvexVideoViewController", url);
	if (controller && controller->GetMoviePlayer())
	{
		MPMoviePlayerController* player = controller->GetMoviePlayer();
		player->GetBackgroundView().backgroundColor = ToUIColor(m_BackgroundColor);
		player->controlStyle = MPMovieControlStyleEmbedded;
		player->controlStyle = m_MovieControlMode;
		player->scalingMode = m_ScalingMode;
		NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
		// Either event ends the movie. The first one handled runs Finish, which removes both
		// observers, so the second does not finish it again. The lambda reads m_MoviePlayer when a
		// notification arrives, not when it is registered.
		for (const char* name : { MPMoviePlayerPlaybackDidFinishNotification, MPMoviePlayerDidExitFullscreenNotification })
			center.AddNotificationObserver(this, name, [this](const NSNotification& n) {
				if (n.object == m_MoviePlayer)
					MoviePlayBackDidFinish();
			});
		UseGLViewAsMovieScreen();
		m_MoviePlayer = player;
		m_MovieController = std::move(controller);
		if (UIViewController* root = GetRootViewController())
			root->PresentModalViewController(m_MovieController.get(), true);
	}
	if (m_CancelOnTouch)
		ShowCancelView(UIApplication::SharedApplication().keyWindow);
}

// Ends the movie directly, where the first variant stops its player and leaves the call of Finish
// to the notification.
void MoviePlayerContext_OS_3_2::Stop() { Finish(); }

void MoviePlayerContext_OS_3_2::Finish()
{
	RemoveCancelView();
	if (m_MoviePlayer)
	{
		// The host's player reports a stop at once: stop listening first.
		NSNotificationCenter::DefaultCenter().RemoveObserver(this);
		m_MoviePlayer->Pause();
		m_MoviePlayer->Stop();
	}
	m_MovieController.reset();
	m_MoviePlayer = nullptr;
	ResumeThePlayer();
}
