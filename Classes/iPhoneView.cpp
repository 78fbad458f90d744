/*
 * Builds the window, the GL view and its controller, creates the GL context and surface, and keeps
 * the picture in step with the orientation. The screen turns by two paths: the controller
 * callbacks driven by UIKit, and ApplyOrientation, which sets the view's transform and bounds
 * itself. Both record the result in s_CurrentOrientation and rebuild the surface just when
 * portrait and landscape swap. CreateWindowAndSurface comes first, since a rebuild needs its view,
 * and DestroyWindowAndViews returns the orientation state to zero for another start.
 */
#include "Classes/iPhoneView.h"
#include "Classes/Keyboard.h"
#include "Classes/GlesHelper.h"
#include "Classes/ShellState.h"
#include "Classes/iPhoneShell.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/QuartzCore/CADisplayLink.h"
#include "Platform/QuartzCore/CATransaction.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIWindow.h"
#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{
std::unique_ptr<UIWindow> s_Window;
std::unique_ptr<EAGLView> s_View;
std::unique_ptr<OrvexViewController> s_Controller;
// Codes run from 1 to 4. Zero means not chosen yet, which makes CreateWindowAndSurface work out
// the initial one.
int s_CurrentOrientation = 0;
// Zero means that nothing is pending.
int s_PendingOrientation = 0;
bool s_OrientationCheck = false;
// Keeps ApplyOrientation from rebuilding the surface while CreateWindowAndSurface is still turning
// the view and has no surface yet.
bool s_SurfaceCreated = false;

bool IsLandscape(int o) { return o == 3 || o == 4; }
bool IsPad() { return UIDevice::CurrentDevice().userInterfaceIdiom != UIUserInterfaceIdiomPhone; }
bool ViewAnimationsWereTurnedOff() { return GetShellState().splashView || !GetUseOSAutorotation(); }

// Undoes the parent view's turn so the splash keeps its place on the physical screen. Codes 3 and
// 4 are opposite quarter turns, so each is cancelled by the other; a half turn cancels itself.
void CounterRotateSplash(int orientation)
{
	UIImageView* splash = GetShellState().splashView;
	if (!splash)
		return;
	CGRect screen = UIScreen::MainScreen().GetBounds();
	int counter = orientation == 3 ? 4 : orientation == 4 ? 3 : orientation;
	splash->transform = GetOrientationTransform(counter);
	splash->SetBounds(screen);
	// The centre is given in the parent's turned coordinates: on a 320 by 480 screen it is (240,
	// 160) in landscape and (160, 240) in portrait.
	if (IsLandscape(orientation))
		splash->center = CGPointMake(screen.size.height * 0.5f, screen.size.width * 0.5f);
	else
		splash->center = CGPointMake(screen.size.width * 0.5f, screen.size.height * 0.5f);
}

void CenterIn(UIView* view, UIView* parent)
{
	if (!view || !parent)
		return;
	CGRect b = parent->GetBounds();
	view->center = CGPointMake(b.size.width * 0.5f, b.size.height * 0.5f);
}

// The first image at a new size, rendered before the transaction commits.
void RenderFrameIntoNewSurface(int loopSteps)
{
	ShellState& shell = GetShellState();
	// The flag is up just for the loop steps and the finish, and is down again before the present.
	shell.surfaceRecreation = true;
	for (int i = 0; i < loopSteps; ++i)
		iPhonePlayerLoopStep();
	iPhoneFinishRendering();
	shell.surfaceRecreation = false;
	PresentSurface(&GetMainSurface());
}

// The old buffers go before new ones are made from the same view, which must already have its new
// bounds.
void RecreateSurface()
{
	DestroySurface(&GetMainSurface());
	CreateSurface(s_View.get(), &GetMainSurface());
}

