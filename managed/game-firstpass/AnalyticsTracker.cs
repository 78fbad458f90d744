using System.Runtime.InteropServices;
using OrvexEngine;

// The analytics service's entry points; they act only on the device's player (platform 8).
public static class AnalyticsTracker
{
	[DllImport("__Internal")] static extern void OstrevanicPlugin_startSession(string accountID);
	[DllImport("__Internal")] static extern void OstrevanicPlugin_stopSession();
	[DllImport("__Internal")] static extern void OstrevanicPlugin_trackPageView(string page, bool dispatchNow);
	[DllImport("__Internal")] static extern void OstrevanicPlugin_dispatch();

	static string accountID;

	static AnalyticsTracker()
	{
		accountID = GameSettings.Get(GameSettings.AnalyticsAccountKey);
	}

	static bool OnDevice { get { return (int)Application.platform == 8; } }

	public static string AccountID { get { return accountID; } }

	public static void StartSession() { if (OnDevice) OstrevanicPlugin_startSession(accountID); }
	public static void StopSession() { if (OnDevice) OstrevanicPlugin_stopSession(); }
	public static void TrackPageView(string page, bool dispatchNow) { if (OnDevice) OstrevanicPlugin_trackPageView(page, dispatchNow); }
	public static void Dispatch() { if (OnDevice) OstrevanicPlugin_dispatch(); }
}
