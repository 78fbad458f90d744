using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using System.Text;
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

	// The platform's reader of a bundle's file: a named pipe or a device in the file's place is
	// refused without being waited on. Answers the bytes read, -1 for no file, -2 with the problem.
	[DllImport("__Internal")]
	static extern int readRegularFile_(string path, [Out] byte[] buffer, int capacity, StringBuilder problem, int problemCapacity);
	const int NoFile = -1;
	const int ProblemCapacity = 512;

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

	// A settings file holds a few identifiers (the content tool's is under 200 bytes): 64 KiB is
	// far above any, and reading no more keeps a large file from holding up the start-up or
	// filling memory.
	public const int MostBytes = 64 * 1024;

	// The settings of the file; with none when it is missing, and an error that names it when
	// it cannot be used.
	static Dictionary<string, object> Load(string path)
	{
		string text;
		string problem = Read(path, out text);
		if (problem == null)
		{
			Dictionary<string, object> read = Parse(text);
			if (read != null)
				return read;
			problem = "holds no JSON object";
		}
		if (problem.Length != 0)
			Debug.LogError("The game's settings file '" + path + "' " + problem + "; the built-in defaults serve");
		return new Dictionary<string, object>();
	}

	// The reader raises on a text cut inside a value.
	static Dictionary<string, object> Parse(string text)
	{
		try
		{
			return JsonCodec.Deserialize(text) as Dictionary<string, object>;
		}
		catch (System.Exception)
		{
			return null;
		}
	}

	// Null when the text was read, empty when there is no file, else what is wrong.
	static string Read(string path, out string text)
	{
		text = null;
		if (Directory.Exists(path))
			return "is a folder";
		byte[] bytes = new byte[MostBytes + 1];
		StringBuilder problem = new StringBuilder(ProblemCapacity);
		int length = readRegularFile_(path, bytes, bytes.Length, problem, ProblemCapacity);
		if (length == NoFile)
			return "";
		if (length < 0)
			return problem.ToString();
		if (length > MostBytes)
			return "is larger than " + MostBytes + " bytes";
		using (StreamReader reader = new StreamReader(new MemoryStream(bytes, 0, length), true))
			text = reader.ReadToEnd();
		return null;
	}
}
