using OrvexEngine;
using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

// The objects that outlive their scene, each on a widget root of its own: the dialog box, the
// tutorial's guide with its overlay, and the shared object (the data manager with the header
// bar: money, score and three tabs). Every scene's content makes what the run does not have
// yet, after the scene's own widgets, so that their starts come after the screens'. Where
// they were there already the scene gets the data manager's scene refresh instead, which its
// own first start runs otherwise.
public static class SharedContent
{
	static readonly Color Dark = new Color(0.1f, 0.1f, 0.1f, 1);
	public const string PointerSpriteName = "guide_pointer";

	// The header tabs' centres, the bar's middle and the guide's message box, in pixels.
	public static readonly float[] TabX = { -260, -143, -26 };
	public const float BarY = 430;
	public const float TabWidth = 110;
	public const float TabHeight = 70;

	public static void Build()
	{
		GameObject sceneRoot = GameContent.Root;
		bool refresh = GameDataManager.Instance != null;
		if (DialogBox.Instance == null)
			BuildDialog();
		if (TutorialGuide.Instance == null && !GameDataManager.GetProgressComplete())
			BuildGuide();
		if (GameDataManager.Instance == null)
			BuildSharedObject();
		GameContent.UseRoot(sceneRoot);
		if (refresh)
			new GameObject("SceneRefresh").AddComponent<SceneRefresh>();
	}

	// A room button takes its touch itself, as the guide lets through only the button's own
	// collider; its picture keeps the box that sizes its zoom.
	public static void RoomButtonTouches()
	{
		for (int room = 1; room <= 9; ++room)
		{
			GameObject button = GameObject.Find(GameNames.RoomButtonPrefix + room);
			Transform picture = button != null ? button.transform.Find(GameNames.RoomPicture) : null;
			if (picture == null)
				continue;
			button.AddComponent<BoxCollider>().size = picture.GetComponent<BoxCollider>().size;
			UIMessageTrigger from = picture.GetComponent<UIMessageTrigger>();
			UIMessageTrigger trigger = button.AddComponent<UIMessageTrigger>();
			trigger.target = from.target;
			trigger.messageName = from.messageName;
			button.AddComponent<UIScrollPanelRelay>();
		}
	}

	// A child in place at (x, y, z) under its parent: a new object keeps its world place when
	// it is parented, so every child is put in place.
	static GameObject Child(string name, Transform parent) { return At(name, parent, 0, 0, 0); }

	static GameObject At(string name, Transform parent, float x, float y, float z)
	{
		GameObject go = GameContent.Node(name, parent);
		go.transform.localPosition = new Vector3(x, y, z);
		return go;
	}

	// Over the pictures made before it: a label of depth 0 may be drawn under them.
	static UITextWidget Label(GameObject parent, string name, string text, float x, float y, float size, Color color)
	{
		UITextWidget label = GameContent.Label(parent, name, text, x, y, size, color);
		label.SetDepth(UIKitTools.NextDepth(GameContent.Root));
		return label;
	}

	static GameObject LabelledButton(string name, Transform parent, float x, float y, float width, float height,
		GameObject target, string message, string text)
	{
		GameObject button = GameContent.Button(name, parent, x, y, width, height, target, message, "button");
		Label(button, "Label", text, 0, 0, 28, Dark);
		return button;
	}

	// The dialog's panel is closed by its own start-up. Its single button confirms like the first
	// of two: the screens that show one button (a notice's room, the book's bonus, a food that
	// cannot be bought) go on through the first button's message.
	static void BuildDialog()
	{
		GameObject dialog = GameContent.NewKitRoot(GameNames.DialogObject);
		GameObject panel = At(GameNames.DialogPanel, dialog.transform, 0, 0, -30);
		GameObject frame = Child(GameNames.DialogFrame, panel.transform);
		GameContent.Sprite(frame, "DialogBack", "panel", 0, 0, 520, 380);
		GameObject message = Child(GameNames.DialogMessageArea, frame.transform);
		Label(message, GameNames.DialogMessageLabel, "", 0, 60, 24, Dark).SetWrapWidth(460);
		GameObject one = Child(GameNames.DialogOneButtonGroup, frame.transform);
		LabelledButton("DialogButton", one.transform, 0, -110, 200, 80, dialog, GameNames.DialogButtonA, "OK");
		GameObject a = Child(GameNames.DialogTwoButtonGroupA, frame.transform);
		LabelledButton(GameNames.DialogFirstButton, a.transform, 120, -130, 180, 80, dialog, GameNames.DialogButtonA, "YES");
		GameObject b = Child(GameNames.DialogTwoButtonGroupB, frame.transform);
		LabelledButton("DialogButton2", b.transform, -120, -130, 180, 80, dialog, GameNames.DialogButtonB, "NO");
		GameObject info = Child(GameNames.DialogInfoArea, frame.transform);
		Label(info, GameNames.DialogInfoName, "", 0, 130, 28, Dark);
		Label(info, GameNames.DialogInfoDuration, "", 80, 50, 24, Dark);
		Label(info, GameNames.DialogInfoPrice, "", 80, 0, 24, Dark);
		GameContent.SpriteOn(Child(GameNames.DialogSpecialIcon, info.transform), "star", 10, 0, 32, 32);
		GameContent.SpriteOn(Child(GameNames.DialogPriceIcon, info.transform), "coin", 10, 0, 32, 32);
		GameContent.SpriteOn(Child(GameNames.DialogImage, info.transform), GameNames.FoodImageName, -140, 30, 1, 1);
		dialog.AddComponent<DialogBox>();
	}

