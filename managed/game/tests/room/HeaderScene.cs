using System.Collections.Generic;
using OrvexEngine;

namespace RoomFixtures
{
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
}
