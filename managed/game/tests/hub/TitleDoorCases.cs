using System;
using OrvexEngine;
using GamePlaceholders;
using RoomFixtures;
using RoomScene = RoomFixtures.Room;
using UiKitFixtures;

namespace HubFixtures
{
	// The start screen's grace period and single start.
	public static class TitleCases
	{
		static GameObject Button(string name, GameObject screen, float y, string handler)
		{
			GameObject go = new GameObject(name);
			go.transform.parent = screen.transform;
			go.transform.localPosition = new Vector3(0, y, -1);
			go.AddComponent<BoxCollider>().size = new Vector3(300, 100, 1);
			UIMessageTrigger trigger = go.AddComponent<UIMessageTrigger>();
			trigger.target = screen;
			trigger.messageName = handler;
			return go;
		}

		public static string GraceAndOneStart()
		{
			Failures f = new Failures();
			TimeUtil.SetClock(new DateTime(2026, 3, 10, 12, 0, 0, DateTimeKind.Local));
			Hub.FreshState(new int[] { 1 }, 0, 0, 1);
			Hub.Build();
			Hub.TearDown();
			Hub.Levels.Current = GameNames.ExemptScene;
			GameObject screen = new GameObject(GameNames.TitleObject);
			Button("Start", screen, -200, GameNames.StartTapHandler);
			Button("Web", screen, 200, GameNames.WebButtonHandler);
			TitleScreen title = screen.AddComponent<TitleScreen>();
			string urlBefore = HubHost.LastOpenedUrl();
			RoomScene.Frames(2);
			Finger.Tap(0, -200);
			Finger.Tap(0, 200);
			title.OnStartTapWithArgs(null);
			RoomScene.Seconds(0.5f);
			f.Equal("[]", Sounds.TakeText(), "taps in the first second: no sound");
			f.Check(!title.used && Hub.Levels.Requested.Count == 0, "and no start");
			f.Equal(urlBefore, HubHost.LastOpenedUrl(), "and no web page");

			RoomScene.Seconds(0.6f);
			f.Check(title.ready, "ready after a second");
			Finger.Tap(0, 200);
			f.Equal("[15]", Sounds.TakeText(), "the web button's sound");
			f.Equal(ShareUrlHelper.GamePageURL, HubHost.LastOpenedUrl(), "the game's page opened");
			Finger.Tap(0, -200);
			f.Equal("[1,30]", Sounds.TakeText(), "the start sounds");
			f.Check(title.used, "the start taken");
			Finger.Tap(0, -200);
			title.OnStartTapWithArgs(null);
			Finger.Tap(0, 200);
			f.Equal("[]", Sounds.TakeText(), "a second start and the web button after it do nothing");
			RoomScene.Seconds(1.0f);
			f.Equal(GameNames.RoomSelectScene, string.Join(",", Hub.Levels.Requested.ToArray()), "one scene change, to the hub");
			OrvexEngine.Object.DestroyImmediate(screen);
			return f.ToString();
		}
	}

	// The room's sliding doors under the finger: grips on both doors, each dragging its door
	// across the screen and mirroring the other.
	public static class SlidingDoorCases
	{
		static GameFlowController Started()
		{
			TimeUtil.SetClock(new DateTime(2026, 3, 10, 10, 0, 0, DateTimeKind.Local));
			RoomScene.FreshState(1, true);
			GameFlowController c = RoomScene.Build();
			foreach (bool left in new bool[] { true, false })
			{
				Transform door = GameObject.Find(left ? GameNames.LeftDoor : GameNames.RightDoor).transform;
				GameObject grip = new GameObject(left ? GameNames.LeftDoorGrip : GameNames.RightDoorGrip);
				grip.transform.parent = door;
				grip.transform.localPosition = new Vector3(0, 0, -1);
				BoxCollider box = grip.AddComponent<BoxCollider>();
				box.size = new Vector3(RoomScene.DoorWidth, 960, 1);
				box.center = new Vector3(left ? -RoomScene.DoorWidth / 2 : RoomScene.DoorWidth / 2, 0, 0);
				UIObjectDragger dragger = grip.AddComponent<UIObjectDragger>();
				dragger.target = door;
				dragger.scale = new Vector3(1, 0, 0);
				dragger.dragMode = UIObjectDragger.DragMode.None;
				grip.AddComponent<SlidingDoor>();
			}
			Finger.Dispatcher();
			// The room reads touches through the main camera.
			if (Camera.main == null)
				RoomScene.AddCamera();
			RoomScene.Frames(2);
			Sounds.Take();
			PlaceholderCalls.Log.Clear();
			TutorialGuide.ActionReported = code => PlaceholderCalls.Record("TutorialGuide.OnAction " + code);
			return c;
		}

