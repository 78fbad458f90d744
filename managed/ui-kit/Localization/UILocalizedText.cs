using OrvexEngine;

// Gives the widget beside it the text of the current language: a sprite switches to the
// sprite named by the localized string.
public class UILocalizedText : MonoBehaviour
{
	public string textKey = "";
	string appliedLanguage = "";
	bool hasStarted;

	public string GetAppliedLanguage() { return appliedLanguage; }

	public void Start()
	{
		hasStarted = true;
		if (UIKitLocalization.GetInstance() != null)
			Apply();
	}

	public void OnEnable()
	{
		if (hasStarted && UIKitLocalization.GetInstance() != null)
			Apply();
	}

	public void OnLanguageChange(UIKitLocalization loc)
	{
		if (loc != null && appliedLanguage != loc.languageName)
			Apply();
	}

	public void Apply()
	{
		UIKitLocalization loc = UIKitLocalization.GetInstance();
		UIWidget w = GetComponent<UIWidget>();
		UISprite sprite = w as UISprite;
		string key = string.IsNullOrEmpty(textKey) ? (w != null ? w.gameObject : gameObject).name : textKey;
		string value = loc.Get(key);
		if (sprite != null)
		{
			sprite.SetSpriteName(value);
			sprite.SnapToPixels();
		}
		appliedLanguage = loc.languageName;
	}
}
