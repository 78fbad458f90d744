using OrvexEngine;

// The picture-book scene's objects, as its screen and cells find them by name: the page strip
// clipped to one page with the page template (a frame per room, a cell with its badge,
// portrait and label), the page label and title, arrows, page dots and the detail card.
public static class BookContent
{
	public const float PageWidth = 640;
	public const float PageHeight = 700;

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

	static UITextWidget Label(GameObject parent, string name, float x, float y, float size)
	{
		return GameContent.Label(parent, name, "", x, y, size, Color.white);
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

		Label(scroll, GameNames.BookPageLabel, 0, 400, 24);
		SpriteOn(Node(GameNames.BookPageTitle, scroll.transform, 0, 440), "");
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
			SpriteOn(GameContent.Node(frame, page.transform), "");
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
		Label(cell, GameNames.BookCellLabel, 0, -60, 18);
	}

	// The detail card in front of the pages, its buttons along its bottom.
	static void BuildDetail(GameObject widgets, GameObject bookObject)
	{
		GameObject detail = GameContent.Node(GameNames.BookDetailRoot, widgets.transform);
		detail.transform.localPosition = new Vector3(0, 0, -20);
		GameObject card = GameContent.Node(GameNames.BookDetailCard, detail.transform);
		GameContent.Sprite(card, "CardBack", "panel", 0, 0, 560, 760);
		Label(card, GameNames.BookDetailName, 0, 260, 28);
		Label(card, GameNames.BookDetailSuffix, 0, 220, 20);
		Label(card, GameNames.BookDetailProfile, 0, -150, 18);
		SpriteOn(Node(GameNames.BookDetailPortrait, card.transform, 0, 60), "white");
		GameContent.Button("CloseDetail", card.transform, 250, 340, 48, 48, bookObject, "OnCloseDetailButton", "button");
		GameContent.Button("ShareA", card.transform, -150, -320, 96, 48, bookObject, "OnShareButtonA", "button");
		GameContent.Button("ShareB", card.transform, 0, -320, 96, 48, bookObject, "OnShareButtonB", "button");
		GameContent.Button("ShareC", card.transform, 150, -320, 96, 48, bookObject, "OnShareButtonC", "button");
	}
}
