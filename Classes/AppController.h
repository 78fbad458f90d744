#pragma once
#include <atomic>
#include <memory>
#include <thread>

#include "Platform/UIKit/UIAccelerometer.h"
#include "Platform/UIKit/UIApplication.h"

// The application delegate: starts the engine when launching finishes, loads
// the first level a tenth of a second later and then drives one engine frame
// per display refresh; turns the life-cycle and accelerometer callbacks into
// calls of the shell interface.
class AppController : public UIApplicationDelegate, public UIAccelerometerDelegate
{
public:
	AppController();
	~AppController() override;

	bool DidFinishLaunchingWithOptions(UIApplication* application, const UIApplicationLaunchOptions& options) override;
	void DidBecomeActive(UIApplication* application) override;
	void WillResignActive(UIApplication* application) override;
	void DidEnterBackground(UIApplication* application) override;
	void WillEnterForeground(UIApplication* application) override;
	void DidReceiveMemoryWarning(UIApplication* application) override;
	void WillTerminate(UIApplication* application) override;
	unsigned SupportedInterfaceOrientationsForWindow(UIApplication* application, UIWindow* window) override { return 30; }
	void DidReceiveLocalNotification(UIApplication* application, const UILocalNotification& notification) override;
	void DidReceiveRemoteNotification(UIApplication* application, const PropertyList& payload) override;
	void DidRegisterForRemoteNotificationsWithDeviceToken(UIApplication* application, const std::vector<uint8_t>& token) override;
	void DidFailToRegisterForRemoteNotificationsWithError(UIApplication* application, const char* localizedDescription) override;

	void DidAccelerate(UIAccelerometer* accelerometer, const UIAcceleration& acceleration) override;

	virtual void StartOrvex(UIApplication* application);
	virtual void PrepareRunLoop();
	virtual void RepaintDisplayLink();
	virtual void Repaint();
	void RegisterAccelerometer();

private:
	// Without a display link: a thread that asks the main thread for a repaint at the target
	// rate and waits for it; it runs no engine code itself.
	struct TimingState
	{
		std::atomic<bool> running{ true };
		std::atomic<int> framesPerSecond{ 30 };
	};
	void StartRenderingThread();
	static void RunTimingThread(AppController* controller, std::shared_ptr<TimingState> state);

	std::shared_ptr<TimingState> m_Timing;
	std::thread m_TimingThread;
};

// Sets the OS version flags from the device's system version.
void ComputeOSVersionFlags();