int InitialOrientationFromInfoPlist()
{
	std::string value = NSBundle::MainBundle().GetInfoString("UIInterfaceOrientation");
	if (value == "UIInterfaceOrientationPortrait") return 1;
	if (value == "UIInterfaceOrientationPortraitUpsideDown") return 2;
	// UIKit numbers interface LandscapeLeft as 4 and LandscapeRight as 3, the reverse of the
	// device orientation names.
	if (value == "UIInterfaceOrientationLandscapeLeft") return 4;
	if (value == "UIInterfaceOrientationLandscapeRight") return 3;
	// Without a known value in the bundle, the controller's own orientation decides if it has one,
	// and portrait otherwise.
	if (s_Controller && s_Controller->interfaceOrientation)
		return iPhoneOrientationToMask(s_Controller->interfaceOrientation, nullptr);
	return 1;
}

// An existing context is reused. Otherwise API 2 is tried before API 1, skipping one ruled out by
// the requested API.
bool CreateShellContext()
{
	ShellState& shell = GetShellState();
	if (!shell.context)
	{
		static const EAGLRenderingAPI kAPIs[] = { kEAGLRenderingAPIOpenGLES2, kEAGLRenderingAPIOpenGLES1 };
		for (EAGLRenderingAPI api : kAPIs)
			if (iPhoneIsGLESAPISupported(api) && (shell.context = EAGLContext::Create(api)) != nullptr)
				break;
		if (!shell.context)
			return false;
	}
	if (!EAGLContext::SetCurrentContext(shell.context))
	{
		// A context that cannot be made current is dropped, so a later call starts again from
		// creation.
		delete shell.context;
		shell.context = nullptr;
		return false;
	}
	return true;
}
}

EAGLView::EAGLView(const CGRect& frame) : UIView(frame, std::make_unique<CAEAGLLayer>())
{
	// A UIView reports just the first finger unless this is on.
	multipleTouchEnabled = true;
	exclusiveTouch = true;
}

void EAGLView::TouchesBegan(const UITouchSet& touches, UIEvent* event) { iPhoneTouchesBegan(touches, event); }
void EAGLView::TouchesMoved(const UITouchSet& touches, UIEvent* event) { iPhoneTouchesMoved(touches, event); }
void EAGLView::TouchesEnded(const UITouchSet& touches, UIEvent* event) { iPhoneTouchesEnded(touches, event); }
void EAGLView::TouchesCancelled(const UITouchSet& touches, UIEvent* event) { iPhoneTouchesCancelled(touches, event); }

// Under autorotation, 5, the enabled bits decide; a fixed request accepts itself alone, so 3
// refuses 4 although both are landscape.
bool ShouldAutorotateToOrientationPreIOS6(int orientation)
{
	unsigned bit = 0;
	int code = iPhoneOrientationToMask(orientation, &bit);
	int requested = iPhoneGetRequestedOrientation();
	if (requested == 5)
		return iPhoneIsOrientationEnabled(bit);
	return code == requested;
}

bool ShouldAutorotateIOS6() { return iPhoneGetRequestedOrientation() == 5; }

unsigned SupportedInterfaceOrientationsIOS6()
{
	unsigned mask = 0;
	// UIKit's mask uses 1 << code, one place higher than the shell's bits: portrait 1 and code 4's
	// bit 8 become 2 | 16 = 18.
	for (unsigned bit = 1; bit <= 8; bit <<= 1)
		if (iPhoneIsOrientationEnabled(bit))
			mask |= bit << 1;
	return mask;
}

bool OrvexViewController_preIOS6::ShouldAutorotateToInterfaceOrientation(int orientation) { return ShouldAutorotateToOrientationPreIOS6(orientation); }
bool OrvexViewController_IOS6::ShouldAutorotate() { return ShouldAutorotateIOS6(); }
unsigned OrvexViewController_IOS6::SupportedInterfaceOrientations() { return SupportedInterfaceOrientationsIOS6(); }

