using System.Collections.Generic;
using OrvexEngine;
using RoomFixtures;
using UiKitFixtures;

namespace ScreenFixtures
{
	// The header bar: tabs pressed with fingers, the display's refresh by scene, and the
	// anchor fix and screen scale by screen shape.
	public static class HeaderCases
	{
		// A fresh state with the tutorial done and today's once-a-day screen seen, the loaded
		// scene `scene`, and the header bar started.
		static void Ready(string scene)
		{
			RoomFixtures.Room.FreshState(1, true);
			GameDataManager.SetDailyScreenDate(TimeUtil.DayKey());
			Sounds.Ensure();
			Screens.Start(scene);
			Header.Ensure();
			HeaderBar.SetButtonsEnabled(true);
			HeaderBarDisplay.HighlightScene(scene);
			Screens.Frames(1);
			Sounds.Take();
			Screens.TutorialActions();
			// Saved and unmarked: the start-up's periodic save has nothing to write now, so
			// a marker comes only from the bar.
			GameDataManager.Save();
			RoomFixtures.Room.Store.Values.Remove(GameNames.KeySaveMarker);
		}

		static string Highlighted()
		{
			List<string> lit = new List<string>();
			for (int tab = 1; tab <= 3; ++tab)
			{
				UISprite sprite = Header.Tab(tab);
				if (sprite.GetSpriteName() == GameNames.HeaderTabOnSprites[tab - 1])
					lit.Add(tab.ToString());
			}
			return string.Join(",", lit.ToArray());
		}

		// Every tab shows its sprite for its state and its touch area has the sprite's size.
		static void CheckTabs(Failures f, string what)
		{
			for (int tab = 1; tab <= 3; ++tab)
			{
				UISprite sprite = Header.Tab(tab);
				Vector2 size = Header.SpriteSize(sprite.GetSpriteName());
				Vector3 box = HeaderBar.TabCollider(tab).GetComponent<BoxCollider>().size;
				f.Check(size.x > 0 && box.x == size.x && box.y == size.y && box.z == 1, what + ": tab " + tab + " collider " + box + " for " + sprite.GetSpriteName());
			}
		}

		static bool Saved() { return RoomFixtures.Room.Store.Values.ContainsKey(GameNames.KeySaveMarker); }

		public static string TabsByTouch()
		{
			Failures f = new Failures();
			object[][] rows = {
				// tab, loaded scene, tutorial actions, sound, saved at once, highlighted, scene changed to
				new object[] { 1, GameNames.RoomScene, "7", "[0]", true, "1", GameNames.RoomSelectScene },
				new object[] { 2, GameNames.RoomSelectScene, "8", "[0]", false, "2", GameNames.PictureBookScene },
				new object[] { 3, GameNames.PictureBookScene, "", "[0]", false, "3", GameNames.ThirdHeaderScene },
				new object[] { 1, GameNames.GuideScene, "", "[0]", false, "1", GameNames.RoomSelectScene },
				new object[] { 2, GameNames.PictureBookScene, "8", "[]", false, "2", "" },
				new object[] { 1, GameNames.RoomSelectScene, "7", "[]", false, "1", "" },
			};
			foreach (object[] row in rows)
			{
				int tab = (int)row[0];
				string scene = (string)row[1];
				string what = "tab " + tab + " in " + scene;
				Ready(scene);
				string before = GameBootstrap.TargetScene;
				Screens.Tap(new Vector2(Header.TabX(tab), Header.TabY));
				f.Equal((string)row[2], Screens.TutorialActionsText(), what + ": tutorial actions");
				f.Equal((string)row[3], Sounds.TakeText(), what + ": sound");
				f.Equal((bool)row[4], Saved(), what + ": saved before the change");
				f.Equal((string)row[5], Highlighted(), what + ": highlighted");
				CheckTabs(f, what);
				string target = (string)row[6];
				f.Equal(before, GameBootstrap.TargetScene, what + ": no change before the delay");
				Screens.Frames(1);
				f.Equal(target == "" ? before : target, GameBootstrap.TargetScene, what + ": scene change");
				if (target != "")
				{
					Screens.FinishSceneChange();
					f.Equal(target, Screens.Levels.Current, what + ": loaded");
				}
			}
			return f.ToString();
		}

		// Tabs disabled during the tutorial ignore presses completely, whether a finger or a
		// message reaches them.
		public static string DisabledTabsAreSilent()
		{
			Failures f = new Failures();
			Ready(GameNames.RoomScene);
			HeaderBar.SetButtonsEnabled(false);
			for (int tab = 1; tab <= 3; ++tab)
			{
				f.Check(!HeaderBar.TabCollider(tab).enabled && !HeaderBar.TabButton(tab).enabled, "tab " + tab + " disabled");
				Screens.Tap(new Vector2(Header.TabX(tab), Header.TabY));
				HeaderBar.Bar.gameObject.SendMessage(GameNames.HeaderTabMessages[tab - 1]);
				Screens.Frames(2);
			}
			f.Equal("", Screens.TutorialActionsText(), "no tutorial action");
			f.Equal("[]", Sounds.TakeText(), "no sound");
			f.Check(!Saved(), "nothing saved");
			f.Equal(GameNames.RoomScene, Screens.Levels.Current, "no scene change");
			f.Equal(0, Screens.Levels.Requested.Count, "no load");
			HeaderBar.SetButtonsEnabled(true);
			return f.ToString();
		}

