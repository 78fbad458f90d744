using System.Collections.Generic;
using OrvexEngine;

namespace RoomFixtures
{
	// Scene changes that finish at once: the scene shown is the one a case names last (it starts
	// at the one given), and every scene asked for is kept in order.
	public class InstantLevels : ILevelLoader
	{
		sealed class Done : ILevelLoad
		{
			public bool IsDone { get { return true; } }
		}

		public string Current;
		public readonly List<string> Requested = new List<string>();

		public InstantLevels(string current) { Current = current; }

		public string LoadedLevelName() { return Current; }

		public ILevelLoad LoadAsync(string name)
		{
			Requested.Add(name);
			return new Done();
		}
	}

	// The shared object's header bar built in code, in kit space (a unit is a pixel, the
	// origin the screen's centre): the display on the shared object, the bar under it with
	// its labels, the room's pulses, the badge and three tabs that send their messages to
	// the bar when tapped, each with its picture on a child. Tab n is at (TabX(n), TabY); every tab sprite is a different size.
	public static class Header
	{
		public const float TabY = 420.0f;
		static UISpriteAtlas atlas;

		public static float TabX(int tab) { return -200.0f + 200.0f * (tab - 1); }

		// Off and on sprites of the three tabs: width, height.
		public static readonly int[,] TabSizes = { { 100, 60 }, { 120, 80 }, { 102, 62 }, { 122, 82 }, { 104, 64 }, { 124, 84 } };

		public static Vector2 SpriteSize(string name)
		{
			for (int i = 0; i < 3; ++i)
			{
				if (name == GameNames.HeaderTabOffSprites[i])
					return new Vector2(TabSizes[2 * i, 0], TabSizes[2 * i, 1]);
				if (name == GameNames.HeaderTabOnSprites[i])
					return new Vector2(TabSizes[2 * i + 1, 0], TabSizes[2 * i + 1, 1]);
			}
			return Vector2.zero;
		}

		public static UISpriteAtlas Atlas()
		{
			if (atlas != null)
				return atlas;
			atlas = NewAtlas("header atlas");
			List<UIAtlasSprite> sprites = new List<UIAtlasSprite>();
			for (int i = 0; i < 3; ++i)
			{
				sprites.Add(Record(GameNames.HeaderTabOffSprites[i]));
				sprites.Add(Record(GameNames.HeaderTabOnSprites[i]));
			}
			atlas.SetSprites(sprites);
			return atlas;
		}

		// A sprite answers for its record only while its atlas draws with a texture.
		public static UISpriteAtlas NewAtlas(string name)
		{
			UISpriteAtlas a = new GameObject(name).AddComponent<UISpriteAtlas>();
			Material m = new Material(Shader.Find("UIKit/Transparent Colored"));
			m.mainTexture = Resources.Load("uikit/atlas", typeof(Texture2D)) as Texture;
			a.SetAtlasMaterial(m);
			return a;
		}

		public static UIAtlasSprite Record(string name)
		{
			UIAtlasSprite record = new UIAtlasSprite();
			record.name = name;
			Vector2 size = SpriteSize(name);
			record.outer = new Rect(0, 0, size.x, size.y);
			record.inner = record.outer;
			return record;
		}

		static GameObject Node(string name, Transform parent)
		{
			GameObject go = new GameObject(name);
			go.transform.parent = parent;
			return go;
		}

		static GameObject shared;

		// The one header of the run, kept across cases as the game keeps it across scenes.
		public static GameObject Ensure()
		{
			if (shared == null)
				shared = Build();
			return shared;
		}

		// The shared object with the display; its Start runs on the next frame.
		public static GameObject Build()
		{
			GameObject shared = new GameObject(GameNames.SharedObjectName);
			GameObject bar = Node(GameNames.HeaderRoot, shared.transform);
			Node(GameNames.HeaderMoneyLabel, bar.transform).AddComponent<UITextWidget>();
			Node(GameNames.HeaderScoreLabel, bar.transform).AddComponent<UITextWidget>();
			Node(GameNames.HeaderScoreIcon, bar.transform).AddComponent<UISprite>();
			Node(GameNames.HeaderScoreFlash, bar.transform).AddComponent<UISprite>();
			Node(GameNames.HeaderBadge, bar.transform).AddComponent<UISprite>();
			for (int i = 0; i < 3; ++i)
			{
				GameObject tab = Node(GameNames.HeaderTabs[i], bar.transform);
				tab.transform.localPosition = new Vector3(TabX(i + 1), TabY, 0);
				UISprite sprite = Node("TabSprite", tab.transform).AddComponent<UISprite>();
				sprite.SetAtlas(Atlas());
				tab.AddComponent<BoxCollider>().size = new Vector3(90, 50, 1);
				UISpriteSwapFeedback button = tab.AddComponent<UISpriteSwapFeedback>();
				button.target = sprite;
				UIMessageTrigger trigger = tab.AddComponent<UIMessageTrigger>();
				trigger.target = bar;
				trigger.messageName = GameNames.HeaderTabMessages[i];
			}
			bar.AddComponent<HeaderBar>();
			shared.AddComponent<HeaderBarDisplay>();
			return shared;
		}

		public static UISprite Tab(int tab) { return HeaderBar.TabButton(tab).target; }
	}

