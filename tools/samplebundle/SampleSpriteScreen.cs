using OrvexEngine;

// The sample's screen of sprite buttons, built in this one place at wake-up: the bundle's
// writer stores only the screen camera and this script (it writes no script fields).
// To add to the screen: put the sprite's PNG file into sprites/ and its name into the
// atlas's list in this folder's CMakeLists.txt; then add a row to `buttons`, or build
// the new widgets at the end of `Build` under `root` with `atlas`.
public class SampleSpriteScreen : MonoBehaviour
{
	public const int screenLayer = 8;
	public const string cameraName = "Screen Camera";
	public const string atlasMaterialPath = "samplescreen/atlas";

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

	// Made at wake-up, never stored: the bundle holds this script without fields.
	[System.NonSerialized] public GameObject root;
	[System.NonSerialized] public UISpriteAtlas atlas;

	void Awake() { Build(); }

	void Build()
	{
		GameObject cameraObject = GameObject.Find(cameraName);
		if (cameraObject != null && cameraObject.GetComponent<UICamera>() == null)
			cameraObject.AddComponent<UICamera>();

		root = new GameObject("Screen Root");
		root.layer = screenLayer;
		root.transform.parent = transform;
		root.AddComponent<UIScreenRoot>().heightMode = UIScreenHeightMode.MatchScreen;
		root.AddComponent<UIRenderPanel>();
		atlas = root.AddComponent<UISpriteAtlas>();
		atlas.SetAtlasMaterial(Resources.Load(atlasMaterialPath, typeof(Material)) as Material);
		atlas.SetSprites(SampleScreenAtlasRecords.Sprites());

		UISprite backdrop = Widget("Backdrop", "frame", 0, -330);
		backdrop.transform.localScale = new Vector3(600, 220, 1);
		foreach (ButtonRow row in buttons)
		{
			UISprite button = Widget(row.name, row.sprite, row.x, row.y);
			button.SnapToPixels();
			UIKitTools.FitWidgetCollider(button.gameObject);
			button.gameObject.AddComponent<SampleSpriteButton>().tapSprite = row.tapSprite;
		}
		SampleTextField.Build(root, atlas);
	}

	// A sprite (sliced when its record has borders) centred at (x, y), above what came before.
	UISprite Widget(string name, string sprite, float x, float y)
	{
		UISprite widget = UIKitTools.CreateSprite(root, atlas, sprite);
		widget.name = name;
		widget.transform.localPosition = new Vector3(x, y, 0);
		return widget;
	}
}

// What a sample button does with the kit's messages, so that frames show them: a tap
// shows its tap sprite, a dragged button is at half strength while it is dragged, and a
// button that receives a drop takes the dropped button's sprite.
public class SampleSpriteButton : MonoBehaviour
{
	public string tapSprite;

	UISprite Sprite() { return GetComponent<UISprite>(); }

	void OnTapped()
	{
		if (!string.IsNullOrEmpty(tapSprite))
			Sprite().SetSpriteName(tapSprite);
	}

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