void OrvexViewController::WillRotateToInterfaceOrientation(int orientation, double duration)
{
	// Stored before the notification goes out, so observers that ask for the current orientation
	// get the new one.
	s_CurrentOrientation = iPhoneOrientationToMask(orientation, nullptr);
	NSNotificationCenter::DefaultCenter().PostNotification("kOrvexViewWillRotate", this);
	// With the splash up or system autorotation off, the turn happens without animation;
	// DidRotateFromInterfaceOrientation turns animations back on.
	if (ViewAnimationsWereTurnedOff())
		UIView::SetAnimationsEnabled(false);
	// A pad swaps the splash for an image that fits the new orientation, where a phone
	// counter-rotates the one it has.
	if (IsPad() && GetShellState().splashView)
		GetShellState().splashView->imageName = ChooseSplashImage(s_CurrentOrientation);
}

void OrvexViewController::DidRotateFromInterfaceOrientation(int fromOrientation)
{
	ShellState& shell = GetShellState();
	if (!IsPad())
		CounterRotateSplash(s_CurrentOrientation);
	CenterIn(shell.activityIndicator, view);
	// The screen manager learns the new code before the surface is rebuilt, so the loop steps
	// below run with it.
	iPhoneSetCurrentOrientation(s_CurrentOrientation);
	// A turn from 3 to 4 keeps the same size and needs no new buffers, while 1 to 3 swaps width
	// and height. A zero renderbuffer means there is no surface to rebuild.
	if (GetMainSurface().colorRenderbuffer && IsLandscape(fromOrientation) != IsLandscape(s_CurrentOrientation))
	{
		RecreateSurface();
		// Before the player starts there is no game frame to draw, so the surface is just rebuilt.
		if (shell.playerStarted)
			RenderFrameIntoNewSurface(2);
	}
	if (ViewAnimationsWereTurnedOff())
		UIView::SetAnimationsEnabled(true);
	NSNotificationCenter::DefaultCenter().PostNotification("kOrvexViewDidRotate", this);
}

UIViewController* GetRootViewController() { return s_Controller.get(); }
EAGLView* GetGLView() { return s_View.get(); }
int GetShellCurrentOrientation() { return s_CurrentOrientation; }

// A negative style means no indicator, hence the null. The caller owns the result, and
// DestroyWindowAndViews deletes the one kept in ShellState.
UIActivityIndicatorView* CreateActivityIndicator(UIView* parent)
{
	int style = GetActivityIndicatorStyle();
	if (style < 0)
		return nullptr;
	UIActivityIndicatorView* indicator = new UIActivityIndicatorView(style);
	parent->AddSubview(indicator);
	return indicator;
}

