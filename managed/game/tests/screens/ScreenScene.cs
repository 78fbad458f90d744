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

	// What the screens share: the start-up object with its fader and levels, the dialog box
	// built in kit space with buttons that send their handlers' names when tapped, and the
	// tutorial actions reported since the last look.
	public static class Screens
	{
		public const float FrameTime = 1.0f / 30;
		public static CaseLevels Levels;
		static GameObject dialog;
		static UISpriteAtlas dialogAtlas;

		// Button centres in kit space.
		public static readonly Vector2 OneButton = new Vector2(0, -100);
		public static readonly Vector2 ButtonA = new Vector2(-120, -100);
		public static readonly Vector2 ButtonB = new Vector2(120, -100);

		public static void Frames(int count)
		{
			for (int i = 0; i < count; ++i)
				Host.RunFrame(FrameTime);
		}

		public static void Seconds(float seconds) { Frames(Mathf.CeilToInt(seconds / FrameTime)); }

		// The room host answers as a desktop platform, where the dispatcher would also take the
		// mouse the touches emulate: fingers only, as on the device.
		public static void Tap(Vector2 at)
		{
			Finger.Dispatcher().mouseInput = false;
			Finger.Tap(at.x, at.y);
		}

		public static List<string> TutorialActions()
		{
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
			{
				GameObject fader = new GameObject("fader");
				fader.active = false;
				new GameObject(GameNames.FaderOverlay).AddComponent<UIWidget>().transform.parent = fader.transform;
				new GameObject(GameNames.FaderLoading).AddComponent<SwfMovieBehaviour>().transform.parent = fader.transform;
				fader.AddComponent<ScreenFader>();
				fader.active = true;
			}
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

		public static UISpriteAtlas DialogAtlas()
		{
			if (dialogAtlas != null)
				return dialogAtlas;
			dialogAtlas = Header.NewAtlas("dialog atlas");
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
			dialogAtlas.SetSprites(sprites);
			return dialogAtlas;
		}

		static GameObject Node(string name, Transform parent)
		{
			GameObject go = new GameObject(name);
			go.transform.parent = parent;
			return go;
		}

		static void Button(Transform group, Vector2 at, string handler)
		{
			GameObject button = Node("Button", group);
			button.transform.localPosition = new Vector3(at.x, at.y, 0);
			button.AddComponent<BoxCollider>().size = new Vector3(100, 60, 1);
			UIMessageTrigger trigger = button.AddComponent<UIMessageTrigger>();
			trigger.target = dialog;
			trigger.messageName = handler;
		}

		// The one dialog of the run, kept across cases like the game keeps it across scenes.
		public static GameObject Dialog()
		{
			if (dialog != null)
				return dialog;
			dialog = new GameObject(GameNames.DialogObject);
			dialog.active = false;
			Transform panel = Node(GameNames.DialogPanel, dialog.transform).transform;
			Transform frame = Node(GameNames.DialogFrame, panel).transform;
			Transform message = Node(GameNames.DialogMessageArea, frame).transform;
			Node(GameNames.DialogMessageLabel, message).AddComponent<UITextWidget>();
			Button(Node(GameNames.DialogOneButtonGroup, frame).transform, OneButton, GameNames.DialogButtonClose);
			Button(Node(GameNames.DialogTwoButtonGroupA, frame).transform, ButtonA, GameNames.DialogButtonA);
			Button(Node(GameNames.DialogTwoButtonGroupB, frame).transform, ButtonB, GameNames.DialogButtonB);
			Transform info = Node(GameNames.DialogInfoArea, frame).transform;
			foreach (string label in new string[] { GameNames.DialogInfoName, GameNames.DialogInfoDuration, GameNames.DialogInfoPrice })
				Node(label, info).AddComponent<UITextWidget>();
			foreach (string sprite in new string[] { GameNames.DialogSpecialIcon, GameNames.DialogPriceIcon })
				Node(sprite, info).AddComponent<UISprite>();
			Node(GameNames.DialogImage, info).AddComponent<UISprite>().SetAtlas(DialogAtlas());
			dialog.AddComponent<DialogBox>();
			dialog.active = true;
			return dialog;
		}

		public static bool Shown(Transform t) { return t.gameObject.active; }
	}
}
