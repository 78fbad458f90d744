using OrvexEngine;

// The sample's screen of sprite buttons, built in the bundle writer and stored with the
// level: `Build` runs there, in the writer's own managed runtime, and the writer stores what
// it returns with every script field. The screen camera is the writer's; it gets the
// kit's event dispatcher here.
// To add to the screen: put the sprite's PNG file into sprites/ and its name into the
// atlas's list in this folder's CMakeLists.txt; then add a row to `buttons`, or build
// the new widgets at the end of `Build` under the screen root with the atlas.
public static class SampleSpriteScreen
{
	public const int screenLayer = 8;
	public const string cameraName = "Screen Camera";
	public const string screenName = "Sprite Screen";
	public const string atlasMaterialPath = "samplescreen/atlas";
	public const string tapMessage = "ShowTapSprite";

	public class ButtonRow
	{
		public string name, sprite, tapSprite;
		public float x, y;

		public ButtonRow(string name, string sprite, string tapSprite, float x, float y)
		{
			this.name = name;
			this.sprite = sprite;
			this.tapSprite = tapSprite;
			this.x = x;
			this.y = y;
		}
	}

	// Centres in screen pixels from the screen's centre, y up: the root keeps a unit a pixel.
	public static readonly ButtonRow[] buttons = {
		new ButtonRow("Tap Button", "button-red", "button-yellow", -200, -330),
		new ButtonRow("Drag Button", "button-blue", null, 0, -330),
		new ButtonRow("Drop Button", "button-green", null, 200, -330),
	};

	// The screen camera (with the dispatcher), the screen and its localization: the objects to store.
	public static GameObject[] Build()
	{
		GameObject cameraObject = GameObject.Find(cameraName);
		if (cameraObject == null)
			throw new System.InvalidOperationException("no " + cameraName);
		if (cameraObject.GetComponent<UICamera>() == null)
			cameraObject.AddComponent<UICamera>();

		GameObject screen = new GameObject(screenName);
		screen.layer = screenLayer;
		GameObject root = new GameObject("Screen Root");
		root.layer = screenLayer;
		root.transform.parent = screen.transform;
		root.AddComponent<UIScreenRoot>().heightMode = UIScreenHeightMode.MatchScreen;
		root.AddComponent<UIRenderPanel>();
		UISpriteAtlas atlas = root.AddComponent<UISpriteAtlas>();
		atlas.SetAtlasMaterial(Resources.Load(atlasMaterialPath, typeof(Material)) as Material);
		atlas.SetSprites(SampleScreenAtlasRecords.Sprites());
		root.AddComponent<SampleScreenTaps>();

		UISprite backdrop = Widget(root, atlas, "Backdrop", "frame", 0, -330);
		backdrop.transform.localScale = new Vector3(600, 220, 1);
		foreach (ButtonRow row in buttons)
		{
			UISprite button = Widget(root, atlas, row.name, row.sprite, row.x, row.y);
			button.SnapToPixels();
			UIKitTools.FitWidgetCollider(button.gameObject);
			button.gameObject.AddComponent<SampleSpriteButton>().tapSprite = row.tapSprite;
			if (!string.IsNullOrEmpty(row.tapSprite))
			{
				UIMessageTrigger trigger = button.gameObject.AddComponent<UIMessageTrigger>();
				trigger.target = root;
				trigger.messageName = tapMessage;
			}
		}
		SampleTextField.Build(root, atlas);
		GameObject localization = SampleControls.Build(root, atlas, SampleControls.WordsFont(root, atlas));
		return new GameObject[] { cameraObject, screen, localization };
	}

	// A sprite (sliced when its record has borders) centred at (x, y), above what came before.
	static UISprite Widget(GameObject root, UISpriteAtlas atlas, string name, string sprite, float x, float y)
	{
		UISprite widget = UIKitTools.CreateSprite(root, atlas, sprite);
		widget.name = name;
		widget.transform.localPosition = new Vector3(x, y, 0);
		return widget;
	}
}

// The screen root's answer to a tapped button's message trigger: the button shows its tap sprite.
public class SampleScreenTaps : MonoBehaviour
{
	void ShowTapSprite(GameObject button)
	{
		SampleSpriteButton sample = button != null ? button.GetComponent<SampleSpriteButton>() : null;
		if (sample != null && !string.IsNullOrEmpty(sample.tapSprite))
			button.GetComponent<UISprite>().SetSpriteName(sample.tapSprite);
	}
}

// What a sample button does with the kit's messages, so that frames show them: a dragged
// button is at half strength while it is dragged, and a button that receives a drop takes
// the dropped button's sprite. A tap reaches the screen root through the message trigger.
public class SampleSpriteButton : MonoBehaviour
{
	public string tapSprite;

	UISprite Sprite() { return GetComponent<UISprite>(); }

	void OnDragDelta(Vector2 delta) { Sprite().SetAlpha(0.5f); }

	void OnPressChange(bool pressed)
	{
		if (!pressed)
			Sprite().SetAlpha(1);
	}

	void OnDropReceived(GameObject dropped)
	{
		UISprite other = dropped != null ? dropped.GetComponent<UISprite>() : null;
		if (other != null)
			Sprite().SetSpriteName(other.GetSpriteName());
	}
}
