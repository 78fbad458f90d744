#pragma once
#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIViewController.h"
#include <string>

class UIWindow;

// The OpenGL ES view: its layer is the drawable, its touches go to the engine.
class EAGLView : public UIView
{
public:
	explicit EAGLView(const CGRect& frame);
	CAEAGLLayer* GetEAGLLayer() const { return static_cast<CAEAGLLayer*>(GetLayer()); }

	void TouchesBegan(const UITouchSet& touches, UIEvent* event) override;
	void TouchesMoved(const UITouchSet& touches, UIEvent* event) override;
	void TouchesEnded(const UITouchSet& touches, UIEvent* event) override;
	void TouchesCancelled(const UITouchSet& touches, UIEvent* event) override;
};

class OrvexViewController : public UIViewController
{
public:
	void WillRotateToInterfaceOrientation(int orientation, double duration) override;
	void DidRotateFromInterfaceOrientation(int fromOrientation) override;
};

class OrvexViewController_preIOS6 : public OrvexViewController
{
public:
	bool ShouldAutorotateToInterfaceOrientation(int orientation) override;
};

class OrvexViewController_IOS6 : public OrvexViewController
{
public:
	bool ShouldAutorotate() override;
	unsigned SupportedInterfaceOrientations() override;
};

// The rotation answers both controller generations give.
bool ShouldAutorotateToOrientationPreIOS6(int orientation);
bool ShouldAutorotateIOS6();
unsigned SupportedInterfaceOrientationsIOS6();

bool CreateWindowAndSurface(UIWindow** window, int* width, int* height, int* api);
UIViewController* GetRootViewController();
EAGLView* GetGLView();

void ApplyOrientation(int orientation);
void ApplyPendingOrientation();
void RequestOrientationCheck();
void SetPendingOrientation(int orientation);
int GetShellCurrentOrientation();

void SetDisplayLinkFrameRate(int framesPerSecond);
// The display link's frame interval for a rate: (int)(60 / fps), at least 1.
int DisplayLinkFrameInterval(int framesPerSecond);

std::string ChooseSplashImage(int orientation);
UIActivityIndicatorView* CreateActivityIndicator(UIView* parent);

CGAffineTransform GetOrientationTransform(int orientation);
CGRect GetOrientationBounds(int orientation);

// Releases the window, the view and the controller (application end, tests).
void DestroyWindowAndViews();
