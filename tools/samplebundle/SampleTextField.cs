using OrvexEngine;

// The sample screen's name field, built with the screen in the bundle writer: a label with the block font
// from the screen's atlas (the font tool's sprite "font"), 2 pixels to a font pixel, showing
// "name" in grey until a tap opens the on-screen keyboard. Done submits, and the label below
// it shows the submitted text in green.
public static class SampleTextField
{
	public const string fontSpriteName = "font";
	public const int fontScale = 20;
	// Left edges and vertical centres in screen pixels from the screen's centre.
	public static readonly Vector3 fieldPosition = new Vector3(-240, 100, 0);
	public static readonly Vector3 typedPosition = new Vector3(-240, 0, 0);
	public const float fieldWidth = 480;

	public static void Build(GameObject root, UISpriteAtlas atlas)
	{
		GameObject fontObject = UIKitTools.CreateChild(root);
		fontObject.name = "Screen Font";
		UIBitmapFont font = fontObject.AddComponent<UIBitmapFont>();
		UIBitmapFontData data = SampleScreenFontRecords.Data();
		data.imageSpriteName = fontSpriteName;
		font.SetFontData(data);
		font.SetAtlas(atlas);

		GameObject field = UIKitTools.CreateChild(root);
		field.name = "Name Field";
		field.transform.localPosition = fieldPosition;
		BoxCollider box = field.AddComponent<BoxCollider>();
		box.center = new Vector3(fieldWidth * 0.5f, 0, 0);
		box.size = new Vector3(fieldWidth, 60, 1);
		UITextWidget label = Label(field, font, "name", Vector3.zero, new Color(0.6f, 0.6f, 0.6f, 1));
		label.SetWrapWidth((int)fieldWidth);
		label.SetLineLimit(1);
		field.AddComponent<UITextInput>();
		field.AddComponent<SampleTypedText>().target = Label(root, font, "", typedPosition, Color.green);
	}

	static UITextWidget Label(GameObject parent, UIBitmapFont font, string text, Vector3 position, Color color)
	{
		GameObject go = UIKitTools.CreateChild(parent);
		go.name = parent.name + " Label";
		go.transform.localPosition = position;
		go.transform.localScale = new Vector3(fontScale, fontScale, 1);
		UITextWidget label = go.AddComponent<UITextWidget>();
		label.SetPivot(UIWidgetPivot.Left);
		label.SetColor(color);
		label.SetFont(font);
		label.SetText(text);
		return label;
	}
}

// Shows what the name field submits.
public class SampleTypedText : MonoBehaviour
{
	public UITextWidget target;

	void OnTextSubmit(string text) { target.SetText(text); }
}
