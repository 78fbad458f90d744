using System.Collections.Generic;
using System.Runtime.CompilerServices;
using OrvexEngine;
using GamePlaceholders;
using RoomFixtures;
using UiKitFixtures;
using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

namespace NoticeFixtures
{
	public static class NoticeHost
	{
		[MethodImpl(MethodImplOptions.InternalCall)] public static extern void AddResource(string path, Object asset);
		[MethodImpl(MethodImplOptions.InternalCall)] public static extern void RemoveResource(string path);
		// Bit 0: playing; bit 1: emitting.
		[MethodImpl(MethodImplOptions.InternalCall)] public static extern int ParticleState(ParticleSystem system);
	}

	// The process-wide start-up objects every scene change needs, made once: the start-up
	// object with its fader, and the sound player. Each case starts from a settled fader.
	public static class Shared
	{
		public static InstantLevels Levels;
		static GameObject bootstrap;

		public static void Ensure()
		{
			Sounds.Ensure();
			if (bootstrap != null)
				return;
			Levels = new InstantLevels(GameNames.NoticeScene);
			GameBootstrap.Levels = Levels;
			StartUpObjects.NewFader("fader");
			bootstrap = new GameObject("start-up");
			bootstrap.AddComponent<GameBootstrap>();
		}

		// Frames until every fade and scene change of the previous case is over.
		public static void Settle()
		{
			for (int i = 0; i < 120 && !(ScreenFader.IsIdle() && GameBootstrap.IsLoadDone()); ++i)
				Host.RunFrame(RoomFixtures.Room.FrameTime);
			Notice.Seconds(0.5f);
			Levels.Requested.Clear();
			Levels.Current = GameNames.NoticeScene;
		}

		// A fresh saved state in memory: tutorial done, the room current.
		public static MemoryStore FreshState(int room)
		{
			MemoryStore store = new MemoryStore();
			PrefsStore.Backend = store;
			GameDataManager.Unload();
			GameDataManager.SetProgressComplete(true);
			GameDataManager.SetCurrentRoom((RoomData.RoomID)room);
			MasterData.ResetTables();
			return store;
		}

		// The rooms' visited marks; with all nine the whole set is marked visited too.
		public static void VisitRooms(params int[] rooms)
		{
			foreach (int room in rooms)
				GameDataManager.SetRoomVisited((RoomData.RoomID)room, true);
			if (rooms.Length == 9)
				GameDataManager.SetAllRoomsVisited(true);
		}
	}

	// Every character's portrait, each of its own size: width 20 + 4 (id mod 7), height
	// 30 + 2 (id mod 5), so a wrong id or a wrong scale shows.
	public static class Portraits
	{
		static UISpriteAtlas atlas;

		public static float Width(int id) { return 20 + 4 * (id % 7); }

		// The character of a portrait's sprite name; 0 for none.
		public static int IdOf(string spriteName)
		{
			for (int id = 1; id <= 54; ++id)
			{
				if (GridListScreen.PortraitSprite(id) == spriteName)
					return id;
			}
			return 0;
		}
		public static float Height(int id) { return 30 + 2 * (id % 5); }

		public static UISpriteAtlas Atlas()
		{
			if (atlas != null)
				return atlas;
			List<UIAtlasSprite> records = new List<UIAtlasSprite>();
			for (int id = 1; id <= 54; ++id)
			{
				UIAtlasSprite s = new UIAtlasSprite();
				s.name = GridListScreen.PortraitSprite(id);
				s.outer = new Rect(0, 0, Width(id), Height(id));
				s.inner = s.outer;
				records.Add(s);
			}
			atlas = NewAtlas("portraits", records);
			return atlas;
		}

		public static UISpriteAtlas NewAtlas(string name, List<UIAtlasSprite> records)
		{
			GameObject go = new GameObject(name);
			UISpriteAtlas a = go.AddComponent<UISpriteAtlas>();
			// A sprite of an atlas without a material keeps no record.
			Material material = new Material(Shader.Find("UIKit/Transparent Colored"));
			material.mainTexture = Resources.Load("uikit/white", typeof(Texture2D)) as Texture;
			a.SetAtlasMaterial(material);
			a.SetSprites(records);
			return a;
		}
	}

	// The notice scene built in code with every object its scripts find by name, wired as
	// the scene is: the begin area's tap registers the dialog and begins, the card's tap goes
	// on, the parade's tap area finishes. Kit units: the parade root sits at the origin.
	public static class Notice
	{
		public static NoticeScreen Screen;
		public static NoticeController Controller;
		public static GameObject BeginArea;
		public static UISpriteAtlas SceneAtlas;
		static readonly List<GameObject> built = new List<GameObject>();

