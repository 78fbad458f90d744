using OrvexEngine;

// The picture-book scene's objects, as its screen and cells find them by name: the page strip
// clipped to one page with the page template (a frame per room, a cell with its badge,
// portrait and label), the page label and title, arrows, page dots and the detail card.
public static class BookContent
{
	public const float PageWidth = 640;
	public const float PageHeight = 700;
	// Where a page's frame sits round its six cells, and the page's title and label below the
	// header bar.
	public const float FrameY = -25;
	public const float TitleY = 335;
	public const float PageLabelY = 290;
	public const float TitleSide = 40;
	static readonly Color Dark = new Color(0.1f, 0.1f, 0.1f, 1);

	static GameObject Node(string name, Transform parent, float x, float y)
	{
		GameObject go = GameContent.Node(name, parent);
		go.transform.localPosition = new Vector3(x, y, 0);
		return go;
	}

	// The screen reads these as sliced sprites whatever their records.
	static UISlicedSprite Sliced(GameObject go, string sprite, float width, float height)
	{
		UISlicedSprite widget = go.AddComponent<UISlicedSprite>();
		widget.SetAtlas(GameContent.Atlas);
		widget.SetSpriteName(sprite);
		widget.SetDepth(UIKitTools.NextDepth(GameContent.Root));
		go.transform.localScale = new Vector3(width, height, 1);
		return widget;
	}

	static UISprite SpriteOn(GameObject go, string sprite) { return GameContent.SpriteOn(go, sprite, go.transform.localPosition.x, go.transform.localPosition.y, 1, 1); }

	// Over the pictures made before it (the page's frame, the card's back): a label of depth 0
	// would be drawn under them.
	static UITextWidget Label(GameObject parent, string name, float x, float y, float size, Color colour)
	{
		UITextWidget label = GameContent.Label(parent, name, "", x, y, size, colour);
		Above(label);
		return label;
	}

	public static GameObject[] Build()
	{
		GameObject widgets = GameContent.BuildWidgetRoot();
		GameObject bookObject = GameContent.Node(GameNames.BookScreenObject, widgets.transform);

		GameObject scroll = GameContent.Node(GameNames.BookScrollRoot, widgets.transform);
		GameObject strip = GameContent.PageStrip(scroll, GameNames.BookPageStrip, PageWidth, PageHeight, new Vector3(1, 0, 1));
		GameObject grid = GameContent.Node(GameNames.BookPageGrid, strip.transform);
		UIGridLayout layout = grid.AddComponent<UIGridLayout>();
		layout.perLine = 0;
		layout.columnWidth = PageWidth;
		grid.AddComponent<UISnapToChild>();
		BuildPageTemplate(grid.transform, bookObject);

		Label(scroll, GameNames.BookPageLabel, 0, PageLabelY, 24, Color.white);
		// Every page's title sprite has this size.
		GameContent.SpriteOn(Node(GameNames.BookPageTitle, scroll.transform, 0, TitleY), "", 0, TitleY, TitleSide, TitleSide);
		GameContent.Button(GameNames.BookLeftArrow, scroll.transform, -280, 0, 48, 96, bookObject, "OnPrevButton", "button");
		GameContent.Button(GameNames.BookRightArrow, scroll.transform, 280, 0, 48, 96, bookObject, "OnNextButton", "button");
		GameObject dots = Node(GameNames.BookDotBar, scroll.transform, 0, -400);
		GameObject dot = GameContent.Button(GameNames.BookDotTemplate, dots.transform, 0, 0, 20, 20, null, "OnClick", null);
		dot.AddComponent<BookPageDotButton>();
		GameObject image = Node(GameNames.BookDotImage, dot.transform, 0, 0);
		Sliced(image, GameNames.BookDotOffSprite, 12, 12);

		BuildDetail(widgets, bookObject);

		bookObject.AddComponent<GridListScreen>();
		bookObject.AddComponent<BookScreen>();
		bookObject.AddComponent<BookGridRelayout>();
		return new GameObject[] { widgets };
	}

	static void BuildPageTemplate(Transform grid, GameObject bookObject)
	{
		GameObject page = GameContent.Node(GameNames.BookPageTemplate, grid);
		foreach (string frame in GameNames.BookFrames)
			SpriteOn(Node(frame, page.transform, 0, FrameY), "");
		// The template's own z: a cell's z is its world z, whatever its template had.
		GameObject cell = GameContent.Node(GameNames.BookCellTemplate, page.transform);
		cell.transform.localPosition = new Vector3(0, 0, -2);
		cell.AddComponent<BoxCollider>().size = new Vector3(150, 200, 1);
		SpriteOn(cell, "white");
		cell.AddComponent<BookCell>().bookObject = bookObject;
		cell.AddComponent<UIColorFeedback>();
		cell.AddComponent<UIMessageTrigger>().messageName = "OnClick";
		cell.AddComponent<UIScrollPanelRelay>();
		GameContent.SpriteOn(Node(GameNames.BookCellBadge, cell.transform, 40, 50), "new", 40, 50, 1, 1);
		Sliced(GameContent.Node(GameNames.BookCellPortrait, cell.transform), "white", 1, 1);
		Label(cell, GameNames.BookCellLabel, 0, -60, 18, Color.white);
	}

	// The detail card in front of the pages and the page's title, below the header bar: its
	// back over every widget made before it, its dark labels and its buttons over the back.
	static void BuildDetail(GameObject widgets, GameObject bookObject)
	{
		GameObject detail = GameContent.Node(GameNames.BookDetailRoot, widgets.transform);
		detail.transform.localPosition = new Vector3(0, 0, -20);
		GameObject card = GameContent.Node(GameNames.BookDetailCard, detail.transform);
		card.transform.localPosition = Vector3.zero;
		Above(GameContent.Sprite(card, "CardBack", "panel", 0, 0, 560, 720));
		Label(card, GameNames.BookDetailName, 0, 260, 28, Dark);
		Label(card, GameNames.BookDetailSuffix, 0, 222, 20, Dark);
		Label(card, GameNames.BookDetailProfile, 0, -100, 18, Dark).SetWrapWidth(480);
		SpriteOn(Node(GameNames.BookDetailPortrait, card.transform, 0, 60), "white");
		CardButton("CloseDetail", card, 245, 315, 48, bookObject, "OnCloseDetailButton", "X");
		string[] shares = { "A", "B", "C" };
		for (int i = 0; i < shares.Length; ++i)
			CardButton("Share" + shares[i], card, 150 * (i - 1), -300, 96, bookObject, "OnShareButton" + shares[i], "SHARE " + (i + 1));
	}

	static void Above(UIWidget widget) { widget.SetDepth(UIKitTools.NextDepth(GameContent.Root)); }

	static void CardButton(string name, GameObject card, float x, float y, float width, GameObject bookObject, string message, string caption)
	{
		GameObject button = GameContent.Button(name, card.transform, x, y, width, 48, bookObject, message, "button");
		Above(button.GetComponentInChildren<UISprite>());
		Label(button, "Caption", 0, 0, 16, Dark).SetText(caption);
	}
}