// The orientation is settled first and the surface comes last, so the surface is made for a view
// that has already been turned. A false return leaves the out parameters unwritten, while the
// window and views stay until DestroyWindowAndViews.
bool CreateWindowAndSurface(UIWindow** outWindow, int* outWidth, int* outHeight, int* outAPI)
{
	ShellState& shell = GetShellState();
	UIScreen& screen = UIScreen::MainScreen();
	CGRect bounds = screen.GetBounds();

	s_Window = std::make_unique<UIWindow>(bounds);
	s_View = std::make_unique<EAGLView>(bounds);
	// iOS 6 asks controllers for autorotation and a mask, earlier systems ask about one
	// orientation at a time, so each gets its own class.
	if (shell.osAtLeast60)
		s_Controller = std::make_unique<OrvexViewController_IOS6>();
	else
		s_Controller = std::make_unique<OrvexViewController_preIOS6>();
	shell.splashView = new UIImageView(bounds);
	shell.splashView->SetContentScaleFactor(screen.GetScale());
	if (IsPad())
	{
		// 18 is UIKit's flexible width, 2, plus flexible height, 16, so the splash resizes with
		// the view.
		shell.splashView->autoresizingMask = 18;
		shell.splashView->autoresizesSubviews = true;
	}

	if (shell.osAtLeast30)
		s_Controller->wantsFullScreenLayout = true;
	s_Controller->view = s_View.get();
	s_View->AddSubview(shell.splashView);
	shell.activityIndicator = CreateActivityIndicator(shell.splashView);
	s_Window->AddSubview(s_View.get());
	s_Window->rootViewController = s_Controller.get();
	s_View->BringSubviewToFront(shell.splashView);

	UIDevice& device = UIDevice::CurrentDevice();
	NSNotificationCenter::DefaultCenter().PostNotification(UIDeviceOrientationDidChangeNotification, &device);
	if (shell.osAtLeast50)
		UIViewController::AttemptRotationToDeviceOrientation();

	// The rotation attempt above may already have run WillRotateToInterfaceOrientation and stored
	// a code; the initial orientation must not override it.
	if (s_CurrentOrientation == 0)
	{
		int orientation = InitialOrientationFromInfoPlist();
		shell.splashView->imageName = ChooseSplashImage(orientation >= 1 && orientation <= 4 ? orientation : 1);
		iPhoneSetCurrentOrientation(orientation);
		if (orientation != 1)
		{
			// No surface exists yet, so this call turns the view and the status bar without
			// rendering a frame.
			ApplyOrientation(orientation);
			if (!IsPad())
				CounterRotateSplash(orientation);
		}
		// ApplyOrientation has already stored a turned code; this line covers portrait, which
		// skips that call.
		s_CurrentOrientation = orientation;
	}
	CenterIn(shell.activityIndicator, shell.splashView);

	if (!CreateShellContext())
		return false;
	GLenum colorFormat = GetUse32BitDisplayBuffer() ? GL_RGBA8_OES : GL_RGB565_OES;
	// The player has not started during engine start, so the anti-aliasing query returns the 0
	// passed in.
	InitSurfaceRecord(s_View.get(), colorFormat, GL_DEPTH_COMPONENT16_OES, GetQualityAntiAliasing(0));
	const GlesSurface& surface = GetMainSurface();
	GLES_CHK(glViewport(0, 0, (GLsizei)surface.width, (GLsizei)surface.height));

	s_Window->MakeKeyAndVisible();
	*outWindow = s_Window.get();
	*outWidth = (int)surface.width;
	*outHeight = (int)surface.height;
	*outAPI = shell.context->GetAPI();
	s_SurfaceCreated = true;
	return true;
}

// Turns the view by hand, without UIKit's rotation callbacks. Outstanding rendering is finished
// first, and the keyboard views stay hidden until the new orientation is stored.
void ApplyOrientation(int orientation)
{
	ShellState& shell = GetShellState();
	if (shell.playerStarted)
		iPhoneFinishRendering();
	HideKeyboardViewsForRotation();
	CATransaction::Begin();
	// The old code is needed further down to tell whether portrait and landscape swap.
	int current = s_CurrentOrientation;
	if (s_View)
	{
		// Transform and bounds belong together: on a 320 by 480 screen, code 3 turns the view a
		// quarter and makes it 480 by 320.
		s_View->transform = GetOrientationTransform(orientation);
		s_View->SetBounds(GetOrientationBounds(orientation));
	}
	UIApplication::SharedApplication().statusBarOrientation = orientation >= 1 && orientation <= 4 ? orientation : 1;
	iPhoneSetCurrentOrientation(orientation);
	if (s_SurfaceCreated && GetMainSurface().colorRenderbuffer && IsLandscape(orientation) != IsLandscape(current))
	{
		// The rebuild and its first frames fall inside the transaction, so the turned view does
		// not appear with a picture of the old shape.
		RecreateSurface();
		RenderFrameIntoNewSurface(2);
	}
	CATransaction::Commit();
	CATransaction::Begin();
	CATransaction::Commit();
	s_CurrentOrientation = orientation;
	ShowKeyboardViewsAfterRotation();
}

// A pending code wins over a fixed request for one call: with 4 pending and 3 requested, this call
// turns to 4 and the next one to 3.
void ApplyPendingOrientation()
{
	int requested = iPhoneGetRequestedOrientation();
	ShellState& shell = GetShellState();
	// A requested check stays waiting until autorotation is on and the system is at least iOS 5.
	if (requested == 5 && shell.osAtLeast50 && s_OrientationCheck)
	{
		UIViewController::AttemptRotationToDeviceOrientation();
		s_OrientationCheck = false;
	}
	if (s_PendingOrientation)
	{
		if (s_PendingOrientation != s_CurrentOrientation)
			ApplyOrientation(s_PendingOrientation);
		s_PendingOrientation = 0;
		return;
	}
	// 5 is a mode and not an orientation, so it must not reach the comparison below.
	if (requested == 5)
		return;
	if (requested != s_CurrentOrientation)
		ApplyOrientation(requested);
}