		// The refresh at a scene's start: hidden in the quiet scenes, labels from the state,
		// pulses put back, the shown scene's tab lit, the badge by new characters.
		public static string RefreshByScene()
		{
			Failures f = new Failures();
			object[][] rows = {
				// scene shown, bar shown, highlighted tab, a new character
				new object[] { GameNames.RoomSelectScene, true, "1", false },
				new object[] { GameNames.PictureBookScene, true, "2", true },
				new object[] { GameNames.ThirdHeaderScene, true, "3", false },
				new object[] { GameNames.RoomScene, true, "", true },
				new object[] { GameNames.ExemptScene, false, "", false },
				new object[] { GameNames.DailyScene, false, "", false },
				new object[] { GameNames.NoticeScene, false, "", false },
				new object[] { GameNames.GuideScene, true, "", false },
			};
			foreach (object[] row in rows)
			{
				string scene = (string)row[0];
				Ready("Boot");
				GameBootstrap.LoadScene(scene);
				Screens.FinishSceneChange();
				f.Equal(scene, GameBootstrap.TargetScene, scene + ": shown");
				GameDataManager.State.Money = 1234;
				GameDataManager.State.Score = 56;
				if ((bool)row[3])
					GameDataManager.IncrementKelmarCount(7);
				HeaderBarDisplay display = HeaderBarDisplay.Instance;
				display.labelA.transform.localScale = new Vector3(1.3f, 1.3f, 1);
				display.spriteA.transform.localScale = new Vector3(0.5f, 2, 1);
				display.spriteB.SetAlpha(1);
				display.Refresh();
				f.Equal((bool)row[1], display.root.gameObject.active, scene + ": bar shown");
				f.Equal("1234 56", HeaderBar.MoneyLabel.GetText() + " " + HeaderBar.ScoreLabel.GetText(), scene + ": labels");
				f.Check(display.labelA.transform.localScale == display.labelAScale && display.spriteA.transform.localScale == display.spriteAScale, scene + ": pulses put back");
				f.Equal(0.0f, display.spriteB.GetAlpha(), scene + ": flash hidden");
				f.Equal((string)row[2], Highlighted(), scene + ": highlighted");
				f.Equal((bool)row[3], HeaderBarDisplay.Badge.enabled, scene + ": badge");
			}
			return f.ToString();
		}

		// Screen shapes: the fitter's aspect and scale as it measures the screen, then the
		// anchor offsets of both fixes and the bar's screen scale.
		public static string AnchorOffsetsAndScaleByScreenShape()
		{
			Failures f = new Failures();
			Ready(GameNames.RoomSelectScene);
			GameObject camera = RoomFixtures.Room.AddCamera();
			object[][] shapes = {
				// height, aspect below the tall design's, offset of the upward fix
				new object[] { 960, false, 0.0f },
				new object[] { 1136, false, 0.0f },
				new object[] { 1280, true, 0.0562500f },
				new object[] { 1386, true, 0.0901786f },
			};
			foreach (object[] shape in shapes)
			{
				int height = (int)shape[0];
				string what = "640 x " + height;
				Host.ScreenHeight(height);
				GameObject measure = new GameObject("fitter");
				ScreenFitter fitter = measure.AddComponent<ScreenFitter>();
				ScreenFitter.Instance.Aspect = fitter.Aspect;
				ScreenFitter.Instance.Scale = fitter.Scale;
				Host.ScreenHeight(960);
				f.Near(640.0f / height, ScreenFitter.Instance.Aspect, 1e-6f, what + ": aspect");

				GameObject fixedUp = new GameObject("anchored up");
				fixedUp.active = false;
				UIContainerAnchor up = fixedUp.AddComponent<UIContainerAnchor>();
				up.offsetFraction = new Vector2(0.25f, 0.1f);
				AnchorOffsetFix fix = fixedUp.AddComponent<AnchorOffsetFix>();
				fixedUp.active = true;
				UIContainerAnchor down = new GameObject("anchored down").AddComponent<UIContainerAnchor>();
				down.offsetFraction = new Vector2(0.25f, 0.1f);
				AnchorOffsetFix.FixDown(down);
				Screens.Frames(1);
				bool changes = (bool)shape[1];
				float offset = (float)shape[2];
				f.Near(changes ? offset : 0.1f, up.offsetFraction.y, 1e-5f, what + ": upward fix");
				f.Near(changes ? -offset : 0.1f, down.offsetFraction.y, 1e-5f, what + ": downward fix");
				f.Check(up.offsetFraction.x == 0.25f && down.offsetFraction.x == 0.25f, what + ": horizontal offset kept");
				f.Check(!fix.enabled, what + ": the fix disables itself");

				HeaderBar.Bar.position = new Vector3(0, 5.6f, 0);
				float expected = ScreenFitter.Instance.Scale == 1 ? 1 : 5.6f / 4.8f;
				f.Near(expected, HeaderBar.ScreenScale(), 1e-5f, what + ": screen scale");
				f.Check((height <= 960) == (HeaderBar.ScreenScale() == 1), what + ": scale 1 only on the design's shape");
				HeaderBar.Bar.position = Vector3.zero;
				Object.DestroyImmediate(measure);
				Object.DestroyImmediate(fixedUp);
				Object.DestroyImmediate(down.gameObject);
			}
			f.Near(0.0563f, AnchorOffsetFix.Offset(0.5f), 1e-4f, "aspect 0.5");
			Object.DestroyImmediate(camera);
			return f.ToString();
		}
	}
}
