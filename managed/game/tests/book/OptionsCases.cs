using System.Collections.Generic;
using OrvexEngine;
using RoomFixtures;
using UiKitFixtures;

namespace BookFixtures
{
	public static class OptionsCases
	{
		static UISpriteAtlas[] helpAtlases;

		// One atlas per help page, registered as that page's resource; made once.
		static void EnsureHelpAtlases()
		{
			if (helpAtlases != null)
				return;
			helpAtlases = new UISpriteAtlas[HelpScreen.PageCount + 1];
			for (int page = 1; page <= HelpScreen.PageCount; ++page)
			{
				UISpriteAtlas a = Screens.NewAtlas("help atlas " + page,
					new List<UIAtlasSprite>(new UIAtlasSprite[] { Screens.Record("help", 600, 800) }));
				a.gameObject.active = false;
				helpAtlases[page] = a;
				BookHost.AddResource(GameNames.HelpPageAtlasPrefix + page, a.gameObject);
			}
		}

		static HelpScreen BuildHelp()
		{
			Screens.TearDown();
			EnsureHelpAtlases();
			GameObject screen = Screens.Node("help screen", null);
			UISpriteAtlas shown = Screens.NewAtlas("help base atlas",
				new List<UIAtlasSprite>(new UIAtlasSprite[] { Screens.Record("help", 600, 800) }));
			shown.transform.parent = screen.transform;
			UISprite image = Screens.Node(GameNames.HelpPageImage, null).AddComponent<UISprite>();
			image.SetAtlas(shown);
			image.SetSpriteName("help");
			GameObject dots = Screens.Node(GameNames.HelpDotRoot, null, 0, -400);
			for (int page = 1; page <= HelpScreen.PageCount; ++page)
			{
				GameObject dot = Screens.Button(GameNames.HelpDotPrefix + page, dots.transform, -350 + 100 * page, 0, screen, "OnDot" + page);
				Screens.Sprite<UISprite>(dot, "");
			}
			Screens.Button("HelpNext", null, 250, -300, screen, "OnNextButton");
			Screens.Button("HelpClose", null, 250, 400, screen, "OnCloseButton");
			HelpScreen help = screen.AddComponent<HelpScreen>();
			Screens.Frames(1);
			return help;
		}

		static int ShownPage(HelpScreen help)
		{
			UISpriteAtlas replacement = help.pageImage.GetAtlas().GetReplacement();
			for (int page = 1; page <= HelpScreen.PageCount; ++page)
			{
				if (replacement == helpAtlases[page])
					return page;
			}
			return 0;
		}

		static string LitDots(HelpScreen help)
		{
			string text = "";
			for (int page = 1; page <= HelpScreen.PageCount; ++page)
			{
				string sprite = help.dots[page].GetSpriteName();
				if (sprite == string.Format(GameNames.HelpDotOnFormat, page))
					text += page;
				else if (sprite != string.Format(GameNames.HelpDotOffFormat, page))
					text += "?";
			}
			return text;
		}

		static float Alpha(HelpScreen help) { return help.pageImage.GetColor().a; }

		static void TapNamed(string name)
		{
			Vector3 p = GameObject.Find(name).transform.position;
			Finger.Tap(p.x, p.y);
		}

		static void TapDot(int page) { TapNamed(GameNames.HelpDotPrefix + page); }

		// Seconds of frames, each frame's shown page and alpha noted.
		static void Watch(HelpScreen help, float seconds, List<int> pages, List<float> alphas)
		{
			for (int i = 0; i < Mathf.CeilToInt(seconds / Screens.FrameTime); ++i)
			{
				Screens.Frames(1);
				pages.Add(ShownPage(help));
				alphas.Add(Alpha(help));
			}
		}

