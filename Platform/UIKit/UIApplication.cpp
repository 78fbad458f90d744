/*
 * Turns events from the host into calls on the application's delegate, and keeps the state behind
 * them: the active flag, the opened URLs and the waiting local notifications. Events that find no
 * delegate are dropped. UIApplicationMain sets the order of a run: install the delegate, report
 * the launch, become active, then stay in the run loop until Terminate stops it.
 */
#include "Platform/UIKit/UIApplication.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/UIKit/UIView.h"

#include <algorithm>
#include <cstdio>

#include "Platform/UIKit/UIScreen.h"

UIApplication& UIApplication::SharedApplication()
{
	// Never destroyed: objects torn down at exit still reach it.
	static UIApplication* s_Instance = new UIApplication();
	return *s_Instance;
}

void UIApplication::BecomeActive()
{
	// Only a real change is reported, so repeated calls reach the delegate once.
	if (m_Active)
		return;
	// Set before the call, so the delegate already sees IsActive as true.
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

CGRect UIApplication::GetStatusBarFrame() const
{
	if (statusBarHidden)
		return CGRectMake(0, 0, 0, 0);
	CGRect screen = UIScreen::MainScreen().GetBounds();
	// Orientations 3 and 4 are landscape. In portrait coordinates the bar is then a strip down the
	// left edge, 20 by 480 on a 320 by 480 screen.
	if (statusBarOrientation == 3 || statusBarOrientation == 4)
		return CGRectMake(0, 0, 20, screen.size.height);
	return CGRectMake(0, 0, screen.size.width, 20);
}

void UIApplication::ScheduleLocalNotification(const UILocalNotification& notification)
{
	// Keeps the list sorted by fire date, which delivery relies on. upper_bound inserts after
	// equal dates, so ties go out in the order they were scheduled.
	auto later = std::upper_bound(m_Scheduled.begin(), m_Scheduled.end(), notification,
		[](const UILocalNotification& a, const UILocalNotification& b) { return a.fireDate < b.fireDate; });
	m_Scheduled.insert(later, notification);
}

void UIApplication::DeliverDueLocalNotifications(double now)
{
	while (!m_Scheduled.empty() && m_Scheduled.front().fireDate <= now)
	{
		// Copied and erased before the call, because the delegate may schedule or cancel and so
		// change the vector. One it schedules that is already due goes out in this same loop.
		UILocalNotification due = m_Scheduled.front();
		m_Scheduled.erase(m_Scheduled.begin());
		if (delegate)
			delegate->DidReceiveLocalNotification(this, due);
	}
}

void UIApplication::ReceiveRemoteNotificationText(const std::string& json)
{
	PropertyList payload;
	std::string error;
	if (!ParsePropertyListJSON(json, payload, error))
	{
		std::printf("Remote notification refused: %s\n", error.c_str());
		std::fflush(stdout);
		return;
	}
	if (delegate)
		delegate->DidReceiveRemoteNotification(this, payload);
}

void UIApplication::DeliverRemoteRegistration(const std::vector<uint8_t>& token)
{
	if (delegate)
		delegate->DidRegisterForRemoteNotificationsWithDeviceToken(this, token);
}

void UIApplication::DeliverRemoteRegistrationFailure(const char* localizedDescription)
{
	if (delegate)
		delegate->DidFailToRegisterForRemoteNotificationsWithError(this, localizedDescription);
}

void UIApplication::Terminate()
{
	if (delegate)
		delegate->WillTerminate(this);
	// Runs even without a delegate; this is what lets UIApplicationMain return.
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
	// Views have no handler for resting fingers, so these arrive as moves.
	case UITouchPhaseStationary: view->TouchesMoved(touches, event); break;
	case UITouchPhaseEnded: view->TouchesEnded(touches, event); break;
	case UITouchPhaseCancelled: view->TouchesCancelled(touches, event); break;
	}
}

void UIApplication::Reset()
{
	// The shared object lives as long as the process, so each field has to be put back by hand.
	// The delegate is dropped without being told.
	delegate = nullptr;
	keyWindow = nullptr;
	statusBarOrientation = 1;
	idleTimerDisabled = false;
	launchOptions = UIApplicationLaunchOptions();
	m_Active = false;
	m_OpenedURLs.clear();
	m_Scheduled.clear();
	statusBarHidden = false;
}

int UIApplicationMain(UIApplicationDelegate* delegate)
{
	UIApplication& app = UIApplication::SharedApplication();
	app.delegate = delegate;
	// The delegate must not be null here, and launchOptions must be filled in before
	// UIApplicationMain is called.
	delegate->DidFinishLaunchingWithOptions(&app, app.launchOptions);
	app.BecomeActive();
	NSRunLoop::Current().Run();
	return 0;
}