	// The overlay anchored at the screen's bottom edge: the guide and the message box on the
	// panel, the pointers and the tap area under the pointer root that the guide keeps at the
	// screen's centre.
	static void BuildGuide()
	{
		GameObject guide = GameContent.NewKitRoot("Tutorial");
		GameObject overlay = At(GameNames.TutorialOverlay, guide.transform, 0, 0, -40);
		// On the side the guide's steps anchor it to, so that the first scene places it where
		// every later one does: the pointers keep the place the guide gives them at its start.
		overlay.AddComponent<UIContainerAnchor>().side = UIContainerSide.Bottom;
		GameObject panel = At(GameNames.TutorialPanel, overlay.transform, 0, 125, 0);

		GameObject pointers = Child(GameNames.PointerRoot, panel.transform);
		GameObject blocker = At(GameNames.TapBlocker, pointers.transform, 0, 0, 5);
		blocker.AddComponent<BoxCollider>().size = new Vector3(640, 960, 1);
		foreach (string holder in GameNames.PointerHolders)
		{
			GameObject sprite = Child(GameNames.PointerSprite, Child(holder, pointers.transform).transform);
			GameContent.SpriteOn(sprite, PointerSpriteName, 0, 0, 48, 64);
		}

		GameObject box = At(GameNames.MessageBox, panel.transform, 60, 0, 0);
		GameObject frame = Child(GameNames.MessageFrame, box.transform);
		frame.AddComponent<BoxCollider>().size = new Vector3(500, 150, 1);
		GameContent.Sprite(frame, "MessageBack", "panel", 0, 0, 500, 150);
		Label(frame, GameNames.MessageLabel, "", 0, 10, 22, Dark).SetWrapWidth(460);
		GameContent.SpriteOn(Child(GameNames.TapIndicator, frame.transform), "mark", 220, -50, 24, 24);

		GameObject movie = At(GameNames.GuideMovie, panel.transform, -250, 0, 0);
		movie.transform.localScale = new Vector3(300, 300, 1);
		movie.AddComponent<BoxCollider>().size = new Vector3(0.4f, 0.4f, 0.01f);
		movie.AddComponent<MeshFilter>();
		movie.AddComponent<MeshRenderer>();
		SwfMovieBehaviour clip = movie.AddComponent<SwfMovieBehaviour>();
		clip.movieName = GameNames.GuideMovieSource;
		clip.symbolName = AssetNames.GuideClipName(2);
		clip.loop = true;

		guide.AddComponent<TutorialGuide>();
		// Scaled now as its first update would scale it: the anchor places the overlay at its
		// start, and the guide puts the pointers' root at the screen's centre right after.
		guide.GetComponent<UIScreenRoot>().Update();
	}

	// The shared object: the data manager with the bar's display, the bar with the labels that
	// the room's rewards pulse, the new-entry badge and the three tabs.
	static void BuildSharedObject()
	{
		GameObject shared = GameContent.NewKitRoot(GameNames.SharedObjectName);
		GameObject bar = At(GameNames.HeaderRoot, shared.transform, 0, 0, -20);
		GameContent.Sprite(bar, "BarBack", "white", 0, BarY, 640, 100).SetColor(new Color(0.15f, 0.15f, 0.2f, 1));
		GameContent.Sprite(bar, "MoneyIcon", "coin", 60, BarY, 32, 32);
		Label(bar, GameNames.HeaderMoneyLabel, "", 140, BarY, 32, Color.white);
		GameContent.Sprite(bar, GameNames.HeaderScoreIcon, "star", 210, BarY, 32, 32);
		GameContent.Sprite(bar, GameNames.HeaderScoreFlash, "white", 210, BarY, 48, 48).SetAlpha(0);
		Label(bar, GameNames.HeaderScoreLabel, "", 270, BarY, 32, Color.white);
		string[] captions = { "ROOMS", "BOOK", "MENU" };
		for (int i = 0; i < 3; ++i)
		{
			GameObject tab = At(GameNames.HeaderTabs[i], bar.transform, TabX[i], BarY, -1);
			tab.AddComponent<BoxCollider>().size = new Vector3(TabWidth, TabHeight, 1);
			UISprite picture = GameContent.SpriteOn(Child("TabSprite", tab.transform),
				GameNames.HeaderTabOffSprites[i], 0, 0, TabWidth, TabHeight);
			Label(tab, "Caption", captions[i], 0, 0, 20, Dark);
			UISpriteSwapFeedback button = tab.AddComponent<UISpriteSwapFeedback>();
			button.target = picture;
			button.idleSpriteName = GameNames.HeaderTabOffSprites[i];
			button.pressSpriteName = GameNames.HeaderTabOffSprites[i];
			UIMessageTrigger trigger = tab.AddComponent<UIMessageTrigger>();
			trigger.target = bar;
			trigger.messageName = GameNames.HeaderTabMessages[i];
		}
		GameContent.SpriteOn(Child(GameNames.HeaderBadge, bar.transform), "new", TabX[1] + 45, BarY + 28, 24, 16);
		bar.AddComponent<HeaderBar>();
		shared.AddComponent<HeaderBarDisplay>();
		shared.AddComponent<GameDataManager>();
	}
}

// Runs the data manager's scene refresh once the scene's screens have started: the header,
// the dialog and the guide show this scene's state. The header is shown or hidden already
// when the scene wakes: the room's controller looks the bar's labels up by name at its start,
// and a search by name finds only active objects, so after a scene without the bar (a
// notice) the room would not find them.
public class SceneRefresh : MonoBehaviour
{
	void Awake()
	{
		if (HeaderBarDisplay.Instance != null)
			HeaderBarDisplay.Instance.Refresh();
	}

	void Start()
	{
		if (GameDataManager.Instance != null)
			GameDataManager.Instance.ShowBannerUnlessComplete();
		Destroy(gameObject);
	}
}
