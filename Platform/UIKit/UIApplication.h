#pragma once
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/UIKit/UILocalNotification.h"
#include "Platform/UIKit/UITouch.h"

#include <cstdint>
#include <string>
#include <vector>

class UIApplication;
class UIView;
class UIWindow;

// What the application was launched for: a local notification and a remote notification's
// payload, each null when the launch had none.
struct UIApplicationLaunchOptions
{
	const UILocalNotification* localNotification = nullptr;
	const PropertyList* remoteNotification = nullptr;
};

class UIApplicationDelegate
{
public:
	virtual ~UIApplicationDelegate() {}
	virtual bool DidFinishLaunchingWithOptions(UIApplication* application, const UIApplicationLaunchOptions& options) { return true; }
	virtual void DidBecomeActive(UIApplication* application) {}
	virtual void WillResignActive(UIApplication* application) {}
	virtual void DidEnterBackground(UIApplication* application) {}
	virtual void WillEnterForeground(UIApplication* application) {}
	virtual void DidReceiveMemoryWarning(UIApplication* application) {}
	virtual void WillTerminate(UIApplication* application) {}
	virtual void DidReceiveLocalNotification(UIApplication* application, const UILocalNotification& notification) {}
	virtual void DidReceiveRemoteNotification(UIApplication* application, const PropertyList& payload) {}
	virtual void DidRegisterForRemoteNotificationsWithDeviceToken(UIApplication* application, const std::vector<uint8_t>& token) {}
	// Null when the error has no description.
	virtual void DidFailToRegisterForRemoteNotificationsWithError(UIApplication* application, const char* localizedDescription) {}
	virtual unsigned SupportedInterfaceOrientationsForWindow(UIApplication* application, UIWindow* window) { return 30; }
};

// The application object and its life cycle. The host's launcher plays the
// device: it calls the life-cycle entries below when its timeline says so.
class UIApplication
{
public:
	static UIApplication& SharedApplication();

	UIApplicationDelegate* delegate = nullptr;
	UIWindow* keyWindow = nullptr;
	// Handed to the delegate when launching finishes; the launcher or a test sets it.
	UIApplicationLaunchOptions launchOptions;
	int statusBarOrientation = 1;
	bool idleTimerDisabled = false;
	bool statusBarHidden = false;
	// In the screen's (portrait) coordinates: 20 points thick along the top of the interface.
	CGRect GetStatusBarFrame() const;

	// Local notifications wait for their fire date on the host clock.
	void ScheduleLocalNotification(const UILocalNotification& notification);
	void CancelAllLocalNotifications() { m_Scheduled.clear(); }
	const std::vector<UILocalNotification>& GetScheduledLocalNotifications() const { return m_Scheduled; }
	// Hands the delegate every scheduled notification due at the time, earliest first.
	void DeliverDueLocalNotifications(double now);
	// What the push service reports: a payload in JSON text (refused, logged, when it is
	// none), a registration's token, a failed registration.
	void ReceiveRemoteNotificationText(const std::string& json);
	void DeliverRemoteRegistration(const std::vector<uint8_t>& token);
	void DeliverRemoteRegistrationFailure(const char* localizedDescription);

	bool IsActive() const { return m_Active; }

	void BecomeActive();
	void ResignActive();
	void EnterBackground();
	void EnterForeground();
	void ReceiveMemoryWarning();
	// Tells the delegate and ends the application loop.
	void Terminate();

	// The host opens no other program: the URL is printed and remembered.
	void OpenURL(const std::string& url);
	const std::vector<std::string>& GetOpenedURLs() const { return m_OpenedURLs; }

	// Delivers one touch event of the given phase to a view.
	void SendTouches(UITouchPhase phase, const UITouchSet& touches, UIEvent* event, UIView* view);

	void Reset();

private:
	bool m_Active = false;
	std::vector<std::string> m_OpenedURLs;
	std::vector<UILocalNotification> m_Scheduled;
};

// Runs the application loop with the delegate until the application ends;
// returns 0.
int UIApplicationMain(UIApplicationDelegate* delegate);
