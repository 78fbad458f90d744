using System.Collections.Generic;
using System.Runtime.CompilerServices;
using OrvexEngine;
using GamePlaceholders;
using RoomFixtures;
using RoomScene = RoomFixtures.Room;
using UiKitFixtures;
using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

namespace HubFixtures
{
	public static class HubHost
	{
		// The last URL the application was asked to open, "" when none.
		[MethodImpl(MethodImplOptions.InternalCall)] public static extern string LastOpenedUrl();
	}

	// The room-select scene built in code with every object its screen finds by name. Pages
	// are 640 wide; rooms 1-4 sit on page 1, 5-8 on page 2 and 9 on page 3, each room's
	// picture (200 x 300) wired to its handler and relaying drags to the strip.
	public static class Hub
	{
		public const float PageWidth = 640;
		public const float CrowdBarWidth = 60;
		public static InstantLevels Levels;
		public static RoomSelectScreen Screen;
		static readonly List<GameObject> built = new List<GameObject>();
		static UISpriteAtlas atlas;

		public static readonly Vector3[] ButtonPlaces = {
			Vector3.zero,
			new Vector3(-150, 200, 0), new Vector3(150, 200, 0), new Vector3(-150, -200, 0), new Vector3(150, -200, 0),
			new Vector3(-150, 200, 0), new Vector3(150, 200, 0), new Vector3(-150, -200, 0), new Vector3(150, -200, 0),
			new Vector3(0, 0, 0),
		};

		public static int PageOf(int room) { return room <= 4 ? 1 : room <= 8 ? 2 : 3; }

		static GameObject Node(string name, Transform parent)
		{
			GameObject go = new GameObject(name);
			if (parent != null)
				go.transform.parent = parent;
			else
				built.Add(go);
			return go;
		}

		static GameObject At(string name, Transform parent, float x, float y, float z)
		{
			GameObject go = Node(name, parent);
			go.transform.localPosition = new Vector3(x, y, z);
			return go;
		}

		static void Box(GameObject go, float width, float height)
		{
			go.AddComponent<BoxCollider>().size = new Vector3(width, height, 1);
		}

		// A button that sends the handler to the screen when tapped.
		static GameObject Button(string name, Transform parent, float x, float y, float width, float height, GameObject screen, string handler)
		{
			GameObject go = At(name, parent, x, y, -1);
			Box(go, width, height);
			UIMessageTrigger trigger = go.AddComponent<UIMessageTrigger>();
			trigger.target = screen;
			trigger.messageName = handler;
			return go;
		}

		static UISpriteAtlas Atlas()
		{
			if (atlas != null)
				return atlas;
			GameObject go = new GameObject("hub atlas");
			Object.DontDestroyOnLoad(go);
			atlas = go.AddComponent<UISpriteAtlas>();
			List<UIAtlasSprite> sprites = new List<UIAtlasSprite>();
			foreach (string name in new string[] { "crowd_bar", GameNames.CrowdSprites[0], GameNames.CrowdSprites[1], GameNames.CrowdSprites[2], "mark" })
			{
				UIAtlasSprite s = new UIAtlasSprite();
				s.name = name;
				s.outer = new Rect(0, 0, name == "crowd_bar" ? CrowdBarWidth : 20, 20);
				s.inner = s.outer;
				sprites.Add(s);
			}
			atlas.SetSprites(sprites);
			// A sprite finds its record only in an atlas with a material.
			Material material = new Material(Shader.Find("UIKit/Transparent Colored"));
			material.mainTexture = Resources.Load("uikit/atlas", typeof(Texture2D)) as Texture;
			atlas.SetAtlasMaterial(material);
			return atlas;
		}

		static T Sprite<T>(string name, Transform parent, string sprite) where T : UISprite
		{
			T widget = Node(name, parent).AddComponent<T>();
			widget.SetAtlas(Atlas());
			widget.SetSpriteName(sprite);
			return widget;
		}

		// The start-up object and the fader every scene change goes through, once per process.
		static void EnsureStartup()
		{
			if (GameBootstrap.Instance != null)
				return;
			StartUpObjects.NewFader("fader");
			new GameObject("start-up").AddComponent<GameBootstrap>();
		}

		// A fresh state in memory: the tutorial done, the rooms of `unlocked` open, the money,
		// the score and the saved page.
		public static MemoryStore FreshState(int[] unlocked, int money, int score, int page)
		{
			MemoryStore store = new MemoryStore();
			PrefsStore.Backend = store;
			SetState(unlocked, money, score, page);
			return store;
		}

