using System.Collections.Generic;
using OrvexEngine;
using GamePlaceholders;
using RoomFixtures;

namespace TutorialFixtures
{
	using Room = RoomFixtures.Room;

	public static class StepCases
	{
		// Phase, its first step and its scene for every step.
		public static string PhasesAndScenes()
		{
			Tutorial.Build(1, GameNames.RoomSelectScene);
			Failures f = new Failures();
			string[] sceneOfPhase = { "", GameNames.RoomSelectScene, GameNames.RoomScene, GameNames.PictureBookScene,
				GameNames.RoomSelectScene, GameNames.RoomScene };
			int[] firstOfPhase = { 0, 1, 5, 17, 20, 21 };
			for (int step = 0; step <= 27; ++step)
			{
				int phase = step < 5 ? 1 : step < 17 ? 2 : step < 20 ? 3 : step == 20 ? 4 : 5;
				GameDataManager.SetProgressStep(step);
				string at = "step " + step + " ";
				f.Equal(phase, TutorialGuide.PhaseOfStep(step), at + "phase");
				f.Equal(firstOfPhase[phase], TutorialGuide.FirstStepOfPhase(TutorialGuide.PhaseOfStep(step)), at + "first step");
				f.Equal(sceneOfPhase[phase], TutorialGuide.SceneOfPhase(), at + "scene");
			}
			return f.ToString();
		}

		// Where the tutorial is here: the guide alive, and the guide scene, or the phase's scene
		// while the tutorial runs.
		public static string WhereTheTutorialIsHere()
		{
			Failures f = new Failures();
			object[][] rows = {
				// scene, step, complete, here
				new object[] { GameNames.RoomSelectScene, 4, false, true },
				new object[] { GameNames.RoomSelectScene, 5, false, false },
				new object[] { GameNames.RoomScene, 5, false, true },
				new object[] { GameNames.RoomScene, 5, true, false },
				new object[] { GameNames.PictureBookScene, 18, false, true },
				new object[] { GameNames.RoomSelectScene, 20, false, true },
				new object[] { GameNames.GuideScene, 9, false, true },
				new object[] { GameNames.GuideScene, 27, true, true },
				new object[] { GameNames.NoticeScene, 21, false, false },
			};
			Tutorial.Build(1, GameNames.RoomSelectScene);
			foreach (object[] row in rows)
			{
				Tutorial.Levels.Current = (string)row[0];
				GameDataManager.SetProgressStep((int)row[1]);
				GameDataManager.SetProgressComplete((bool)row[2]);
				f.Equal((bool)row[3], TutorialGuide.IsTutorialHere(), row[0] + " at step " + row[1] + (((bool)row[2]) ? " done" : ""));
			}
			Object.DestroyImmediate(TutorialGuide.Instance.gameObject);
			Tutorial.Levels.Current = GameNames.GuideScene;
			f.Check(!TutorialGuide.IsTutorialHere(), "without the guide nowhere, not even in the guide scene");
			return f.ToString();
		}

		// The steps that each action code moves on, and whether the new step is shown at once
		// (its text appears) or only on the next scene.
		public static string ActionsAcceptedByStep()
		{
			int[] onlyAdvance = { 4, 16, 19, 20 };
			int[] advanceAndShow = { 5, 6, 9, 10, 11, 13, 17, 21, 23, 24 };
			int[][] accepting = {
				new int[0], new int[] { 17 }, new int[] { 4, 20 }, new int[] { 13, 23 }, new int[] { 6, 24 },
				new int[] { 9 }, new int[] { 10 }, new int[] { 19 }, new int[] { 16 }, new int[] { 5, 11, 21 },
			};
			TutorialGuide guide = Tutorial.Build(1, GameNames.RoomSelectScene);
			Failures f = new Failures();
			for (int code = 0; code <= 11; ++code)
			{
				for (int step = 0; step <= 27; ++step)
				{
					GameDataManager.SetProgressStep(step);
					Tutorial.Levels.Current = TutorialGuide.SceneOfPhase();
					guide.messageLabel.SetText("before");
					TutorialGuide.OnAction(code);
					bool accepted = code >= 10 || System.Array.IndexOf(accepting[code], step) >= 0;
					bool shows = System.Array.IndexOf(advanceAndShow, step) >= 0;
					bool moves = accepted && (shows || System.Array.IndexOf(onlyAdvance, step) >= 0);
					string at = "code " + code + " at step " + step + " ";
					f.Equal(moves ? step + 1 : step, Tutorial.Step(), at + "step");
					string text = accepted && shows && step + 1 != 11 ? TutorialGuide.StepText(step + 1) : "before";
					f.Equal(text, guide.messageLabel.GetText(), at + "message");
				}
			}
			return f.ToString();
		}