		static int Reports()
		{
			int n = 0;
			foreach (string call in PlaceholderCalls.Log)
				if (call == "TutorialGuide.OnAction 9")
					++n;
			return n;
		}

		static void Drag(float from, float to, float step)
		{
			Finger.Down(from, 0);
			int steps = Mathf.CeilToInt(Mathf.Abs(to - from) / step);
			for (int i = 1; i <= steps; ++i)
				Finger.Move(from + (to - from) * i / steps, 0);
		}

		public static string MirroredByThePressedSide()
		{
			Failures f = new Failures();
			GameFlowController c = Started();
			Transform left = RoomScene.Door(true), right = RoomScene.Door(false);
			f.Near(0, right.position.x, 0.01f, "closed at the start");

			Drag(-100, -150, 25);
			f.Near(-50, left.position.x, 0.5f, "the left door follows the finger");
			f.Near(50, right.position.x, 0.5f, "the right door mirrors it");
			f.Near(320 - 50, c.rightDoorPanel.clipRect.x, 0.5f, "the right clip follows");
			f.Equal(false, SlidingDoor.pressedSide, "the left grip pressed last");
			Finger.Up(-150, 0);

			Drag(100, 200, 25);
			f.Near(150, right.position.x, 0.5f, "the right door follows the finger");
			f.Near(-150, left.position.x, 0.5f, "the left door mirrors it");
			f.Near(-320 + 150, c.leftDoorPanel.clipRect.x, 0.5f, "the left clip follows");
			f.Equal(true, SlidingDoor.pressedSide, "the right grip pressed last");
			f.Equal(0, Reports(), "not yet open");

			Finger.Move(337, 0);
			f.Near(287, right.position.x, 0.5f, "just short of nine tenths");
			f.Equal(0, Reports(), "not open at 287 of 320");
			Finger.Move(340, 0);
			f.Equal(1, Reports(), "open at nine tenths");
			f.Check(c.rightDoorTween != null && c.rightDoorTween.enabled, "the doors open the rest of the way");
			Finger.Up(340, 0);
			RoomScene.Seconds(1.2f);
			f.Equal(1, Reports(), "reported once");
			f.Near(320, right.position.x, 0.5f, "open");
			f.Near(-320, left.position.x, 0.5f, "both open");
			return f.ToString();
		}

		public static string NothingWhileADoorTweenRuns()
		{
			Failures f = new Failures();
			GameFlowController c = Started();
			// Only the left door's tween runs; the right door goes with the finger.
			c.OpenDoors(40);
			c.rightDoorTween.enabled = false;
			Drag(50, 400, 70);
			Finger.Up(400, 0);
			f.Check(c.leftDoorTween.enabled, "the tween still runs");
			f.Check(RoomScene.Door(false).localPosition.x >= 288, "the right door past nine tenths: " + RoomScene.Door(false).localPosition.x);
			f.Equal(0, Reports(), "during the tween: no report");
			RoomScene.Seconds(0.3f);
			f.Equal(1, Reports(), "once the tween ended, the report");
			return f.ToString();
		}
	}
}
