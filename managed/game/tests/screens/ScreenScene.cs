using System.Collections.Generic;
using OrvexEngine;
using GamePlaceholders;
using RoomFixtures;
using UiKitFixtures;

namespace ScreenFixtures
{
	// Levels that finish loading when a case says so; the loaded name changes then.
	public class CaseLevels : ILevelLoader
	{
		public class Load : ILevelLoad
		{
			public bool Done;
			public bool IsDone { get { return Done; } }
		}

		public string Current = "Boot";
		public readonly List<string> Requested = new List<string>();
		Load pending;

		public string LoadedLevelName() { return Current; }

		public ILevelLoad LoadAsync(string name)
		{
			Requested.Add(name);
			pending = new Load();
			return pending;
		}

		public void Finish()
		{
			if (pending == null)
				return;
			Current = Requested[Requested.Count - 1];
			pending.Done = true;
			pending = null;
		}
	}

	// Records the messages the dialog's buttons send to it.
	public class MessageProbe : MonoBehaviour
	{
		public readonly List<string> Heard = new List<string>();
		public void Confirmed() { Heard.Add("Confirmed"); }
		public void Declined() { Heard.Add("Declined"); }
	}

	// What the screens share: the start-up object with its fader and levels, fingers on the
	// kit's dispatcher, and the tutorial actions reported since the last look.
	public static class Screens
	{
		public const float FrameTime = 1.0f / 30;
		public static CaseLevels Levels;
		public static readonly Vector2 OneButton = Dialog.OneButton;
		public static readonly Vector2 ButtonA = Dialog.ButtonA;
		public static readonly Vector2 ButtonB = Dialog.ButtonB;

		public static void Frames(int count)
		{
			for (int i = 0; i < count; ++i)
				Host.RunFrame(FrameTime);
		}

		public static void Seconds(float seconds) { Frames(Mathf.CeilToInt(seconds / FrameTime)); }

		public static void Tap(Vector2 at) { Finger.Tap(at.x, at.y); }

		// The actions reported since the last call; from the first call on they are heard.
		public static List<string> TutorialActions()
		{
			TutorialGuide.ActionReported = code => PlaceholderCalls.Record("TutorialGuide.OnAction " + code);
			List<string> actions = new List<string>();
			foreach (string call in PlaceholderCalls.Log)
			{
				if (call.StartsWith("TutorialGuide.OnAction "))
					actions.Add(call.Substring("TutorialGuide.OnAction ".Length));
			}
			PlaceholderCalls.Log.Clear();
			return actions;
		}

		public static string TutorialActionsText() { return string.Join(",", TutorialActions().ToArray()); }

		// The start-up object and the fader, once; the levels are new for every call.
		public static CaseLevels Start(string scene)
		{
			Levels = new CaseLevels();
			Levels.Current = scene;
			GameBootstrap.Levels = Levels;
			if (ScreenFader.Instance == null)
				StartUpObjects.NewFader("fader");
			if (GameBootstrap.Instance == null)
				new GameObject("start-up").AddComponent<GameBootstrap>();
			return Levels;
		}

		// Lets a started scene change run to its end: the cover, the load and the uncover.
		public static void FinishSceneChange()
		{
			Seconds(0.5f);
			Levels.Finish();
			Seconds(0.6f);
		}

		public static bool Shown(Transform t) { return t.gameObject.active; }
	}
}
