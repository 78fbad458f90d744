using OrvexEngine;
using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

// The hub's objects, as its screen finds them by name: the paged strip clipped to one page
// with the nine room buttons (each a picture in its room's colour with its number, wired to
// its handler), the status and lock overlays' templates, the page arrows and the unlock
// dialog.
public static class HubContent
{
	public const float PageWidth = 640;
	public const float ScreenHeight = 960;
	public const float CrowdBarWidth = 60;
	// The crowd gauge's row on a status overlay: the screen moves the bars to 0, or apart by 15
	// each way and shortened by 15, so the two bars meet at its middle and span 60 or 90 pixels.
	public const float CrowdRowY = 34;
	public const float CrowdTrackWidth = 94;

	// Rooms 1-4 on page 1, 5-8 on page 2, 9 alone on page 3.
	public static readonly Vector3[] ButtonPlaces = {
		Vector3.zero,
		new Vector3(-150, 200, 0), new Vector3(150, 200, 0), new Vector3(-150, -200, 0), new Vector3(150, -200, 0),
		new Vector3(-150, 200, 0), new Vector3(150, 200, 0), new Vector3(-150, -200, 0), new Vector3(150, -200, 0),
		new Vector3(0, 0, 0),
	};

	public static int PageOf(int room) { return room <= 4 ? 1 : room <= 8 ? 2 : 3; }

	static GameObject At(string name, Transform parent, float x, float y, float z)
	{
		GameObject go = GameContent.Node(name, parent);
		go.transform.localPosition = new Vector3(x, y, z);
		return go;
	}

	static void Box(GameObject go, float width, float height)
	{
		go.AddComponent<BoxCollider>().size = new Vector3(width, height, 1);
	}

	// The unlock dialog in front of the strip and its padlocks, which are drawn apart from the
	// strip's widgets by their distance from the camera: the dialog's widgets draw from a panel
	// of its own at the dialog's place. While it is open, a box over the whole screen behind its
	// buttons takes the taps round it, so no room button under it answers.
	static void BuildUnlockDialog(GameObject widgets, GameObject screen)
	{
		GameObject dialog = At(GameNames.UnlockDialog, widgets.transform, 0, 0, -10);
		dialog.AddComponent<UIRenderPanel>();
		Box(At("UnlockBlocker", dialog.transform, 0, 0, 0), PageWidth, ScreenHeight);
		GameObject dialogPanel = At(GameNames.UnlockPanel, dialog.transform, 0, 0, 0);
		GameContent.Sprite(dialogPanel, "DialogBack", "panel", 0, 0, 520, 440);
		UnlockButton("ShortfallClose", GameNames.ShortfallButtons, dialog, 0, screen, GameNames.DialogCancelAHandler, "CLOSE");
		UnlockButton("UnlockOk", GameNames.UnlockButtonsA, dialog, -100, screen, GameNames.DialogOkHandler, "OK");
		UnlockButton("UnlockCancel", GameNames.UnlockButtonsB, dialog, 100, screen, GameNames.DialogCancelBHandler, "CANCEL");
		// The screen writes the price and the score; the title and the question are the scene's.
		GameObject labels = At(GameNames.UnlockLabels, dialogPanel.transform, 0, 0, 0);
		string[] names = { GameNames.UnlockTitle, GameNames.UnlockQuestion, GameNames.UnlockPrice, GameNames.UnlockScore };
		string[] texts = { "LOCKED ROOM", "Open this room?", "", "" };
		for (int i = 0; i < names.Length; ++i)
			OverBack(GameContent.Label(labels, names[i], texts[i], 0, 150 - 60 * i, i == 0 ? 32 : 24, Dark), dialog);
	}

	static readonly Color Dark = new Color(0.1f, 0.1f, 0.1f, 1);

	// Over the dialog's back and buttons, which took the depths before it.
	static void OverBack(UIWidget widget, GameObject dialog) { widget.SetDepth(UIKitTools.NextDepth(dialog)); }

	// A button of the dialog's panel in a group of its own, with its caption.
	static void UnlockButton(string name, string group, GameObject dialog, float x, GameObject screen, string handler, string caption)
	{
		GameObject groupObject = At(group, dialog.transform.Find(GameNames.UnlockPanel), 0, 0, 0);
		GameObject button = GameContent.Button(name, groupObject.transform, x, -150, 150, 80, screen, handler, "button");
		OverBack(GameContent.Label(button, "Caption", caption, 0, 0, 24, Dark), dialog);
	}

