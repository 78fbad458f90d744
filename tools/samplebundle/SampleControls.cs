using OrvexEngine;

// The sample screen's controls, built with the screen in the bundle writer. In the top right,
// on the plain background: a radio group of three boxes, the language menu (a drop-down list of
// the localization's languages, with the movie button's click for each choice) and a greeting
// in the chosen language. On the right above the buttons: a list of sprite rows in a clipped
// panel that scrolls when a row is dragged. Positions are screen pixels from the centre, y up.
public static class SampleControls
{
	public const string localizationName = "Localization";
	public const string englishPath = "samplescreen/english";
	public const string secondLanguagePath = "samplescreen/francais";
	public const string clickPath = "button/click";
	public const string greetingKey = "Greeting";

	public static readonly Vector3 radioStart = new Vector3(40, 440, 0);
	public const float radioStep = 60;
	public const float radioSize = 40;
	public const float radioMarkSize = 24;

	public static readonly Vector3 menuPosition = new Vector3(20, 380, 0);
	public static readonly Vector3 greetingPosition = new Vector3(20, 320, 0);
	public const string wordsSpriteName = "words";

	public static readonly Vector3 listCentre = new Vector3(220, -110, 0);
	public static readonly Vector2 listFrameSize = new Vector2(160, 180);
	public static readonly Vector2 listClipSize = new Vector2(140, 160);
	public static readonly string[] listRows = { "button-red", "button-blue", "button-green", "button-yellow", "button-red" };
	public const float rowTop = 55;
	public const float rowStep = 50;
	public static readonly Vector2 rowSize = new Vector2(120, 40);

	// The font of the menu and the greeting, glyphs of the kit's default face (the name field
	// keeps the block font, whose printed pixels its tests work out by hand).
	public static UIBitmapFont WordsFont(GameObject root, UISpriteAtlas atlas)
	{
		GameObject fontObject = UIKitTools.CreateChild(root);
		fontObject.name = "Words Font";
		UIBitmapFont font = fontObject.AddComponent<UIBitmapFont>();
		UIBitmapFontData data = SampleScreenWordsFontRecords.Data();
		data.imageSpriteName = wordsSpriteName;
		font.SetFontData(data);
		font.SetAtlas(atlas);
		return font;
	}

	// The localization object (a root of its own: it survives level loads) and the controls
	// under the screen root.
	public static GameObject Build(GameObject root, UISpriteAtlas atlas, UIBitmapFont font)
	{
		GameObject localization = Localization();
		RadioGroup(root, atlas);
		LanguageMenu(root, atlas, font);
		Greeting(root, font);
		ScrollList(root, atlas);
		return localization;
	}

	static GameObject Localization()
	{
		GameObject go = new GameObject(localizationName);
		UIKitLocalization loc = go.AddComponent<UIKitLocalization>();
		loc.languages = new TextAsset[] {
			Resources.Load(englishPath, typeof(TextAsset)) as TextAsset,
			Resources.Load(secondLanguagePath, typeof(TextAsset)) as TextAsset,
		};
		return go;
	}

	static GameObject Child(GameObject parent, string name, Vector3 position)
	{
		GameObject go = UIKitTools.CreateChild(parent);
		go.name = name;
		go.transform.localPosition = position;
		return go;
	}

	static UISprite Sprite(GameObject parent, UISpriteAtlas atlas, string name, string sprite, Vector3 position, Vector2 size)
	{
		UISprite widget = UIKitTools.CreateSprite(parent, atlas, sprite);
		widget.name = name;
		widget.transform.localPosition = position;
		widget.transform.localScale = new Vector3(size.x, size.y, 1);
		return widget;
	}

	// A screen pixel a font pixel.
	static UITextWidget Label(GameObject go, UIBitmapFont font, string text)
	{
		go.transform.localScale = new Vector3(font.GetSize(), font.GetSize(), 1);
		UITextWidget label = go.AddComponent<UITextWidget>();
		label.SetPivot(UIWidgetPivot.Left);
		label.SetFont(font);
		label.SetText(text);
		return label;
	}

	// Three boxes of which one is ticked: a tap ticks another and unticks the first.
	static void RadioGroup(GameObject root, UISpriteAtlas atlas)
	{
		GameObject group = Child(root, "Radio Group", Vector3.zero);
		for (int i = 0; i < 3; ++i)
		{
			GameObject radio = Child(group, "Radio " + (i + 1), radioStart + new Vector3(i * radioStep, 0, 0));
			Sprite(radio, atlas, "Box", "frame", Vector3.zero, new Vector2(radioSize, radioSize));
			UISprite mark = Sprite(radio, atlas, "Mark", "button-green", Vector3.zero, new Vector2(radioMarkSize, radioMarkSize));
			UIKitTools.FitWidgetCollider(radio);
			UIToggleBox box = radio.AddComponent<UIToggleBox>();
			box.checkMark = mark;
			box.groupRoot = group.transform;
			box.initiallyOn = i == 0;
		}
	}

	static void LanguageMenu(GameObject root, UISpriteAtlas atlas, UIBitmapFont font)
	{
		GameObject menu = Child(root, "Language Menu", menuPosition);
		UITextWidget caption = Label(menu, font, "");
		UIDropDownList list = menu.AddComponent<UIDropDownList>();
		list.atlas = atlas;
		list.font = font;
		list.captionLabel = caption;
		list.backgroundName = "frame";
		list.highlightName = "button-blue";
		// The list's labels are snapped to a screen pixel a font pixel, as the caption is.
		list.labelScale = 1;
		menu.AddComponent<UILanguageMenu>();
		menu.AddComponent<UISoundFeedback>().clip = Resources.Load(clickPath, typeof(AudioClip)) as AudioClip;
		// The caption is empty until the list learns its choice: the hit area is the menu's width.
		BoxCollider box = menu.AddComponent<BoxCollider>();
		box.center = new Vector3(4, 0, 0);
		box.size = new Vector3(8, 1.5f, 1);
	}

	static void Greeting(GameObject root, UIBitmapFont font)
	{
		GameObject go = Child(root, "Greeting", greetingPosition);
		Label(go, font, greetingKey);
		go.AddComponent<UILocalizedText>().textKey = greetingKey;
	}

	// A dark frame round a clipped panel of rows; a drag on a row scrolls the rows vertically.
	static void ScrollList(GameObject root, UISpriteAtlas atlas)
	{
		Sprite(root, atlas, "List Frame", "frame", listCentre, listFrameSize);
		// Nearer the camera than the frame: the list's batch is drawn after the screen's.
		GameObject list = Child(root, "Scroll List", listCentre + new Vector3(0, 0, -1));
		UIRenderPanel panel = list.AddComponent<UIRenderPanel>();
		panel.clipMode = (int)UIClipMode.ClipRect;
		panel.SetClipRange(new Vector4(0, 0, listClipSize.x, listClipSize.y));
		UIScrollPanel scroll = list.AddComponent<UIScrollPanel>();
		scroll.scale = new Vector3(0, 1, 0);
		for (int i = 0; i < listRows.Length; ++i)
		{
			UISprite row = Sprite(list, atlas, "Row " + (i + 1), listRows[i], new Vector3(0, rowTop - i * rowStep, 0), rowSize);
			UIKitTools.FitWidgetCollider(row.gameObject);
			row.gameObject.AddComponent<UIScrollPanelRelay>().scrollPanel = scroll;
		}
	}
}
