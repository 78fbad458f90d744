using System.Collections.Generic;
using System.Runtime.CompilerServices;
using OrvexEngine;
using RoomFixtures;
using UiKitFixtures;

namespace BookFixtures
{
	public static class BookHost
	{
		// Registers an object as a resource under the path (lower-cased as the engine looks it up).
		[MethodImpl(MethodImplOptions.InternalCall)] public static extern void AddResource(string path, Object asset);
		// The URLs handed to the platform so far.
		[MethodImpl(MethodImplOptions.InternalCall)] public static extern int OpenedUrlCount();
		[MethodImpl(MethodImplOptions.InternalCall)] public static extern string OpenedUrl(int index);
	}

	// What every screen's case shares: a fresh store, the sound player, the start-up object
	// with its fader, one atlas with every sprite the screens name, and frames.
	public static class Screens
	{
		public const float FrameTime = 1.0f / 30;
		public static MemoryStore Store;
		public static InstantLevels Levels;
		static UISpriteAtlas atlas;
		static readonly List<GameObject> built = new List<GameObject>();

		public static void FreshState(bool tutorialDone)
		{
			Store = new MemoryStore();
			PrefsStore.Backend = Store;
			GameDataManager.Unload();
			GameDataManager.SetProgressComplete(tutorialDone);
			MasterData.ResetTables();
			Sounds.Ensure();
			SoundPlayer.SetSoundOn(true, false);
			SoundPlayer.SetMusicOn(true, false);
			Sounds.Take();
			Dialog.Build();
			Header.Ensure();
			GamePlaceholders.PlaceholderCalls.Log.Clear();
			TutorialFixtures.GuideOverlay.Destroy();
		}

		// The start-up object and its fader, made once; every case starts in `scene`.
		public static void InScene(string scene)
		{
			if (Levels == null)
			{
				Levels = new InstantLevels("Boot");
				GameBootstrap.Levels = Levels;
				StartUpObjects.NewFader("fader");
				new GameObject("start-up").AddComponent<GameBootstrap>();
			}
			// An earlier case's scene change ends with the fade back in.
			for (int i = 0; i < 30 && !(GameBootstrap.IsLoadDone() && ScreenFader.IsIdle()); ++i)
				Frames(1);
			Frames(15);
			Levels.Current = scene;
			Levels.Requested.Clear();
		}

		// Frames until the requested scene change has reached the loader.
		public static string SceneRequested()
		{
			for (int i = 0; i < 30 && Levels.Requested.Count == 0; ++i)
				Frames(1);
			return Levels.Requested.Count == 0 ? "none (target " + GameBootstrap.TargetScene + ", fader idle " + ScreenFader.IsIdle() + ")" : string.Join(",", Levels.Requested.ToArray());
		}

		public static void Frames(int count)
		{
			for (int i = 0; i < count; ++i)
				Host.RunFrame(FrameTime);
		}

		public static GameObject Node(string name, Transform parent)
		{
			GameObject go = new GameObject(name);
			if (parent != null)
				go.transform.parent = parent;
			else
				built.Add(go);
			return go;
		}

		public static GameObject Node(string name, Transform parent, float x, float y)
		{
			GameObject go = Node(name, parent);
			go.transform.localPosition = new Vector3(x, y, 0);
			return go;
		}

		public static T Sprite<T>(GameObject go, string sprite) where T : UISprite
		{
			T s = go.AddComponent<T>();
			s.SetAtlas(Atlas());
			s.SetSpriteName(sprite);
			return s;
		}

		// A touchable button that sends `message` to `target` when tapped.
		public static GameObject Button(string name, Transform parent, float x, float y, GameObject target, string message)
		{
			GameObject go = Node(name, parent, x, y);
			go.AddComponent<BoxCollider>().size = new Vector3(60, 60, 1);
			UIMessageTrigger trigger = go.AddComponent<UIMessageTrigger>();
			trigger.target = target;
			trigger.messageName = message;
			return go;
		}

		public static void TearDown()
		{
			foreach (GameObject go in built)
			{
				if (go != null)
					Object.DestroyImmediate(go);
			}
			built.Clear();
		}