		// Actions count only where the tutorial is here, and not at all once it is complete.
		public static string ActionsIgnoredElsewhere()
		{
			Tutorial.Build(4, GameNames.RoomScene);
			Failures f = new Failures();
			TutorialGuide.OnAction(2);
			f.Equal(4, Tutorial.Step(), "room button action reported in the room");
			Tutorial.Levels.Current = GameNames.RoomSelectScene;
			GameDataManager.SetProgressComplete(true);
			TutorialGuide.OnAction(2);
			TutorialGuide.OnAction(10);
			f.Equal(4, Tutorial.Step(), "after completion");
			GameDataManager.SetProgressComplete(false);
			TutorialGuide.OnAction(2);
			f.Equal(5, Tutorial.Step(), "in the hub during the tutorial");
			return f.ToString();
		}

		// A new run shows the first step of the phase it was in.
		public static string InterruptedPhaseStartsAgain()
		{
			int[][] rows = {
				// saved, shown
				new int[] { 0, 1 }, new int[] { 3, 1 }, new int[] { 4, 1 }, new int[] { 5, 5 }, new int[] { 12, 5 },
				new int[] { 16, 5 }, new int[] { 17, 17 }, new int[] { 19, 17 }, new int[] { 20, 20 }, new int[] { 21, 21 },
				new int[] { 23, 21 }, new int[] { 27, 21 },
			};
			Tutorial.Build(1, GameNames.RoomSelectScene);
			Failures f = new Failures();
			foreach (int[] row in rows)
			{
				GameDataManager.SetProgressStep(row[0]);
				TutorialGuide guide = GuideOverlay.Build();
				f.Equal(row[1], Tutorial.Step(), "saved " + row[0]);
				Tutorial.Levels.Current = TutorialGuide.SceneOfPhase();
				TutorialGuide.RefreshForScene();
				f.Equal(TutorialGuide.StepText(row[1]), guide.messageLabel.GetText(), "message after saved " + row[0]);
			}
			return f.ToString();
		}

		// The overlay's tap moves the step on only while the step waits for it; step 0 goes to
		// 2; the last tap completes the tutorial and leaves for the hub, where the once-a-day
		// screen comes first.
		public static string TapsAtTheFirstAndLastSteps()
		{
			Failures f = new Failures();
			int[][] rows = { new int[] { 0, 2 }, new int[] { 1, 2 }, new int[] { 3, 4 }, new int[] { 4, 4 }, new int[] { 26, 27 } };
			TutorialGuide guide = Tutorial.Build(1, GameNames.RoomSelectScene);
			foreach (int[] row in rows)
			{
				GameDataManager.SetProgressStep(row[0]);
				Tutorial.Levels.Current = TutorialGuide.SceneOfPhase();
				TutorialGuide.RefreshForScene();
				guide.OnOverlayTapped();
				f.Equal(row[1], Tutorial.Step(), "tap at step " + row[0]);
			}

			guide = Tutorial.Build(27, GameNames.RoomScene);
			TutorialGuide.RefreshForScene();
			Room.Frames(1);
			GameDataManager.SetDailyScreenDate(TimeUtil.DayKey());
			guide.OnOverlayTapped();
			f.Check(GameDataManager.GetProgressComplete(), "complete");
			f.Equal(27, Tutorial.Step(), "step kept");
			f.Check(!Tutorial.OverlayShown(), "overlay hidden");
			f.Check(Tutorial.HeaderTabsLive(), "header buttons enabled");
			f.Check(!Tutorial.Dialog.active, "dialog closed again");
			Tutorial.Dialog.SetActiveRecursively(true);
			f.Equal(Tutorial.Sorted("Button", "Button", GameNames.DialogFirstButton, "Tab1", "Tab2", "Tab3"), Tutorial.Touchable(), "dialog and header buttons enabled");
			Tutorial.Dialog.SetActiveRecursively(false);
			// The date was cleared: the hub gives way to the once-a-day screen, which notes the day.
			f.Equal(GameNames.DailyScene, GameBootstrap.TargetScene, "scene change");
			f.Equal(TimeUtil.DayKey(), GameDataManager.GetDailyScreenDate(), "daily screen date");
			Room.Seconds(1.5f);
			f.Check(Tutorial.Levels.Requested.Contains(GameNames.DailyScene), "once-a-day scene loaded");

			Tutorial.Levels.Current = GameNames.DailyScene;
			TutorialGuide.RefreshForScene();
			Room.Frames(1);
			f.Check(TutorialGuide.Instance == null, "guide destroyed by the next scene's refresh");
			Tutorial.Levels.Current = GameNames.RoomSelectScene;
			GameDataManager.SetProgressStep(4);
			TutorialGuide.OnAction(2);
			f.Equal(4, Tutorial.Step(), "actions ignored after completion");
			return f.ToString();
		}