		public static string HelpPagesDotsAndTheCrossFade()
		{
			Failures f = new Failures();
			Screens.FreshState(true);
			Screens.InScene(GameNames.HelpScene);
			HelpScreen help = BuildHelp();
			f.Equal(1, help.currentPage, "the help opens on page 1");
			f.Equal("1", LitDots(help), "with its dot lit");
			f.Equal(1, ShownPage(help), "and its picture loaded at once");
			Sounds.Take();

			TapNamed("HelpNext");
			f.Equal("[15]", Sounds.TakeText(), "next sounds");
			f.Equal("2", LitDots(help), "the next dot is lit at once");
			List<int> pages = new List<int>();
			List<float> alphas = new List<float>();
			Watch(help, 0.9f, pages, alphas);
			int swap = pages.IndexOf(2);
			f.Check(swap > 0 && pages.LastIndexOf(1) == swap - 1, "page 2's picture replaces page 1's once: " + string.Join(",", Texts(pages)));
			f.Check(swap >= 0 && alphas[swap - 1] < 0.15f, "the old picture faded out before the swap: " + (swap > 0 ? alphas[swap - 1] : -1));
			f.Check(swap >= 0 && Mathf.Abs(swap * Screens.FrameTime - 0.4f) < 0.1f, "the swap after 0.4 s: " + swap);
			f.Check(Decreasing(alphas, 0, swap) && Increasing(alphas, swap, alphas.Count), "fading out, then in: " + string.Join(",", Texts(alphas)));
			f.Equal(1.0f, Alpha(help), "full alpha at the end");

			// A page change half way through a fade starts it again and brings the newest page.
			TapNamed("HelpNext");
			f.Equal("[15]", Sounds.TakeText(), "the next button sounds");
			Screens.Frames(6);
			float half = Alpha(help);
			TapDot(5);
			f.Equal("[15]", Sounds.TakeText(), "a dot of another page sounds");
			f.Check(Alpha(help) > half + 0.1f, "the fade starts again from full alpha: " + half + " then " + Alpha(help));
			pages.Clear();
			alphas.Clear();
			Watch(help, 0.9f, pages, alphas);
			f.Check(!pages.Contains(3), "page 3's picture is never shown: " + string.Join(",", Texts(pages)));
			f.Equal(5, ShownPage(help), "page 5's picture comes in");
			f.Equal("5", LitDots(help), "page 5's dot lit");

			TapDot(5);
			f.Equal("[]", Sounds.TakeText(), "the dot of the page shown is silent");
			f.Equal(5, help.currentPage, "and changes nothing");

			TapDot(6);
			Screens.Frames(30);
			Sounds.Take();
			TapNamed("HelpNext");
			f.Equal("[15]", Sounds.TakeText(), "next on the last page sounds");
			f.Equal(6, help.currentPage, "and does not wrap");
			f.Equal(GameNames.ThirdHeaderScene, Screens.SceneRequested(), "but leaves for the options");
			TapNamed("HelpNext");
			TapNamed("HelpClose");
			f.Equal("[]", Sounds.TakeText(), "once leaving, next and close do nothing");
			f.Equal(GameNames.ThirdHeaderScene, Screens.SceneRequested(), "one scene change");

			Screens.InScene(GameNames.HelpScene);
			BuildHelp();
			Sounds.Take();
			TapNamed("HelpClose");
			TapNamed("HelpClose");
			f.Equal("[15]", Sounds.TakeText(), "close sounds once");
			f.Equal(GameNames.ThirdHeaderScene, Screens.SceneRequested(), "and leaves for the options");
			Screens.TearDown();
			return f.ToString();
		}

		static string[] Texts<T>(List<T> values)
		{
			string[] texts = new string[values.Count];
			for (int i = 0; i < values.Count; ++i)
				texts[i] = values[i].ToString();
			return texts;
		}

		static bool Decreasing(List<float> values, int from, int to)
		{
			for (int i = from + 1; i < to; ++i)
			{
				if (values[i] > values[i - 1])
					return false;
			}
			return true;
		}

		static bool Increasing(List<float> values, int from, int to)
		{
			for (int i = from + 1; i < to; ++i)
			{
				if (values[i] < values[i - 1])
					return false;
			}
			return true;
		}

		public static string OptionsMenuLeavesOnceAndOpensTheWebPage()
		{
			Failures f = new Failures();
			Screens.FreshState(true);
			// button, scene it leaves for
			string[][] rows = { new string[] { "SceneA", GameNames.HelpScene }, new string[] { "SceneB", GameNames.SettingsScene } };
			foreach (string[] row in rows)
			{
				Screens.InScene(GameNames.ThirdHeaderScene);
				BuildOptions();
				int urls = BookHost.OpenedUrlCount();
				TapNamed("Web");
				TapNamed("Web");
				f.Equal("[15]", Sounds.TakeText(), row[0] + ": the web button sounds");
				f.Equal(urls + 2, BookHost.OpenedUrlCount(), row[0] + ": the web page opens every time");
				f.Equal(ShareUrlHelper.GamePageURL, BookHost.OpenedUrl(BookHost.OpenedUrlCount() - 1), row[0] + ": the game's page");
				TapNamed(row[0]);
				f.Equal("[15]", Sounds.TakeText(), row[0] + ": sounds");
				TapNamed("SceneA");
				TapNamed("SceneB");
				TapNamed("Web");
				f.Equal("[]", Sounds.TakeText(), row[0] + ": once leaving, every button is silent");
				f.Equal(urls + 2, BookHost.OpenedUrlCount(), row[0] + ": and opens nothing");
				f.Equal(row[1], Screens.SceneRequested(), row[0] + ": one scene change");
			}
			Screens.TearDown();
			return f.ToString();
		}