		// Sprite sizes tell the sprites apart: a frame of room r is 600 + r wide, a portrait
		// of character i is 100 + i wide and 200 - i high.
		public static UISpriteAtlas Atlas()
		{
			if (atlas != null)
				return atlas;
			List<UIAtlasSprite> sprites = new List<UIAtlasSprite>();
			for (int room = 1; room <= 9; ++room)
			{
				sprites.Add(Record(string.Format(GameNames.BookFrameSpriteFormat, room), 600 + room, 700));
				sprites.Add(Record(string.Format(GameNames.BookTitleSpriteFormat, room), 200, 40));
			}
			for (int id = 1; id <= GameDataManager.KelmarCount; ++id)
				sprites.Add(Record(string.Format(GameNames.PortraitSpriteFormat, id), 100 + id, 200 - id));
			foreach (string name in new string[] { GameNames.BookDotOnSprite, GameNames.BookDotOffSprite, "new", "white",
				GameNames.SoundOnSprite, GameNames.SoundOffSprite, GameNames.MusicOnSprite, GameNames.MusicOffSprite })
				sprites.Add(Record(name, 20, 20));
			for (int page = 1; page <= HelpScreen.PageCount; ++page)
			{
				sprites.Add(Record(string.Format(GameNames.HelpDotOnFormat, page), 16, 16));
				sprites.Add(Record(string.Format(GameNames.HelpDotOffFormat, page), 16, 16));
			}
			atlas = NewAtlas("screen atlas", sprites);
			return atlas;
		}

		public static UISpriteAtlas NewAtlas(string name, List<UIAtlasSprite> sprites)
		{
			GameObject go = new GameObject(name);
			UISpriteAtlas a = go.AddComponent<UISpriteAtlas>();
			a.SetAtlasMaterial(KitScene.NewMaterial(name));
			a.SetSprites(sprites);
			return a;
		}

		public static UIAtlasSprite Record(string name, float width, float height)
		{
			UIAtlasSprite s = new UIAtlasSprite();
			s.name = name;
			s.outer = new Rect(0, 0, width, height);
			s.inner = s.outer;
			return s;
		}
	}

	// The picture-book scene built in code with every object its scripts find by name. A
	// page is 640 wide; the strip is clipped to one page.
	public static class Book
	{
		public const float PageWidth = 640;
		public static BookScreen Screen;
		public static GridListScreen Pages;

		// The book starts on the next frame; its grid is laid out on the one after.
		public static BookScreen Build()
		{
			Screens.TearDown();
			GameObject bookObject = Screens.Node(GameNames.BookScreenObject, null);

			GameObject scroll = Screens.Node(GameNames.BookScrollRoot, null);
			GameObject strip = Screens.Node(GameNames.BookPageStrip, scroll.transform);
			UIRenderPanel panel = strip.AddComponent<UIRenderPanel>();
			panel.clipMode = (int)UIClipMode.ClipRect;
			panel.SetClipRange(new Vector4(0, 0, PageWidth, 700));
			strip.AddComponent<UIScrollPanel>().scale = new Vector3(1, 0, 1);
			GameObject grid = Screens.Node(GameNames.BookPageGrid, strip.transform);
			UIGridLayout layout = grid.AddComponent<UIGridLayout>();
			layout.perLine = 0;
			layout.columnWidth = PageWidth;
			grid.AddComponent<UISnapToChild>();
			BuildPageTemplate(grid.transform, bookObject);

			Screens.Node(GameNames.BookPageLabel, scroll.transform, 0, 400).AddComponent<UITextWidget>();
			Screens.Sprite<UISprite>(Screens.Node(GameNames.BookPageTitle, scroll.transform, 0, 440), "");
			Screens.Button(GameNames.BookLeftArrow, scroll.transform, -280, 0, bookObject, "OnPrevButton");
			Screens.Button(GameNames.BookRightArrow, scroll.transform, 280, 0, bookObject, "OnNextButton");
			GameObject dots = Screens.Node(GameNames.BookDotBar, scroll.transform, 0, -400);
			GameObject dot = Screens.Button(GameNames.BookDotTemplate, dots.transform, 0, 0, null, "OnClick");
			dot.GetComponent<BoxCollider>().size = new Vector3(20, 20, 1);
			dot.AddComponent<BookPageDotButton>();
			GameObject image = Screens.Node(GameNames.BookDotImage, dot.transform);
			Screens.Sprite<UISlicedSprite>(image, GameNames.BookDotOffSprite);
			image.transform.localScale = new Vector3(20, 20, 1);

			BuildDetail(bookObject);

			Pages = bookObject.AddComponent<GridListScreen>();
			Screen = bookObject.AddComponent<BookScreen>();
			bookObject.AddComponent<BookGridRelayout>();
			return Screen;
		}