		// The refresh of each scene: the overlay shown in the tutorial's scene and the guide
		// scene, hidden in the quiet scenes and in the other phases' scenes.
		public static string RefreshByScene()
		{
			Failures f = new Failures();
			object[][] rows = {
				new object[] { GameNames.RoomSelectScene, 1, true },
				new object[] { GameNames.RoomScene, 1, false },
				new object[] { GameNames.ExemptScene, 1, false },
				new object[] { GameNames.DailyScene, 1, false },
				new object[] { GameNames.NoticeScene, 21, false },
				new object[] { GameNames.GuideScene, 17, true },
				new object[] { GameNames.PictureBookScene, 17, true },
			};
			Tutorial.Build(1, GameNames.RoomSelectScene);
			foreach (object[] row in rows)
			{
				Tutorial.Levels.Current = (string)row[0];
				GameDataManager.SetProgressStep((int)row[1]);
				TutorialGuide.ShowOverlay(!(bool)row[2]);
				TutorialGuide.RefreshForScene();
				f.Equal((bool)row[2], Tutorial.OverlayShown(), "overlay in " + row[0]);
			}
			return f.ToString();
		}

		// During the tutorial every scene change goes to the scene of its phase.
		public static string SceneChangesRedirected()
		{
			Failures f = new Failures();
			object[][] rows = {
				// step, from, asked, target
				new object[] { 4, GameNames.RoomSelectScene, GameNames.PictureBookScene, GameNames.RoomSelectScene },
				new object[] { 5, GameNames.RoomSelectScene, GameNames.PictureBookScene, GameNames.RoomScene },
				new object[] { 17, GameNames.RoomScene, GameNames.RoomSelectScene, GameNames.PictureBookScene },
				new object[] { 20, GameNames.PictureBookScene, GameNames.RoomScene, GameNames.RoomSelectScene },
				new object[] { 21, GameNames.RoomSelectScene, GameNames.RoomSelectScene, GameNames.RoomScene },
			};
			Tutorial.Build(1, GameNames.RoomSelectScene);
			foreach (object[] row in rows)
			{
				GameDataManager.SetProgressStep((int)row[0]);
				GameDataManager.SetCurrentRoom(RoomData.RoomID.Room3);
				Tutorial.Levels.Current = (string)row[1];
				string before = GameBootstrap.TargetScene;
				GameBootstrap.LoadScene((string)row[2]);
				string expected = (string)row[3];
				string at = "step " + row[0] + " asking " + row[2] + " ";
				// The scene already shown is not loaded again.
				f.Equal(expected == (string)row[1] ? before : expected, GameBootstrap.TargetScene, at + "target");
				if (expected == GameNames.RoomScene)
					f.Equal(RoomData.RoomID.Room1, GameDataManager.GetCurrentRoom(), at + "room");
				Room.Seconds(1.0f);
			}
			return f.ToString();
		}
	}
}