		static void BuildOptions()
		{
			Screens.TearDown();
			GameObject screen = Screens.Node("options screen", null);
			screen.AddComponent<OptionsMenuScreen>();
			Screens.Button("SceneA", null, 0, 100, screen, "OnSceneButtonA");
			Screens.Button("SceneB", null, 0, 0, screen, "OnSceneButtonB");
			Screens.Button("Web", null, 0, -100, screen, "OnWebButton");
			Screens.Frames(1);
			Sounds.Take();
		}

		public static SettingsScreen BuildSettings()
		{
			Screens.TearDown();
			GameObject screen = Screens.Node("settings screen", null);
			GameObject root = Screens.Node(GameNames.SettingsRoot, null);
			Screens.Sprite<UISprite>(Screens.Button(GameNames.SettingsSoundSprite, root.transform, 0, 100, screen, "OnSoundButton"), "");
			Screens.Sprite<UISprite>(Screens.Button(GameNames.SettingsMusicSprite, root.transform, 0, 0, screen, "OnMusicButton"), "");
			Screens.Button("SettingsClose", null, 250, 400, screen, "OnCloseButton");
			SettingsScreen settings = screen.AddComponent<SettingsScreen>();
			Screens.Frames(1);
			Sounds.Take();
			return settings;
		}

		static string Switches(SettingsScreen settings)
		{
			return settings.soundSprite.GetSpriteName() + "," + settings.musicSprite.GetSpriteName();
		}

		// The switches as the store holds them, read again from it.
		static string Stored()
		{
			GameDataManager.Unload();
			return (GameDataManager.GetSoundOn() ? "sound" : "-") + "," + (GameDataManager.GetMusicOn() ? "music" : "-");
		}

		public static string SettingsSwitchAndSave()
		{
			Failures f = new Failures();
			Screens.FreshState(true);
			Screens.InScene(GameNames.SettingsScene);
			SettingsScreen settings = BuildSettings();
			f.Equal(GameNames.SoundOnSprite + "," + GameNames.MusicOnSprite, Switches(settings), "both switches on");

			// button, sound heard, switches shown, stored, music volume
			object[][] presses = {
				new object[] { GameNames.SettingsSoundSprite, "[]", GameNames.SoundOffSprite + "," + GameNames.MusicOnSprite, "-,music", 1.0f },
				new object[] { GameNames.SettingsMusicSprite, "[]", GameNames.SoundOffSprite + "," + GameNames.MusicOffSprite, "-,-", 0.0f },
				new object[] { GameNames.SettingsSoundSprite, "[15]", GameNames.SoundOnSprite + "," + GameNames.MusicOffSprite, "sound,-", 0.0f },
				new object[] { GameNames.SettingsMusicSprite, "[15]", GameNames.SoundOnSprite + "," + GameNames.MusicOnSprite, "sound,music", 1.0f },
			};
			foreach (object[] row in presses)
			{
				string what = "after " + row[3];
				TapNamed((string)row[0]);
				f.Equal((string)row[1], Sounds.TakeText(), what + ": click");
				f.Equal((string)row[2], Switches(settings), what + ": switches shown");
				f.Equal((string)row[3], Stored(), what + ": saved");
				f.Equal((float)row[4], SoundPlayer.MusicSource.volume, what + ": music volume");
			}
			TapNamed("SettingsClose");
			TapNamed("SettingsClose");
			f.Equal("[15]", Sounds.TakeText(), "close sounds once");
			f.Equal(GameNames.ThirdHeaderScene, Screens.SceneRequested(), "and leaves for the options");
			Screens.TearDown();
			return f.ToString();
		}

		// The settings screen over the platform's own store.
		static SettingsScreen SettingsOnTheDeviceStore()
		{
			Screens.FreshState(true);
			PrefsStore.Backend = null;
			GameDataManager.Unload();
			Screens.InScene(GameNames.SettingsScene);
			return BuildSettings();
		}

		static void BackToTheMemoryStore()
		{
			Screens.TearDown();
			Screens.FreshState(true);
		}

		// The first process switches both off.
		public static string SwitchOffOnTheDeviceStore()
		{
			Failures f = new Failures();
			SettingsScreen settings = SettingsOnTheDeviceStore();
			TapNamed(GameNames.SettingsSoundSprite);
			TapNamed(GameNames.SettingsMusicSprite);
			f.Equal(GameNames.SoundOffSprite + "," + GameNames.MusicOffSprite, Switches(settings), "both switched off");
			BackToTheMemoryStore();
			return f.ToString();
		}

		// The second process finds them off.
		public static string SwitchesReadBack()
		{
			Failures f = new Failures();
			SettingsScreen settings = SettingsOnTheDeviceStore();
			f.Equal(GameNames.SoundOffSprite + "," + GameNames.MusicOffSprite, Switches(settings), "both shown off");
			f.Equal("-,-", Stored(), "both read off");
			BackToTheMemoryStore();
			return f.ToString();
		}
	}
}
