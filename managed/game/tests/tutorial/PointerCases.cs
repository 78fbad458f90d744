using System.Collections.Generic;
using OrvexEngine;
using GamePlaceholders;
using RoomFixtures;
using UiKitFixtures;

namespace TutorialFixtures
{
	using Room = RoomFixtures.Room;

	public static class PointerCases
	{
		// The rotation a transform gets from these euler angles.
		static bool HasEuler(Transform t, float x, float z)
		{
			GameObject reference = new GameObject("reference");
			reference.transform.eulerAngles = new Vector3(x, 0, z);
			float dot = Mathf.Abs(Quaternion.Dot(reference.transform.rotation, t.rotation));
			Object.DestroyImmediate(reference);
			return dot > 0.9999f;
		}

		static float Offset(UISprite sprite, bool alongX)
		{
			Vector3 p = sprite.transform.localPosition;
			return alongX ? p.x : p.y;
		}

		// Each direction turns the pointer its way (the two-handed kinds mirrored to the right)
		// and places its holder; an unknown kind shows nothing.
		public static string PointersTurnedAndPlaced()
		{
			object[][] rows = {
				// direction, kind, x rotation, z rotation
				new object[] { 0, 0, 0f, 180f }, new object[] { 1, 1, 0f, 90f }, new object[] { 1, 3, 180f, 90f },
				new object[] { 1, 4, 180f, 90f }, new object[] { 2, 2, 0f, 0f }, new object[] { 3, 3, 0f, 270f },
			};
			Tutorial.Build(4, GameNames.RoomSelectScene);
			Failures f = new Failures();
			foreach (object[] row in rows)
			{
				int direction = (int)row[0], kind = (int)row[1];
				TutorialGuide.SetPointersVisible(false);
				TutorialGuide.ShowPointer(direction, 12 + kind, -34 - direction, kind, 0);
				UISprite sprite = TutorialGuide.Pointer(kind);
				string at = "direction " + direction + " kind " + kind + " ";
				f.Check(sprite.gameObject.active, at + "shown");
				f.Check(HasEuler(sprite.transform, (float)row[2], (float)row[3]), at + "rotation");
				Vector3 holder = sprite.transform.parent.localPosition;
				f.Check(holder.x == 12 + kind && holder.y == -34 - direction, at + "holder at " + holder);
			}
			TutorialGuide.SetPointersVisible(false);
			TutorialGuide.ShowPointer(0, 0, 0, 5, 0);
			for (int kind = 0; kind < 5; ++kind)
				f.Check(!TutorialGuide.Pointer(kind).gameObject.active, "kind 5 shows no pointer " + kind);
			return f.ToString();
		}

		// Out along its direction with growing steps up to the amplitude, back to rest in a
		// straight line over the return time, out again; at rest once the step changes.
		public static string PointersBobUntilTheStepChanges()
		{
			TutorialGuide guide = Tutorial.Build(4, GameNames.RoomSelectScene);
			TutorialGuide.SetPointersVisible(false);
			Failures f = new Failures();
			bool[] alongX = { false, true, false, true };
			float[] sign = { 1, 1, -1, -1 };
			for (int d = 0; d < 4; ++d)
				TutorialGuide.ShowPointer(d, 0, 0, d, 0);
			// The first step runs at once.
			for (int d = 0; d < 4; ++d)
				f.Near(0.2f * sign[d], Offset(TutorialGuide.Pointer(d), alongX[d]), 0.001f, "direction " + d + " first step");
			float[] peakTime = new float[4];
			float[] restTime = new float[4];
			bool[] outAgain = new bool[4];
			float start = Time.time;
			for (int frame = 0; frame < 60; ++frame)
			{
				Room.Frames(1);
				for (int d = 0; d < 4; ++d)
				{
					UISprite sprite = TutorialGuide.Pointer(d);
					float offset = Offset(sprite, alongX[d]) * sign[d];
					float other = Offset(sprite, !alongX[d]);
					f.Check(other == 0, "direction " + d + " stays on its axis");
					// The last tick of the way back may pass the rest by one frame's share.
					f.Check(offset >= -40.0f / 18 - 0.01f && offset <= 40 + 4.4f, "direction " + d + " within reach: " + offset);
					float t = Time.time - start;
					if (peakTime[d] == 0 && offset == 40)
						peakTime[d] = t;
					else if (peakTime[d] > 0 && restTime[d] == 0 && offset == 0)
						restTime[d] = t;
					else if (restTime[d] > 0 && offset > 0)
						outAgain[d] = true;
				}
			}
			for (int d = 0; d < 4; ++d)
			{
				string at = "direction " + d + " ";
				// 21 steps of 0.2, 0.4, ... pass 40; the next tick sets it exactly.
				f.Near(21.0f / 30, peakTime[d], 0.05f, at + "at the amplitude");
				f.Near(0.6f, restTime[d] - peakTime[d], 0.07f, at + "return time");
				f.Check(outAgain[d], at + "out again");
			}
			GameDataManager.SetProgressStep(5);
			Room.Frames(3);
			for (int d = 0; d < 4; ++d)
				f.Equal(0.0f, Offset(TutorialGuide.Pointer(d), alongX[d]), "direction " + d + " at rest after the step changed");
			Room.Frames(10);
			for (int d = 0; d < 4; ++d)
				f.Equal(0.0f, Offset(TutorialGuide.Pointer(d), alongX[d]), "direction " + d + " still at rest");
			return f.ToString();
		}