	public static GameObject[] Build()
	{
		GameObject widgets = GameContent.BuildWidgetRoot();
		GameObject screen = GameContent.Node(GameNames.RoomSelectObject, widgets.transform);
		GameObject scroll = GameContent.Node(GameNames.ScrollRoot, widgets.transform);
		GameObject strip = GameContent.PageStrip(scroll, GameNames.PageStrip, PageWidth, ScreenHeight, new Vector3(1, 0, 0));
		GameObject pages = GameContent.Node(GameNames.PageGrid, strip.transform);
		pages.AddComponent<UIGridLayout>().columnWidth = PageWidth;
		pages.AddComponent<UISnapToChild>();
		At(GameNames.PageHolder, strip.transform, 0, 2000, 0);

		for (int p = 1; p <= 3; ++p)
		{
			GameObject page = GameContent.Node(GameNames.Pages[p - 1], pages.transform);
			Box(page, PageWidth, ScreenHeight);
			page.AddComponent<UIScrollPanelRelay>();
			page.AddComponent<UIWidget>();
			page.AddComponent<UIColorFeedback>();
		}
		for (int room = 1; room <= 9; ++room)
		{
			Transform page = pages.transform.Find(GameNames.Pages[PageOf(room) - 1]);
			GameObject button = GameContent.Node(GameNames.RoomButtonPrefix + room, page);
			button.transform.localPosition = ButtonPlaces[room];
			GameObject picture = GameContent.Button(GameNames.RoomPicture, button.transform, 0, 0, 200, 300, screen,
				GameNames.RoomButtonHandlers[room], null);
			// A panel of its own: the zoom brings the picture 3000 pixels nearer, and it draws after
			// what it passes, alone, while the other rooms' pictures, locks and gauges keep their order.
			picture.AddComponent<UIRenderPanel>();
			picture.AddComponent<UIScrollPanelRelay>();
			picture.AddComponent<UIWidget>();
			picture.AddComponent<UIColorFeedback>();
			GameContent.SpriteOn(GameContent.Node(GameNames.RoomBackdrop, picture.transform), "room_picture_" + room, 0, 0, 200, 300);
			// The number above the padlock, which a locked room carries round (-4, 9).
			GameContent.SpriteOn(GameContent.Node("RoomFrame", picture.transform), "room_button_" + room, 0, 96, 80, 80);
		}

		// The overlay sits on its room's picture (at -1) and in front of it: the pictures draw from
		// panels of their own, in the order of their distance from the camera.
		GameObject status = GameContent.Node(GameNames.StatusTemplate, strip.transform);
		status.transform.localPosition = new Vector3(0, 0, -2);
		Color trackColour = new Color(0.3f, 0.3f, 0.3f, 1);
		// The food gauge from the overlay's origin rightwards, its empty mark right of it.
		GameContent.Sprite(status, "GaugeBack", "panel", 50, 0, 108, 16).SetColor(trackColour);
		UISprite bar = GameContent.Sprite(status, "GaugeBar", "white", 0, 0, 100, 10);
		bar.SetPivot(UIWidgetPivot.Left);
		bar.SetColor(new Color(0.95f, 0.55f, 0.2f, 1));
		status.AddComponent<UIValueSlider>().foreground = bar.transform;
		GameContent.SpriteOn(GameContent.Node(GameNames.FoodEmptyMark, status.transform), "mark", 118, 0, 20, 20);
		// The crowd gauge above it: its track, the two bars over the track (the left one filling
		// from its left end, the right one from its right end) and the crowd's icon beside it.
		GameContent.Sprite(status, "CrowdTrack", "panel", 0, CrowdRowY, CrowdTrackWidth, 16).SetColor(trackColour);
		foreach (string side in new string[] { GameNames.CrowdBarLeft, GameNames.CrowdBarRight })
		{
			GameObject go = GameContent.Node(side, status.transform);
			UIFillSprite fill = go.AddComponent<UIFillSprite>();
			fill.SetAtlas(GameContent.Atlas);
			fill.SetSpriteName("crowd_bar");
			fill.SetFillShape(UIFillSprite.FillShape.Horizontal);
			fill.SetReversed(side == GameNames.CrowdBarRight);
			fill.SetDepth(UIKitTools.NextDepth(GameContent.Root));
			go.transform.localPosition = new Vector3(0, CrowdRowY, 0);
			go.transform.localScale = new Vector3(CrowdBarWidth, 10, 1);
		}
		GameContent.SpriteOn(GameContent.Node(GameNames.CrowdIcon, status.transform), GameNames.CrowdSprites[0],
			CrowdTrackWidth / 2 + 20, CrowdRowY + 2, 30, 24);

		GameObject locked = GameContent.Node(GameNames.LockedTemplate, strip.transform);
		// In front of the room's picture (at -1): the lock's movie draws apart from the strip's
		// widgets, in the order of their depths from the camera.
		locked.transform.localPosition = new Vector3(0, 0, -2);
		locked.transform.localScale = new Vector3(200, 200, 1);
		locked.AddComponent<MeshFilter>();
		locked.AddComponent<MeshRenderer>();
		SwfMovieBehaviour movie = locked.AddComponent<SwfMovieBehaviour>();
		movie.movieName = GameContent.SharedMovie;
		movie.symbolName = "lock";

		GameContent.Button(GameNames.PrevArrow, scroll.transform, -290, 0, 48, 96, screen, GameNames.PrevHandler, "button");
		GameContent.Button(GameNames.NextArrow, scroll.transform, 290, 0, 48, 96, screen, GameNames.NextHandler, "button");

		BuildUnlockDialog(widgets, screen);
		screen.AddComponent<RoomSelectScreen>();
		return new GameObject[] { widgets };
	}
}
