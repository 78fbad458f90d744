using System.Globalization;
using OrvexEngine;

// Where the typed store keeps its integers and texts: the player preferences, or a store a
// test puts in their place.
public interface IPreferenceBackend
{
	int GetInt(string key, int defaultValue);
	void SetInt(string key, int value);
	string GetString(string key, string defaultValue);
	void SetString(string key, string value);
	void Save();
}

public sealed class PlayerPrefsBackend : IPreferenceBackend
{
	public int GetInt(string key, int defaultValue) { return PlayerPrefs.GetInt(key, defaultValue); }
	public void SetInt(string key, int value) { PlayerPrefs.SetInt(key, value); }
	public string GetString(string key, string defaultValue) { return PlayerPrefs.GetString(key, defaultValue); }
	public void SetString(string key, string value) { PlayerPrefs.SetString(key, value); }
	public void Save() { PlayerPrefs.Save(); }
}

// The typed layer over the preferences: bools as integers 1 and 0, 64-bit values as
// decimal texts.
public static class PrefsStore
{
	static IPreferenceBackend backend = new PlayerPrefsBackend();

	public static IPreferenceBackend Backend
	{
		get { return backend; }
		set { backend = value ?? new PlayerPrefsBackend(); }
	}

	public static int GetInt(string key, int defaultValue) { return backend.GetInt(key, defaultValue); }
	public static void SetInt(string key, int value) { backend.SetInt(key, value); }
	public static string GetString(string key, string defaultValue) { return backend.GetString(key, defaultValue); }
	public static void SetString(string key, string value) { backend.SetString(key, value); }

	public static bool GetBool(string key, bool defaultValue)
	{
		return backend.GetInt(key, defaultValue ? 1 : 0) != 0;
	}

	public static void SetBool(string key, bool value) { backend.SetInt(key, value ? 1 : 0); }

	// An unreadable text reads as 0, not as the default: the default only stands for an
	// absent key.
	public static long GetLong(string key, long defaultValue)
	{
		string text = backend.GetString(key, FormatLong(defaultValue));
		long value;
		if (long.TryParse(text, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out value))
			return value;
		LogStub.LogSecond("unreadable number under " + key);
		return 0;
	}

	public static void SetLong(string key, long value) { backend.SetString(key, FormatLong(value)); }

	// The values are on their way to disk whatever the clock says: a failed time read only
	// leaves the save time out.
	public static void Save()
	{
		backend.SetInt(GameNames.KeySaveMarker, 1);
		try
		{
			backend.SetString(GameNames.KeySaveTime, FormatLong(TimeUtil.NowUnixSeconds()));
		}
		catch (System.Exception e)
		{
			Debug.LogError("The save time could not be read: " + e.Message);
		}
		backend.Save();
	}

	public static string FormatLong(long value) { return value.ToString(CultureInfo.InvariantCulture); }
}