		// A pointer with a lifetime hides every pointer once it ends, also those shown later in
		// the step; without one a pointer stays.
		public static string LifetimeHidesEveryPointer()
		{
			Tutorial.Build(14, GameNames.RoomScene);
			TutorialGuide.RefreshForScene();
			Failures f = new Failures();
			f.Check(TutorialGuide.Pointer(0).gameObject.active, "step 14's pointer shown");
			Room.Seconds(1.0f);
			TutorialGuide.ShowPointer(2, 0, 0, 2, 0);
			Room.Seconds(1.8f);
			f.Check(TutorialGuide.Pointer(0).gameObject.active && TutorialGuide.Pointer(2).gameObject.active, "both shown before 3 s");
			Room.Seconds(0.3f);
			f.Check(!TutorialGuide.Pointer(0).gameObject.active && !TutorialGuide.Pointer(2).gameObject.active, "both hidden after 3 s");
			TutorialGuide.ShowPointer(1, 0, 0, 1, 0);
			Room.Frames(2);
			f.Check(!TutorialGuide.Pointer(1).gameObject.active, "a later pointer hidden as well");

			Tutorial.Build(4, GameNames.RoomSelectScene);
			TutorialGuide.RefreshForScene();
			Room.Seconds(4.0f);
			f.Check(TutorialGuide.Pointer(3).gameObject.active, "a pointer without lifetime stays");
			return f.ToString();
		}

		// The step's text, the guide talking for three seconds, and the tap mark blinking with
		// half-second fades while the step waits for a tap.
		public static string MessageGuideAndTapMark()
		{
			TutorialGuide guide = Tutorial.Build(1, GameNames.RoomSelectScene);
			TutorialGuide.RefreshForScene();
			Failures f = new Failures();
			f.Equal(TutorialGuide.StepText(1), guide.messageLabel.GetText(), "message");
			f.Equal(AssetNames.GuideClipName(3), guide.guideMovie.symbolName, "talking clip");
			f.Equal(GameNames.GuideMovieSource, guide.guideMovie.movieName, "guide movie");
			f.Check(guide.guideMovie.loop, "clip loops");
			f.Check(guide.tapIndicator.gameObject.active, "tap mark shown");
			float start = Time.time;
			// Time after the start, alpha expected.
			float[][] blink = { new float[] { 0.3f, 1 }, new float[] { 0.75f, 0.5f }, new float[] { 1.25f, 0 },
				new float[] { 1.75f, 0.5f }, new float[] { 2.25f, 1 }, new float[] { 2.75f, 0.5f } };
			foreach (float[] point in blink)
			{
				while (Time.time - start < point[0])
					Room.Frames(1);
				f.Near(point[1], guide.tapIndicator.GetAlpha(), 0.1f, "tap mark alpha at " + point[0]);
			}
			Room.Seconds(3.1f - (Time.time - start));
			f.Equal(AssetNames.GuideClipName(2), guide.guideMovie.symbolName, "clip after talking");
			f.Check(guide.guideMovie.rootClip != null && guide.guideMovie.loop, "clip built and looping");

			GameDataManager.SetProgressStep(4);
			TutorialGuide.ShowCurrentStep();
			f.Check(!guide.tapIndicator.gameObject.active, "tap mark hidden at a step without tap");
			f.Equal(TutorialGuide.StepText(4), guide.messageLabel.GetText(), "message of step 4");
			f.Equal(AssetNames.GuideClipName(3), guide.guideMovie.symbolName, "talking again");
			GameDataManager.SetProgressStep(99);
			TutorialGuide.SetStepMessage();
			f.Equal("", guide.messageLabel.GetText(), "no text beyond the last step");
			return f.ToString();
		}

		// Taps through the kit's dispatcher: the overlay takes them while the step waits for a
		// tap, and lets them through to nothing once a step waits for an object.
		public static string OverlayTapsThroughTheDispatcher()
		{
			Tutorial.Build(1, GameNames.RoomSelectScene);
			TutorialGuide.RefreshForScene();
			Failures f = new Failures();
			Finger.Tap(0, 200);
			f.Equal(2, Tutorial.Step(), "first tap");
			Finger.Tap(100, -300);
			Finger.Tap(-100, 300);
			f.Equal(4, Tutorial.Step(), "two more taps");
			Finger.Tap(0, 200);
			f.Equal(4, Tutorial.Step(), "a tap while a room button is awaited");
			return f.ToString();
		}
	}
}