		static void BuildPageTemplate(Transform grid, GameObject bookObject)
		{
			GameObject page = Screens.Node(GameNames.BookPageTemplate, grid);
			foreach (string frame in GameNames.BookFrames)
				Screens.Sprite<UISprite>(Screens.Node(frame, page.transform), "");
			// The template's own z: a cell's z is its world z, whatever its template had.
			GameObject cell = Screens.Node(GameNames.BookCellTemplate, page.transform);
			cell.transform.localPosition = new Vector3(5, 5, -2);
			cell.transform.localScale = new Vector3(1, 1, 1);
			cell.AddComponent<BoxCollider>().size = new Vector3(150, 200, 1);
			Screens.Sprite<UISprite>(cell, "white");
			cell.AddComponent<BookCell>().bookObject = bookObject;
			cell.AddComponent<UIColorFeedback>();
			cell.AddComponent<UIMessageTrigger>().messageName = "OnClick";
			cell.AddComponent<UIScrollPanelRelay>();
			Screens.Sprite<UISprite>(Screens.Node(GameNames.BookCellBadge, cell.transform, 50, 80), "new");
			Screens.Sprite<UISlicedSprite>(Screens.Node(GameNames.BookCellPortrait, cell.transform), "white");
			Screens.Node(GameNames.BookCellLabel, cell.transform, 0, -90).AddComponent<UITextWidget>();
		}

		// The detail card sits in front of the pages, its buttons along its bottom.
		static void BuildDetail(GameObject bookObject)
		{
			GameObject detail = Screens.Node(GameNames.BookDetailRoot, null);
			detail.transform.position = new Vector3(0, 0, -20);
			GameObject card = Screens.Node(GameNames.BookDetailCard, detail.transform);
			foreach (string label in new string[] { GameNames.BookDetailName, GameNames.BookDetailSuffix, GameNames.BookDetailProfile })
				Screens.Node(label, card.transform).AddComponent<UITextWidget>();
			Screens.Sprite<UISprite>(Screens.Node(GameNames.BookDetailPortrait, card.transform, 0, 100), "white");
			Screens.Button("CloseDetail", card.transform, 250, 300, bookObject, "OnCloseDetailButton");
			Screens.Button("ShareA", card.transform, -150, -300, bookObject, "OnShareButtonA");
			Screens.Button("ShareB", card.transform, 0, -300, bookObject, "OnShareButtonB");
			Screens.Button("ShareC", card.transform, 150, -300, bookObject, "OnShareButtonC");
		}

		public static float StripX() { return Screen.pageStrip.localPosition.x; }

		// Frames until the strip's spring has stopped.
		public static void Settle()
		{
			for (int i = 0; i < 200; ++i)
			{
				Screens.Frames(1);
				PanelSpring spring = Screen.pageStrip.GetComponent<PanelSpring>();
				if (spring == null || !spring.enabled)
					return;
			}
		}

		public static Transform Page(int index) { return GameObject.Find(GameNames.BookPageGrid).transform.Find(GameNames.BookPagePrefix + index); }

		public static Transform Cell(int page, int slot) { return Page(page).Find(GameNames.BookCellPrefix + slot); }

		// A cell's centre in kit space while the strip rests.
		public static Vector3 CellOnScreen(int page, int slot) { return Cell(page, slot).position; }
	}
}
