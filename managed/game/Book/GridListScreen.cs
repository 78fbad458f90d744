using OrvexEngine;
using GamePlaceholders;

// Builds the picture book's pages, one per room, each with the six characters of its room,
// and fills every cell from the saved state.
public class GridListScreen : MonoBehaviour
{
	public const int CellsPerPage = 6;
	static readonly float[] CellX = { -177, 0, 177, -177, 0, 177 };
	static readonly float[] CellY = { 100, 100, 100, -150, -150, -150 };
	// The kept frame of rooms 1-9: 0 frame A, 1 frame B, 2 frame C.
	static readonly int[] FrameOfRoom = { 2, 0, 1, 0, 0, 2, 1, 1, 1 };
	const int TouchableTutorialStep = 17;

	public bool relayoutPending;
	public int roomCount;

	void Start()
	{
		roomCount = GetRoomCount();
		Build();
		relayoutPending = true;
	}

	void Update()
	{
		if (!relayoutPending)
			return;
		relayoutPending = false;
		Relayout(GameObject.Find(GameNames.BookPageGrid).transform);
	}

	public static void Relayout(Transform gridRoot)
	{
		UIGridLayout grid = gridRoot.GetComponent<UIGridLayout>();
		grid.layoutRequested = true;
		grid.LayOutChildren();
	}

	public int GetRoomCount() { return GameDataManager.AreRoomsOneToEightUnlocked() ? 9 : 8; }

	public static int FrameIndexOfRoom(int room) { return FrameOfRoom[room - 1]; }

	public void Build()
	{
		Transform gridRoot = GameObject.Find(GameNames.BookPageGrid).transform;
		Transform pageTemplate = gridRoot.Find(GameNames.BookPageTemplate);
		Vector3 scale = pageTemplate.localScale;
		for (int i = 0; i < roomCount; ++i)
		{
			Transform page = Clone(pageTemplate, gridRoot, scale);
			page.name = GameNames.BookPagePrefix + i;
			SetUpPage(page, i);
		}
		Discard(pageTemplate);
		Relayout(gridRoot);
	}

	public void SetUpPage(Transform page, int i)
	{
		int room = i + 1;
		int kept = FrameIndexOfRoom(room);
		for (int f = 0; f < GameNames.BookFrames.Length; ++f)
		{
			Transform frame = page.Find(GameNames.BookFrames[f]);
			if (f != kept)
			{
				Discard(frame);
				continue;
			}
			UISprite sprite = frame.GetComponent<UISprite>();
			sprite.SetSpriteName(string.Format(GameNames.BookFrameSpriteFormat, room));
			ScaleToSprite(frame, sprite, 1.0f);
		}
		Transform cellTemplate = page.Find(GameNames.BookCellTemplate);
		Vector3 scale = cellTemplate.localScale;
		for (int j = 0; j < CellsPerPage; ++j)
		{
			Transform cell = Clone(cellTemplate, page, scale);
			cell.localPosition = new Vector3(CellX[j], CellY[j], cell.position.z);
			SetUpCell(cell, i, j);
		}
		Discard(cellTemplate);
	}

	public void SetUpCell(Transform cell, int i, int j)
	{
		int id = RoomTables.GridKelmar(i, j);
		cell.name = GameNames.BookCellPrefix + j;
		if (!GameDataManager.GetProgressComplete() && i == 0 && j == 0 &&
			GameDataManager.GetProgressStep() == TouchableTutorialStep)
		{
			cell.GetComponent<Collider>().enabled = true;
			cell.GetComponent<UIColorFeedback>().enabled = false;
		}
		cell.GetComponent<BookCell>().SetKelmarId(id);
		cell.Find(GameNames.BookCellBadge).GetComponent<UISprite>().enabled = RoomTables.IsNewKelmar(id);
		Transform portraitObject = cell.Find(GameNames.BookCellPortrait);
		UISlicedSprite portrait = portraitObject.GetComponent<UISlicedSprite>();
		portrait.SetSpriteName(PortraitSprite(id));
		UITextWidget label = cell.Find(GameNames.BookCellLabel).GetComponent<UITextWidget>();
		bool got = GameDataManager.HasKelmar(id);
		label.SetText(got ? MasterData.Kelmars[id].BookLabel : GameNames.BookUnknownLabel);
		Color colour = got ? new Color(1, 1, 1, 1) : new Color(0, 0, 0, 1);
		if (!portrait.GetColor().Equals(colour))
			portrait.SetColor(colour);
		ScaleToSprite(portraitObject, portrait, 1.0f);
	}

	// Nothing in the game calls it: it fills every cell again from the saved state.
	public void RefreshCells()
	{
		Transform gridRoot = GameObject.Find(GameNames.BookPageGrid).transform;
		for (int i = 0; i < roomCount; ++i)
		{
			Transform page = gridRoot.Find(GameNames.BookPagePrefix + i);
			for (int j = 0; j < CellsPerPage; ++j)
				SetUpCell(page.Find(GameNames.BookCellPrefix + j), i, j);
		}
	}

	public static string PortraitSprite(int id) { return string.Format(GameNames.PortraitSpriteFormat, id); }

	public static void ScaleToSprite(Transform t, UISprite sprite, float factor)
	{
		TransformUtil.SetScaleX(t, SpriteUtil.Width(sprite) * factor);
		TransformUtil.SetScaleY(t, SpriteUtil.Height(sprite) * factor);
	}

	static Transform Clone(Transform template, Transform parent, Vector3 scale)
	{
		GameObject copy = (GameObject)Object.Instantiate(template.gameObject);
		Transform t = copy.transform;
		t.parent = parent;
		t.localScale = scale;
		return t;
	}

	// A template goes at the end of the frame; until then it is switched off so that the
	// grid's layout, which skips inactive children, does not count it.
	static void Discard(Transform t)
	{
		t.gameObject.SetActiveRecursively(false);
		Object.Destroy(t.gameObject);
	}
}

// Lays the page grid out once at its own start, whatever order the scene's scripts start in.
public class BookGridRelayout : MonoBehaviour
{
	public Transform gridRoot;

	void Start()
	{
		gridRoot = GameObject.Find(GameNames.BookPageGrid).transform;
		Relayout();
	}

	public void Relayout() { GridListScreen.Relayout(gridRoot); }
}