		static GameObject Node(string name, Transform parent)
		{
			GameObject go = new GameObject(name);
			if (parent != null)
			{
				go.transform.parent = parent;
				go.transform.localPosition = Vector3.zero;
				go.transform.localScale = Vector3.one;
			}
			else
				built.Add(go);
			return go;
		}

		static UISprite Sprite(string name, Transform parent)
		{
			UISprite sprite = Node(name, parent).AddComponent<UISprite>();
			sprite.SetAtlas(Portraits.Atlas());
			sprite.SetSpriteName(GridListScreen.PortraitSprite(1));
			return sprite;
		}

		static void Trigger(GameObject on, GameObject target, string message)
		{
			UIMessageTrigger trigger = on.AddComponent<UIMessageTrigger>();
			trigger.target = target;
			trigger.messageName = message;
		}

		static GameObject TapArea(string name, Transform parent, Vector3 size)
		{
			GameObject go = Node(name, parent);
			go.AddComponent<BoxCollider>().size = size;
			return go;
		}

		// Builds the scene; the scripts start on the next frame.
		public static void Build()
		{
			GetNotice.TearDown();
			TearDown();
			Shared.Ensure();
			Dialog.Build();
			PlaceholderCalls.Log.Clear();
			GameObject ui = Node("NoticeUI", null);
			ui.AddComponent<UIRenderPanel>();
			SceneAtlas = Portraits.NewAtlas("scene atlas", new List<UIAtlasSprite>());
			Node(GameNames.NoticeAtlasSprite, ui.transform).AddComponent<UISprite>().SetAtlas(SceneAtlas);

			GameObject row = Node(GameNames.NoticeRow, ui.transform);
			for (int k = 0; k < NoticeScreen.RowLength; ++k)
				Sprite(GameNames.NoticeRowIconPrefix + k, row.transform);

			GameObject cardRoot = Node(GameNames.NoticeCardRoot, ui.transform);
			GameObject card = TapArea(GameNames.NoticeCard, cardRoot.transform, new Vector3(10, 10, 1));
			card.transform.localPosition = new Vector3(0, 0, -1);
			Sprite(GameNames.NoticeCardImage, card.transform);
			Sprite(GameNames.NoticeCardTapMark, card.transform);
			Sprite(GameNames.NoticeCardExtra, cardRoot.transform);

			GameObject parade = Node(GameNames.NoticeParadeRoot, ui.transform);
			Sprite(GameNames.NoticeParadeTemplate, parade.transform).transform.localPosition = new Vector3(0, -300, 0);
			GameObject tapArea = TapArea(GameNames.NoticeParadeTapArea, parade.transform, new Vector3(640, 960, 1));
			Sprite(GameNames.NoticeParadeTapMark, tapArea.transform);
			GameObject movie = Node(GameNames.NoticeParadeMovie, parade.transform);
			movie.transform.localPosition = new Vector3(0, 120, 0);
			movie.AddComponent<MeshFilter>();
			movie.AddComponent<MeshRenderer>();
			SwfMovieBehaviour player = movie.AddComponent<SwfMovieBehaviour>();
			player.movieName = "Notice";
			player.symbolName = "finale";

			GameObject controller = Node(GameNames.NoticeControllerObject, null);
			Controller = controller.AddComponent<NoticeController>();
			GameObject screen = Node(GameNames.NoticeScreenObject, null);
			Screen = screen.AddComponent<NoticeScreen>();

			BeginArea = TapArea(GameNames.NoticeBeginArea, ui.transform, new Vector3(640, 960, 1));
			BeginArea.transform.localPosition = new Vector3(0, 0, 5);
			Trigger(BeginArea, controller, GameNames.NoticeRegisterMessage);
			Trigger(BeginArea, screen, GameNames.NoticeBeginMessage);
			Trigger(card, controller, GameNames.NoticeGoOnMessage);
			Trigger(tapArea, controller, GameNames.NoticeFinishMessage);
		}

		public static void TearDown()
		{
			foreach (GameObject go in built)
			{
				if (go != null)
					Object.DestroyImmediate(go);
			}
			built.Clear();
			if (SceneAtlas != null)
				Object.DestroyImmediate(SceneAtlas.gameObject);
		}

		public static void Frames(int count) { RoomFixtures.Room.Frames(count); }

		public static void Seconds(float seconds) { RoomFixtures.Room.Seconds(seconds); }

		// Frames until the game time reaches the moment.
		public static void Until(float time)
		{
			while (Time.time < time)
				RoomFixtures.Room.Frames(1);
		}

		// What the dialog box's buttons do: send a message name to the target.
		public static void PressDialog(string message)
		{
			DialogBox.Target.SendMessage(message, SendMessageOptions.DontRequireReceiver);
		}
	}
}
