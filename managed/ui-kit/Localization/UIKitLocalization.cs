using System.Collections.Generic;
using OrvexEngine;

// The kit's one localization object: the key-to-text table of the current language, loaded
// from a text asset of "key = value" lines, with the language kept in the preferences.
// Loading a language tells the screens through OnLanguageChange.
public class UIKitLocalization : MonoBehaviour
{
	public const string DefaultLanguageName = "English";
	public const string LocalizationObjectName = "_UIKitLocalization";
	public const string LanguagePrefKey = "UIKit.Language";
	public const string LocalizedKeySuffix = "#touch";
	public const string LanguageMessage = "OnLanguageChange";

	static UIKitLocalization instance;

	public string startingLanguage = DefaultLanguageName;
	public TextAsset[] languages;
	Dictionary<string, string> dictionary = new Dictionary<string, string>();
	public string languageName;

	public static UIKitLocalization GetInstance()
	{
		if (instance == null)
		{
			instance = Object.FindFirstObjectOfType(typeof(UIKitLocalization)) as UIKitLocalization;
			if (instance == null)
			{
				GameObject go = new GameObject(LocalizationObjectName);
				Object.DontDestroyOnLoad(go);
				instance = go.AddComponent<UIKitLocalization>();
			}
		}
		return instance;
	}

	// The instance if there is one, without finding or creating it.
	public static UIKitLocalization GetExisting() { return instance; }

	public string GetCurrentLanguage() { return languageName; }

	public void SetCurrentLanguage(string name)
	{
		if (name == languageName)
			return;
		startingLanguage = name;
		if (!string.IsNullOrEmpty(name))
		{
			if (languages != null)
				foreach (TextAsset asset in languages)
					if (asset != null && asset.name == name)
					{
						Load(asset);
						return;
					}
			TextAsset stored = Resources.Load(name, typeof(TextAsset)) as TextAsset;
			if (stored != null)
			{
				Load(stored);
				return;
			}
		}
		dictionary.Clear();
		PlayerPrefs.DeleteKey(LanguagePrefKey);
	}

	void Load(TextAsset asset)
	{
		languageName = asset.name;
		PlayerPrefs.SetString(LanguagePrefKey, languageName);
		dictionary = new UIByteReader(asset).ReadDictionary();
		UIScreenRoot.BroadcastToRoots(LanguageMessage, this);
	}

	public string Get(string key)
	{
		if (key == null)
			return null;
		string text;
		if (dictionary.TryGetValue(key + LocalizedKeySuffix, out text))
			return text;
		if (dictionary.TryGetValue(key, out text))
			return text;
		return key;
	}

	public static string Localize(string key)
	{
		UIKitLocalization loc = GetInstance();
		return loc != null ? loc.Get(key) : key;
	}

	// ---- Script messages ----

	public void Awake()
	{
		if (instance != null && instance != this)
		{
			Object.Destroy(gameObject);
			return;
		}
		instance = this;
		Object.DontDestroyOnLoad(gameObject);
		SetCurrentLanguage(PlayerPrefs.GetString(LanguagePrefKey, startingLanguage));
		if (string.IsNullOrEmpty(languageName) && languages != null && languages.Length > 0 && languages[0] != null)
			SetCurrentLanguage(languages[0].name);
	}

	public void OnEnable()
	{
		if (instance == null)
			instance = this;
	}

	public void OnDestroy()
	{
		if (instance == this)
			instance = null;
	}
}