		public static void SetState(int[] unlocked, int money, int score, int page)
		{
			GameDataManager.Unload();
			GameDataManager.SetProgressComplete(true);
			for (int room = 1; room <= 9; ++room)
				GameDataManager.SetRoomUnlocked((RoomData.RoomID)room, System.Array.IndexOf(unlocked, room) >= 0);
			GameDataManager.AddMoney(money, false);
			GameDataManager.AddScore(score, false);
			GameDataManager.SetRoomSelectIndex(page);
			GameDataManager.SetDailyScreenDate(TimeUtil.DayKey());
		}

		public static int[] Rooms(int from, int to)
		{
			List<int> rooms = new List<int>();
			for (int r = from; r <= to; ++r)
				rooms.Add(r);
			return rooms.ToArray();
		}

		// Builds the scene (after the previous scene change is over); Start has run, the dialog
		// has closed and the strip has reached the saved page when this returns.
		public static RoomSelectScreen Build()
		{
			TearDown();
			Sounds.Ensure();
			EnsureStartup();
			for (int i = 0; i < 90 && !GameBootstrap.IsLoadDone(); ++i)
				Host.RunFrame(RoomScene.FrameTime);
			Levels = new InstantLevels(GameNames.RoomSelectScene);
			GameBootstrap.Levels = Levels;
			Finger.Dispatcher();

			GameObject screen = Node(GameNames.RoomSelectObject, null);
			GameObject scroll = Node(GameNames.ScrollRoot, null);
			GameObject strip = Node(GameNames.PageStrip, scroll.transform);
			UIRenderPanel panel = strip.AddComponent<UIRenderPanel>();
			panel.clipMode = (int)UIClipMode.ClipRect;
			panel.SetClipRange(new Vector4(0, 0, PageWidth, 960));
			strip.AddComponent<UIScrollPanel>().scale = new Vector3(1, 0, 0);
			GameObject pages = Node(GameNames.PageGrid, strip.transform);
			pages.AddComponent<UIGridLayout>().columnWidth = PageWidth;
			pages.AddComponent<UISnapToChild>();
			At(GameNames.PageHolder, strip.transform, 0, 2000, 0);

			for (int p = 1; p <= 3; ++p)
			{
				GameObject page = Node(GameNames.Pages[p - 1], pages.transform);
				Box(page, PageWidth, 960);
				page.AddComponent<UIScrollPanelRelay>();
				page.AddComponent<UIWidget>();
				page.AddComponent<UIColorFeedback>();
				Node("PageBack", page.transform).AddComponent<UIWidget>().transform.localScale = new Vector3(PageWidth, 960, 1);
			}
			for (int room = 1; room <= 9; ++room)
			{
				Transform page = pages.transform.Find(GameNames.Pages[PageOf(room) - 1]);
				GameObject button = Node(GameNames.RoomButtonPrefix + room, page);
				button.transform.localPosition = ButtonPlaces[room];
				GameObject picture = Button(GameNames.RoomPicture, button.transform, 0, 0, 200, 300, screen, GameNames.RoomButtonHandlers[room]);
				picture.AddComponent<UIScrollPanelRelay>();
				picture.AddComponent<UIWidget>();
				picture.AddComponent<UIColorFeedback>();
				Node(GameNames.RoomBackdrop, picture.transform).AddComponent<UIWidget>();
				Node("RoomFrame", picture.transform).AddComponent<UIWidget>();
			}

			GameObject status = Node(GameNames.StatusTemplate, strip.transform);
			GameObject bar = Node("GaugeBar", status.transform);
			bar.transform.localScale = new Vector3(100, 10, 1);
			status.AddComponent<UIValueSlider>().foreground = bar.transform;
			Sprite<UISprite>(GameNames.FoodEmptyMark, status.transform, "mark");
			UISprite icon = Sprite<UISprite>(GameNames.CrowdIcon, status.transform, GameNames.CrowdSprites[2]);
			icon.SetColor(new Color(1, 1, 1, 1));
			Sprite<UIFillSprite>(GameNames.CrowdBarLeft, status.transform, "crowd_bar").transform.localPosition = new Vector3(-7, 0, 0);
			Sprite<UIFillSprite>(GameNames.CrowdBarRight, status.transform, "crowd_bar").transform.localPosition = new Vector3(7, 0, 0);

			GameObject locked = Node(GameNames.LockedTemplate, strip.transform);
			locked.AddComponent<MeshFilter>();
			locked.AddComponent<MeshRenderer>();
			SwfMovieBehaviour movie = locked.AddComponent<SwfMovieBehaviour>();
			movie.movieName = "Hub";
			movie.symbolName = "room_lock";

			Button(GameNames.PrevArrow, scroll.transform, -290, 0, 60, 100, screen, GameNames.PrevHandler);
			Button(GameNames.NextArrow, scroll.transform, 290, 0, 60, 100, screen, GameNames.NextHandler);

			GameObject dialog = At(GameNames.UnlockDialog, null, 0, 0, -10);
			GameObject dialogPanel = Node(GameNames.UnlockPanel, dialog.transform);
			Button("ShortfallClose", Node(GameNames.ShortfallButtons, dialogPanel.transform).transform, 0, -150, 150, 80, screen, GameNames.DialogCancelAHandler);
			Button("UnlockOk", Node(GameNames.UnlockButtonsA, dialogPanel.transform).transform, -100, -150, 150, 80, screen, GameNames.DialogOkHandler);
			Button("UnlockCancel", Node(GameNames.UnlockButtonsB, dialogPanel.transform).transform, 100, -150, 150, 80, screen, GameNames.DialogCancelBHandler);
			GameObject labels = Node(GameNames.UnlockLabels, dialogPanel.transform);
			foreach (string name in new string[] { GameNames.UnlockTitle, GameNames.UnlockQuestion, GameNames.UnlockPrice, GameNames.UnlockScore })
				Node(name, labels.transform).AddComponent<UITextWidget>();

			Screen = screen.AddComponent<RoomSelectScreen>();
			// Past the dialog's shrink at start.
			RoomScene.Seconds(0.3f);
			Settle();
			Sounds.Take();
			PlaceholderCalls.Log.Clear();
			TutorialGuide.ActionReported = code => PlaceholderCalls.Record("TutorialGuide.OnAction " + code);
			return Screen;
		}