	// The one dialog box of the run, kept across cases as the game keeps it across scenes: its
	// buttons (centres in kit space) send their handlers' names to it when tapped.
	public static class Dialog
	{
		public static readonly Vector2 OneButton = new Vector2(0, -100);
		public static readonly Vector2 ButtonA = new Vector2(-120, -100);
		public static readonly Vector2 ButtonB = new Vector2(120, -100);
		static GameObject dialog;
		static UISpriteAtlas atlas;

		static GameObject Node(string name, Transform parent)
		{
			GameObject go = new GameObject(name);
			go.transform.parent = parent;
			return go;
		}

		public static UISpriteAtlas Atlas()
		{
			if (atlas != null)
				return atlas;
			atlas = Header.NewAtlas("dialog atlas");
			List<UIAtlasSprite> sprites = new List<UIAtlasSprite>();
			string[] names = { GameNames.FoodImageName, GameNames.SpecialFoodImageName };
			for (int i = 0; i < names.Length; ++i)
			{
				UIAtlasSprite record = new UIAtlasSprite();
				record.name = names[i];
				record.outer = new Rect(0, 0, 90 + 10 * i, 70 + 10 * i);
				record.inner = record.outer;
				sprites.Add(record);
			}
			atlas.SetSprites(sprites);
			return atlas;
		}

		public static GameObject Build()
		{
			if (dialog != null)
				return dialog;
			dialog = new GameObject(GameNames.DialogObject);
			dialog.active = false;
			Transform panel = Node(GameNames.DialogPanel, dialog.transform).transform;
			Transform frame = Node(GameNames.DialogFrame, panel).transform;
			Transform message = Node(GameNames.DialogMessageArea, frame).transform;
			Node(GameNames.DialogMessageLabel, message).AddComponent<UITextWidget>();
			TapButton.Add(Node(GameNames.DialogOneButtonGroup, frame).transform, "Button", OneButton, dialog, GameNames.DialogButtonClose);
			TapButton.Add(Node(GameNames.DialogTwoButtonGroupA, frame).transform, "Button", ButtonA, dialog, GameNames.DialogButtonA);
			TapButton.Add(Node(GameNames.DialogTwoButtonGroupB, frame).transform, "Button", ButtonB, dialog, GameNames.DialogButtonB);
			Transform info = Node(GameNames.DialogInfoArea, frame).transform;
			foreach (string label in new string[] { GameNames.DialogInfoName, GameNames.DialogInfoDuration, GameNames.DialogInfoPrice })
				Node(label, info).AddComponent<UITextWidget>();
			foreach (string sprite in new string[] { GameNames.DialogSpecialIcon, GameNames.DialogPriceIcon })
				Node(sprite, info).AddComponent<UISprite>();
			Node(GameNames.DialogImage, info).AddComponent<UISprite>().SetAtlas(Atlas());
			dialog.AddComponent<DialogBox>();
			dialog.active = true;
			return dialog;
		}
	}

	// A 100 x 60 button in kit space that sends a message to a target when tapped, as a scene
	// wires the game's handlers.
	public static class TapButton
	{
		public static GameObject Add(Transform parent, string name, Vector2 at, GameObject target, string message)
		{
			GameObject button = new GameObject(name);
			button.transform.parent = parent;
			button.transform.localPosition = new Vector3(at.x, at.y, 0);
			button.AddComponent<BoxCollider>().size = new Vector3(100, 60, 1);
			UIMessageTrigger trigger = button.AddComponent<UIMessageTrigger>();
			trigger.target = target;
			trigger.messageName = message;
			return button;
		}
	}

	// The room's food menu under the room's root: the panel with its content (price and
	// duration labels, the atlas sprite, the four food buttons and the close button), the door
	// button beside the panel and the busy overlay. Button centres are in kit space.
	public static class Menu
	{
		public static readonly Vector2 CloseButton = new Vector2(250, 300);
		public static readonly Vector2 DoorButton = new Vector2(250, -400);

		public static Vector2 FoodButton(int food) { return new Vector2(-225 + 150 * (food - 1), 150); }

		static GameObject Node(string name, Transform parent)
		{
			GameObject go = new GameObject(name);
			go.transform.parent = parent;
			return go;
		}

		public static MenuScreen Build(Transform roomRoot)
		{
			GameObject menu = Node(GameNames.RoomMenu, roomRoot);
			Transform panel = Node(GameNames.MenuPanel, menu.transform).transform;
			// Hidden from the start: arrivals wait while the panel is shown.
			panel.gameObject.active = false;
			Transform content = Node(GameNames.MenuContent, panel).transform;
			for (int f = 1; f <= 4; ++f)
			{
				Node(GameNames.MenuPriceLabels[f], content).AddComponent<UITextWidget>();
				Node(GameNames.MenuDurationLabels[f], content).AddComponent<UITextWidget>();
				TapButton.Add(content, "Food" + f, FoodButton(f), menu, "OnFoodButton" + f);
			}
			Node(GameNames.MenuSprite, content).AddComponent<UISprite>().SetAtlas(Header.Atlas());
			TapButton.Add(content, "Close", CloseButton, menu, "OnCloseButton");
			TapButton.Add(menu.transform, "DoorButton", DoorButton, menu, "OnDoorButton");
			Node(GameNames.MenuBusyOverlay, roomRoot);
			return menu.AddComponent<MenuScreen>();
		}
	}
}
