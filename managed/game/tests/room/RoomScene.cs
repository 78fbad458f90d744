using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Text;
using OrvexEngine;
using UiKitFixtures;
using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

namespace RoomFixtures
{
	public static class RoomHost
	{
		[MethodImpl(MethodImplOptions.InternalCall)] public static extern void Seed(int seed);
		// The script part of a frame, without drawing.
		[MethodImpl(MethodImplOptions.InternalCall)] public static extern void ScriptFrame(float seconds);
	}

	// Collects failures as "what: expected X, got Y; ".
	public class Failures
	{
		readonly StringBuilder text = new StringBuilder();

		public void Check(bool ok, string what) { if (!ok) text.Append(what).Append("; "); }

		public void Equal<T>(T expected, T actual, string what)
		{
			if (!object.Equals(expected, actual))
				text.Append(what).Append(": expected ").Append(expected).Append(", got ").Append(actual).Append("; ");
		}

		public void Near(float expected, float actual, float tolerance, string what)
		{
			if (!(Mathf.Abs(expected - actual) <= tolerance))
				text.Append(what).Append(": expected ").Append(expected).Append(", got ").Append(actual).Append("; ");
		}

		public void Append(string more) { text.Append(more); }

		public override string ToString() { return text.ToString(); }
	}

	// A preference store in memory.
	public class MemoryStore : IPreferenceBackend
	{
		public readonly Dictionary<string, object> Values = new Dictionary<string, object>();

		public int GetInt(string key, int defaultValue)
		{
			object value;
			return Values.TryGetValue(key, out value) && value is int ? (int)value : defaultValue;
		}

		public void SetInt(string key, int value) { Values[key] = value; }

		public string GetString(string key, string defaultValue)
		{
			object value;
			return Values.TryGetValue(key, out value) && value is string ? (string)value : defaultValue;
		}

		public void SetString(string key, string value) { Values[key] = value; }

		public void Save() { }
	}

	// The sounds requested since the last look: the sources still sounding (nothing mixes,
	// so a started one-shot sounds until it is stopped), stopped as they are read.
	public static class Sounds
	{
		static GameObject player;

		public static void Ensure()
		{
			if (player != null)
				return;
			player = new GameObject("sound player");
			player.active = false;
			SoundPlayer sounds = player.AddComponent<SoundPlayer>();
			AudioClip clip = Resources.Load("RoomClips/Short", typeof(AudioClip)) as AudioClip;
			sounds.clips = new AudioClip[82];
			for (int i = 0; i < sounds.clips.Length; ++i)
				sounds.clips[i] = clip;
			player.active = true;
			sounds.soundOn = true;
		}

		public static List<int> Take()
		{
			List<int> playing = new List<int>();
			AudioSource[] sources = SoundPlayer.EffectSources;
			for (int i = 0; i < sources.Length; ++i)
			{
				if (sources[i].isPlaying)
				{
					playing.Add(i);
					sources[i].Stop();
				}
			}
			return playing;
		}

		public static string Text(List<int> sounds)
		{
			List<string> parts = new List<string>();
			foreach (int s in sounds)
				parts.Add(s.ToString());
			return "[" + string.Join(",", parts.ToArray()) + "]";
		}

		public static string TakeText() { return Text(Take()); }
	}

	// The room scene built in code, with every object the controller, the characters and
	// the visitors find by name. The doors are 320 wide.
	public static class Room
	{
		public const float DoorWidth = 320.0f;
		public const float FrameTime = 1.0f / 30;
		public static MemoryStore Store;
		public static GameFlowController Controller;
		static readonly List<GameObject> built = new List<GameObject>();

		static GameObject Node(string name, Transform parent)
		{
			GameObject go = new GameObject(name);
			if (parent != null)
				go.transform.parent = parent;
			else
				built.Add(go);
			return go;
		}

		static GameObject Movie(string name, Transform parent)
		{
			GameObject go = Node(name, parent);
			go.AddComponent<MeshFilter>();
			go.AddComponent<MeshRenderer>();
			go.AddComponent<SwfMovieBehaviour>();
			return go;
		}

		static void Box(GameObject go, Vector3 size)
		{
			BoxCollider box = go.AddComponent<BoxCollider>();
			box.size = size;
		}

		// A fresh saved state: the tutorial done (or not), room `room` current, lots of money.
		public static void FreshState(int room, bool tutorialDone)
		{
			Store = new MemoryStore();
			PrefsStore.Backend = Store;
			GameDataManager.Unload();
			GameDataManager.SetProgressComplete(tutorialDone);
			GameDataManager.SetCurrentRoom((RoomData.RoomID)room);
			GameDataManager.AddMoney(100000, false);
		}

