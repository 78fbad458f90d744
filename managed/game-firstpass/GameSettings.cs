using System.Collections.Generic;
using System.IO;
using OrvexEngine;

// Service identifiers of the game (advertising site, analytics account): kept in the
// bundle's settings file, written by the content tool, not in the code.
public static class GameSettings
{
	public const string FileName = "GameSettings.json";
	public const string AdSiteIDKey = "advertisingSiteID";
	public const string AdSiteKeyKey = "advertisingSiteKey";
	public const string AnalyticsAccountKey = "analyticsAccountID";

	static Dictionary<string, object> settings;

	// The setting's text, or null when the file or the key is missing.
	public static string Get(string key)
	{
		if (settings == null)
			settings = Load(Path.Combine(Application.dataPath, FileName));
		object value;
		return settings.TryGetValue(key, out value) && value != null ? value.ToString() : null;
	}

	// Reads the file again on the next Get (tests write their own settings).
	public static void Reload() { settings = null; }

	static Dictionary<string, object> Load(string path)
	{
		try
		{
			Dictionary<string, object> read = JsonCodec.Deserialize(File.ReadAllText(path)) as Dictionary<string, object>;
			return read ?? new Dictionary<string, object>();
		}
		catch (System.Exception)
		{
			return new Dictionary<string, object>();
		}
	}
}
