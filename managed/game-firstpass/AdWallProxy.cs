using System.Runtime.InteropServices;
using OrvexEngine;

// The advertising network's entry points, each behind a test of the platform: on the two
// desktop editor platforms (0 and 7) nothing is called.
public static class AdWallProxy
{
	[DllImport("__Internal")] static extern void setRefresh_(int refreshTime, string refreshURL);
	[DllImport("__Internal")] static extern void requestMiltovar_(string siteID, string siteKey);
	[DllImport("__Internal")] static extern void requestMiltovarWithMode_(string siteID, string siteKey, int mode);
	[DllImport("__Internal")] static extern void requestMiltovarWithModeAndIdentifier_(string siteID, string siteKey, int mode, string identifier);
	[DllImport("__Internal")] static extern void actionComplete_(string action);
	[DllImport("__Internal")] static extern void childActionComplete_(string action);
	[DllImport("__Internal")] static extern void childActionCompleteAndParent_(string action, string parent);
	[DllImport("__Internal")] static extern void targetComplete_(string target);
	[DllImport("__Internal")] static extern void targetCancel_(string target);
	[DllImport("__Internal")] static extern void logEvent_(string eventName);
	[DllImport("__Internal")] static extern void setTestMode_(bool on);
	[DllImport("__Internal")] static extern void setDevelopmentMode_(bool on);
	[DllImport("__Internal")] static extern void setVerboseMode_(bool on);
	[DllImport("__Internal")] static extern void startSession_();
	[DllImport("__Internal")] static extern void stopSession_();
	[DllImport("__Internal")] static extern void logEventWithParameters_(string eventName, string[] pairs);
	[DllImport("__Internal")] static extern void openWebView_(string listID, string user);

	static bool OnEditor
	{
		get
		{
			int platform = (int)Application.platform;
			return platform == 0 || platform == 7;
		}
	}

	public static void SetRefresh(int refreshTime, string refreshURL) { if (!OnEditor) setRefresh_(refreshTime, refreshURL); }
	public static void Request(string siteID, string siteKey) { if (!OnEditor) requestMiltovar_(siteID, siteKey); }
	public static void RequestWithMode(string siteID, string siteKey, int mode) { if (!OnEditor) requestMiltovarWithMode_(siteID, siteKey, mode); }

	public static void RequestWithModeAndIdentifier(string siteID, string siteKey, int mode, string identifier)
	{
		if (!OnEditor)
			requestMiltovarWithModeAndIdentifier_(siteID, siteKey, mode, identifier);
	}

	public static void ActionComplete(string action) { if (!OnEditor) actionComplete_(action); }
	public static void ChildActionComplete(string action) { if (!OnEditor) childActionComplete_(action); }
	public static void ChildActionCompleteAndParent(string action, string parent) { if (!OnEditor) childActionCompleteAndParent_(action, parent); }
	public static void TargetComplete(string target) { if (!OnEditor) targetComplete_(target); }
	public static void TargetCancel(string target) { if (!OnEditor) targetCancel_(target); }
	public static void SetTestMode(bool on) { if (!OnEditor) setTestMode_(on); }
	public static void SetDevelopmentMode(bool on) { if (!OnEditor) setDevelopmentMode_(on); }
	public static void SetVerboseMode(bool on) { if (!OnEditor) setVerboseMode_(on); }
	public static void StartSession() { if (!OnEditor) startSession_(); }
	public static void StopSession() { if (!OnEditor) stopSession_(); }
	public static void LogEvent(string eventName) { if (!OnEditor) logEvent_(eventName); }

	// The entry point walks key, value, ... up to a null key and knows no length: pass it
	// whole pairs only (an odd last key is dropped) and always end the array with a null key.
	public static void LogEventWithParameters(string eventName, string[] pairs)
	{
		if (OnEditor)
			return;
		int whole = pairs == null ? 0 : pairs.Length / 2 * 2;
		string[] terminated = new string[whole + 1];
		for (int i = 0; i < whole; i += 2)
		{
			if (pairs[i] == null)
				break;
			terminated[i] = pairs[i];
			terminated[i + 1] = pairs[i + 1];
		}
		logEventWithParameters_(eventName, terminated);
	}

	public static void OpenWebView(string listID, string user) { if (!OnEditor) openWebView_(listID, user); }
}