		public static void TearDown()
		{
			foreach (GameObject go in built)
			{
				if (go != null)
					Object.DestroyImmediate(go);
			}
			built.Clear();
			Screen = null;
		}

		public static Transform Strip() { return Screen.pageStrip; }

		public static float StripX() { return Screen.pageStrip.localPosition.x; }

		public static PanelSpring Spring() { return Screen.pageStrip.GetComponent<PanelSpring>(); }

		public static bool Springing() { return Spring() != null && Spring().enabled; }

		// Frames until the strip's spring has arrived (at most three seconds).
		public static void Settle()
		{
			for (int i = 0; i < 90 && Springing(); ++i)
				Host.RunFrame(RoomScene.FrameTime);
		}

		// Where a room's picture is on screen while its page is shown.
		public static Vector2 PictureOnScreen(int room)
		{
			Vector3 p = ButtonPlaces[room];
			return new Vector2(p.x, p.y);
		}

		public static void TapRoom(int room)
		{
			Vector2 at = PictureOnScreen(room);
			Finger.Tap(at.x, at.y);
		}

		public static void TapNext() { Finger.Tap(290, 0); }

		public static void TapPrev() { Finger.Tap(-290, 0); }

		public static void TapOk() { Finger.Tap(-100, -150); }

		public static void TapCancelB() { Finger.Tap(100, -150); }

		public static void TapCancelA() { Finger.Tap(0, -150); }

		// A drag on the empty top of the page, in steps of at most 40 pixels.
		public static void Drag(float dx, bool release)
		{
			float y = 430;
			Finger.Down(0, y);
			int steps = Mathf.CeilToInt(Mathf.Abs(dx) / 40);
			for (int i = 1; i <= steps; ++i)
				Finger.Move(dx * i / steps, y);
			if (release)
				Finger.Up(dx, y);
		}

		public static void Release(float dx) { Finger.Up(dx, 430); }

		public static Transform ButtonOf(int room) { return Screen.roomButtons[(RoomData.RoomID)room]; }

		public static Transform Overlay(int room, string prefix) { return ButtonOf(room).Find(prefix + room); }

		public static bool Tutorial(int action) { return PlaceholderCalls.Log.Contains("TutorialGuide.OnAction " + action); }
	}
}
