using OrvexEngine;

// Gives the widget beside it the text of the current language: a label shows the localized
// string (or, as a text input's display, takes it as the input's placeholder), a sprite
// switches to the sprite named by it.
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
		UITextWidget label = w as UITextWidget;
		UISprite sprite = w as UISprite;
		// A label's authored text is its key from the first application on.
		if (string.IsNullOrEmpty(appliedLanguage) && string.IsNullOrEmpty(textKey) && label != null)
			textKey = label.GetText();
		string key = string.IsNullOrEmpty(textKey) ? (w != null ? w.gameObject : gameObject).name : textKey;
		string value = loc.Get(key);
		if (label != null)
		{
			UITextInput input = UIKitTools.FindUpwards<UITextInput>(label.gameObject);
			if (input != null && input.targetLabel == label)
				input.SetPlaceholderText(value);
			else
				label.SetText(value);
		}
		else if (sprite != null)
		{
			sprite.SetSpriteName(value);
			sprite.SnapToPixels();
		}
		appliedLanguage = loc.languageName;
	}
}