void RequestOrientationCheck() { s_OrientationCheck = true; }
void SetPendingOrientation(int orientation) { s_PendingOrientation = orientation; }

// Truncation can make the real rate higher than asked: 25 gives 2.4, so 2, which is 30 frames a
// second on a 60 Hz display. A rate of 120 gives 0 and is raised to 1; zero or less counts as 60.
int DisplayLinkFrameInterval(int framesPerSecond)
{
	if (framesPerSecond <= 0)
		framesPerSecond = 60;
	return std::max(1, (int)(60.0 / framesPerSecond));
}

void SetDisplayLinkFrameRate(int framesPerSecond)
{
	if (CADisplayLink* link = GetShellState().displayLink)
		link->SetFrameInterval(DisplayLinkFrameInterval(framesPerSecond));
}

// Builds names such as "Default-568h@2x" for a tall phone with a double-scale screen, or
// "Default-Landscape" for a pad.
std::string ChooseSplashImage(int orientation)
{
	UIScreen& screen = UIScreen::MainScreen();
	const char* scalePart = screen.GetScale() > 1.0f ? "@2x" : "";
	const char* devicePart = "";
	if (IsPad())
	{
		std::vector<std::string> supported = NSBundle::MainBundle().GetInfoArray("UISupportedInterfaceOrientations");
		auto has = [&](const char* name) { return std::find(supported.begin(), supported.end(), name) != supported.end(); };
		bool portrait = has("UIInterfaceOrientationPortrait") || has("UIInterfaceOrientationPortraitUpsideDown");
		bool landscape = has("UIInterfaceOrientationLandscapeLeft") || has("UIInterfaceOrientationLandscapeRight");
		// The orientation decides just when the bundle supports both families. A pad application
		// limited to portrait keeps the portrait image even in landscape, and a list with neither
		// family gives landscape.
		devicePart = portrait && (!IsLandscape(orientation) || !landscape) ? "-Portrait" : "-Landscape";
	}
	else if (screen.GetBounds().size.height == 568.0f)
		devicePart = "-568h";
	char name[64];
	std::snprintf(name, sizeof(name), "Default%s%s", devicePart, scalePart);
	return name;
}

// Codes 1 to 4 give no turn, a half turn, and a quarter turn in either direction; other codes give
// no turn.
CGAffineTransform GetOrientationTransform(int orientation)
{
	static const CGAffineTransform kTable[4] = {
		CGAffineTransformIdentity,
		CGAffineTransformMakeRotation(3.1415927f),
		CGAffineTransformMakeRotation(1.5707964f),
		CGAffineTransformMakeRotation(-1.5707964f) };
	return orientation >= 1 && orientation <= 4 ? kTable[orientation - 1] : kTable[0];
}

CGRect GetOrientationBounds(int orientation)
{
	CGRect b = UIScreen::MainScreen().GetBounds();
	if (IsLandscape(orientation))
		return CGRectMake(b.origin.y, b.origin.x, b.size.height, b.size.width);
	return b;
}

// Children go before their parents: the indicator sits in the splash, the splash in the view, the
// view in the window. The GL context and surface are not released here.
void DestroyWindowAndViews()
{
	ShellState& shell = GetShellState();
	delete shell.activityIndicator;
	shell.activityIndicator = nullptr;
	delete shell.splashView;
	shell.splashView = nullptr;
	s_Controller.reset();
	s_View.reset();
	s_Window.reset();
	// Back at zero, the next CreateWindowAndSurface chooses the initial orientation anew.
	s_CurrentOrientation = 0;
	s_PendingOrientation = 0;
	s_OrientationCheck = false;
	s_SurfaceCreated = false;
}
