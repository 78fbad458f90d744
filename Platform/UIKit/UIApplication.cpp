#include "Platform/UIKit/UIApplication.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/UIKit/UIView.h"

#include <cstdio>

UIApplication& UIApplication::SharedApplication()
{
	// Never destroyed: objects torn down at exit still reach it.
	static UIApplication* s_Instance = new UIApplication();
	return *s_Instance;
}

void UIApplication::BecomeActive()
{
	if (m_Active)
		return;
	m_Active = true;
	if (delegate)
		delegate->DidBecomeActive(this);
}

void UIApplication::ResignActive()
{
	if (!m_Active)
		return;
	m_Active = false;
	if (delegate)
		delegate->WillResignActive(this);
}

void UIApplication::EnterBackground() { if (delegate) delegate->DidEnterBackground(this); }
void UIApplication::EnterForeground() { if (delegate) delegate->WillEnterForeground(this); }
void UIApplication::ReceiveMemoryWarning() { if (delegate) delegate->DidReceiveMemoryWarning(this); }

void UIApplication::OpenURL(const std::string& url)
{
	std::printf("Opening URL %s (not opened on this host)\n", url.c_str());
	std::fflush(stdout);
	m_OpenedURLs.push_back(url);
}

void UIApplication::Terminate()
{
	if (delegate)
		delegate->WillTerminate(this);
	NSRunLoop::Current().Stop();
}

void UIApplication::SendTouches(UITouchPhase phase, const UITouchSet& touches, UIEvent* event, UIView* view)
{
	if (!view)
		return;
	switch (phase)
	{
	case UITouchPhaseBegan: view->TouchesBegan(touches, event); break;
	case UITouchPhaseMoved:
	case UITouchPhaseStationary: view->TouchesMoved(touches, event); break;
	case UITouchPhaseEnded: view->TouchesEnded(touches, event); break;
	case UITouchPhaseCancelled: view->TouchesCancelled(touches, event); break;
	}
}

void UIApplication::Reset()
{
	delegate = nullptr;
	keyWindow = nullptr;
	statusBarOrientation = 1;
	idleTimerDisabled = false;
	m_Active = false;
	m_OpenedURLs.clear();
}

int UIApplicationMain(UIApplicationDelegate* delegate)
{
	UIApplication& app = UIApplication::SharedApplication();
	app.delegate = delegate;
	delegate->DidFinishLaunchingWithOptions(&app);
	app.BecomeActive();
	NSRunLoop::Current().Run();
	return 0;
}