		// Tears down the previous room and builds a new one; Start runs on the next frame.
		public static GameFlowController Build()
		{
			TearDown();
			Sounds.Ensure();
			MasterData.ResetTables();

			GameObject roomRoot = Node(GameNames.RoomRoot, null);
			Dialog.Build();
			Menu.Build(roomRoot.transform);

			GameObject template = Node(GameNames.CharacterTemplate, roomRoot.transform);
			GameObject body = Movie(GameNames.MainCharacterTag, template.transform);
			body.tag = GameNames.MainCharacterTag;
			Box(body, new Vector3(0.4f, 0.6f, 0.2f));
			body.AddComponent<KelmarBehaviour>().enabled = false;
			Movie(GameNames.EffectHolder, template.transform);
			template.SetActiveRecursively(false);
			Node(GameNames.CharacterContainer, roomRoot.transform);
			Movie(GameNames.EffectObject, roomRoot.transform);
			GameObject visitor = Movie(GameNames.VisitorTag, roomRoot.transform);
			visitor.tag = GameNames.VisitorTag;
			Box(visitor, new Vector3(0.3f, 0.3f, 0.2f));
			visitor.AddComponent<ObasanBehaviour>().enabled = false;
			visitor.SetActiveRecursively(false);

			GameObject doors = Node(GameNames.DoorRoot, null);
			foreach (string side in new string[] { GameNames.LeftDoor, GameNames.RightDoor })
			{
				GameObject door = Node(side, doors.transform);
				door.AddComponent<UIRenderPanel>();
				Box(door, new Vector3(DoorWidth, 960, 1));
				door.GetComponent<Collider>().enabled = false;
				Node(GameNames.DoorPart, door.transform);
				Node(GameNames.DoorPicture, door.transform).AddComponent<UISprite>();
				if (side == GameNames.LeftDoor)
					Node(GameNames.DoorSize, door.transform).transform.localScale = new Vector3(DoorWidth, 1, 1);
				door.transform.localPosition = new Vector3(side == GameNames.LeftDoor ? -DoorWidth : DoorWidth, 0, 0);
			}
			Node(GameNames.DoorFrame, doors.transform).AddComponent<UISprite>();
			GameObject items = Node(GameNames.RoomItemRoot, doors.transform);
			for (int k = 0; k < GameNames.RoomItems.Length; ++k)
			{
				GameObject holder = Node(GameNames.RoomItems[k], items.transform);
				GameObject item = Movie("Item", holder.transform);
				item.AddComponent<RoomItemMarker>().inGrid = k < 2;
			}

			GameObject table = Node(GameNames.TableRoot, null);
			// The table's box and its children are in its own units, a hundredth of the room's.
			Box(table, new Vector3(120, 80, 1));
			table.transform.position = new Vector3(0, -0.5f, 0);
			table.transform.localScale = new Vector3(0.01f, 0.01f, 1);
			Node(GameNames.TableAnchor, table.transform).transform.localPosition = Vector3.zero;
			Movie(GameNames.FoodDisplay, table.transform).transform.localPosition = new Vector3(0, 0.2f, 0);

			GameObject gauge = Node(GameNames.FoodGauge, null);
			GameObject bar = Node("GaugeBar", gauge.transform);
			bar.transform.localScale = new Vector3(200, 20, 1);
			gauge.AddComponent<UIValueSlider>().foreground = bar.transform;
			// The room pulses the header bar's labels and icons.
			Header.Ensure();
			Node(GameNames.CollectTarget, null).transform.position = new Vector3(2.5f, 4.0f, 0);

			GameObject flow = Node(GameNames.FlowControllerObject, null);
			Controller = flow.AddComponent<GameFlowController>();
			return Controller;
		}

		public static void TearDown()
		{
			foreach (GameObject go in built)
			{
				if (go != null)
					Object.DestroyImmediate(go);
			}
			built.Clear();
			Controller = null;
		}

		// The first character free to be collected taken with the third tap of a combo, so
		// that its flight throws sparkles.
		public static void CollectInACombo(GameFlowController c)
		{
			foreach (KelmarBehaviour k in new List<KelmarBehaviour>(c.characters.Values))
			{
				if (k.blocked || k.collected)
					continue;
				c.comboCount = 3;
				c.lastTapTime = Time.time;
				k.Hit(3);
				return;
			}
		}

		public static void Frames(int count)
		{
			for (int i = 0; i < count; ++i)
				Host.RunFrame(FrameTime);
		}

		// Frames until the game clock has moved by the seconds.
		public static void Seconds(float seconds)
		{
			int frames = Mathf.CeilToInt(seconds / FrameTime);
			Frames(frames);
		}

		// Doors open fully and the open state reached.
		public static void OpenDoors()
		{
			Controller.OpenDoors(100.0f);
			Seconds(1.2f);
		}

		// The room's camera: orthographic with size 4.8 on the 640 x 960 screen, so a world
		// unit is 100 pixels and world (0, 0) is the screen's centre.
		public static GameObject AddCamera()
		{
			GameObject camera = new GameObject("Room Camera");
			camera.tag = "MainCamera";
			Camera view = camera.AddComponent<Camera>();
			view.orthographic = true;
			view.orthographicSize = 4.8f;
			camera.transform.position = new Vector3(0, 0, -10);
			return camera;
		}

		public static int CharacterObjects() { return Controller.characterContainer.childCount; }

		public static Transform Door(bool left) { return left ? Controller.leftDoor : Controller.rightDoor; }
	}
}
