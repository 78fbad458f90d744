using System.Collections.Generic;
using OrvexEngine;
using GamePlaceholders;
using RoomFixtures;
using UiKitFixtures;

namespace TutorialFixtures
{
	using Room = RoomFixtures.Room;

	// The guide with its overlay, the room, and the objects of the other scenes that the
	// steps point at, all at once: the loaded level's name alone says which scene it is.
	public static class Tutorial
	{
		public static InstantLevels Levels;
		public static GameObject Dialog;
		public static GameObject MenuPanel;
		public static GameObject BookDetail;
		static readonly List<GameObject> built = new List<GameObject>();
		static GameObject startUp;

		public static readonly string[] OverlayColliders = { GameNames.TapBlocker, GameNames.MessageFrame, GameNames.GuideMovie };

		static GameObject Node(string name, Transform parent)
		{
			GameObject go = new GameObject(name);
			if (parent != null)
				go.transform.parent = parent;
			else
				built.Add(go);
			return go;
		}

		static void Box(GameObject go, float width, float height)
		{
			go.AddComponent<BoxCollider>().size = new Vector3(width, height, 1);
		}

		// A touchable object that sends `message` to `target` when tapped.
		static GameObject Button(string name, Transform parent, GameObject target, string message, bool feedback)
		{
			GameObject go = Node(name, parent);
			Box(go, 80, 80);
			UIMessageTrigger trigger = go.AddComponent<UIMessageTrigger>();
			trigger.target = target;
			trigger.messageName = message;
			if (feedback)
			{
				go.AddComponent<UIWidget>();
				go.AddComponent<UIColorFeedback>();
			}
			return go;
		}

		// A fresh state at a step, the start-up object and fader once, the room and the
		// targets of every scene, and the guide; the loaded level is `scene`.
		public static TutorialGuide Build(int step, string scene)
		{
			Room.FreshState(1, false);
			GameDataManager.SetProgressStep(step);
			EnsureStartUp();
			Levels.Current = scene;
			Levels.Requested.Clear();
			PlaceholderCalls.Log.Clear();
			TearDown();
			Room.Build();
			BuildTargets();
			TutorialGuide guide = GuideOverlay.Build();
			// The guide rewinds to its phase's first step when it wakes.
			GameDataManager.SetProgressStep(step);
			Room.Frames(1);
			return guide;
		}

		static void EnsureStartUp()
		{
			if (Levels == null)
			{
				Levels = new InstantLevels(GameNames.RoomSelectScene);
				GameBootstrap.Levels = Levels;
			}
			if (startUp != null)
				return;
			StartUpObjects.NewFader("fader");
			startUp = new GameObject("start-up");
			startUp.AddComponent<GameBootstrap>();
			Room.AddCamera();
		}

		static void BuildTargets()
		{
			Button(GameNames.RoomButton1, null, null, "", true);
			Button(GameNames.TutorialHintTarget, null, null, "", true);
			Button(GameNames.LeftDoorGrip, null, null, "", true);
			Button(GameNames.RightDoorGrip, null, null, "", true);
			Button(GameNames.BookFirstCell, null, null, "", true);
			Button("BookCell2", null, null, "", true);

			MenuPanel = GameObject.Find(GameNames.RoomMenu).transform.Find(GameNames.MenuPanel).gameObject;
			// The shared menu and dialog name their buttons by place; the steps find them by name.
			Transform food = MenuPanel.transform.Find(GameNames.MenuContent).Find("Food2");
			if (food != null)
				food.name = GameNames.FoodButton2;
			Dialog = DialogBox.Panel.gameObject;
			Transform first = DialogBox.TwoButtonGroupA.Find("Button");
			if (first != null)
				first.name = GameNames.DialogFirstButton;

			GameObject book = Node(GameNames.BookScreenObject, null);
			BookDetail = Node(GameNames.BookDetailRoot, book.transform);
			Button("DetailClose", BookDetail.transform, null, "", true);
			BookDetail.SetActiveRecursively(false);
			// Only the detail card matters here: the book's own start stays out.
			BookScreen screen = book.AddComponent<BookScreen>();
			screen.enabled = false;
			screen.detailRoot = BookDetail.transform;
		}

		public static void TearDown()
		{
			foreach (GameObject go in built)
			{
				if (go != null)
					Object.DestroyImmediate(go);
			}
			built.Clear();
			Room.TearDown();
		}

		// The names of the objects whose colliders take touches now, sorted, "|" between;
		// names starting with one of `skipped` are left out.
		public static string Touchable(params string[] skipped)
		{
			List<string> names = new List<string>();
			foreach (Object found in Object.FindObjectsOfType(typeof(Collider)))
			{
				Collider c = (Collider)found;
				if (!c.enabled || System.Array.Exists(skipped, s => c.gameObject.name.StartsWith(s)))
					continue;
				UIMessageTrigger button = c.GetComponent<UIMessageTrigger>();
				names.Add(button == null || button.enabled ? c.gameObject.name : c.gameObject.name + "(silent)");
			}
			names.Sort(System.StringComparer.Ordinal);
			return string.Join("|", names.ToArray());
		}

		public static string Sorted(params string[] names)
		{
			List<string> list = new List<string>(names);
			list.Sort(System.StringComparer.Ordinal);
			return string.Join("|", list.ToArray());
		}

		public static string Overlay() { return Sorted(OverlayColliders); }

		// Every header tab takes touches and forwards them.
		public static bool HeaderTabsLive()
		{
			for (int tab = 1; tab <= 3; ++tab)
			{
				Collider c = HeaderBar.TabCollider(tab);
				if (!c.enabled || !HeaderBar.TabButton(tab).enabled || !c.GetComponent<UIMessageTrigger>().enabled)
					return false;
			}
			return true;
		}

		public static bool OverlayShown() { return TutorialGuide.Instance.anchor.gameObject.active; }

		public static int Step() { return GameDataManager.GetProgressStep(); }
	}
}
