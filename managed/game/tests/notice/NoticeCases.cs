using System.Collections.Generic;
using OrvexEngine;
using GamePlaceholders;
using RoomFixtures;
using UiKitFixtures;

namespace NoticeFixtures
{
	// Counts what the kit's dispatcher tells the object it is on.
	public class TapCounter : MonoBehaviour
	{
		public int presses, releases, taps;
		public void OnPressChange(bool pressed) { if (pressed) ++presses; else ++releases; }
		public void OnTapped() { ++taps; }
	}

	// The notice scene: the row, the room dialog, the card, going on and the finale.
	public static class NoticeCases
	{
		// The scene of a completed room after its start, with the rooms given already visited.
		static NoticeScreen Open(int room, params int[] visited)
		{
			Shared.Ensure();
			Shared.Settle();
			Shared.FreshState(room);
			Shared.VisitRooms(visited);
			Notice.Build();
			Notice.Frames(1);
			Sounds.Take();
			return Notice.Screen;
		}

		static int[] RoomsExcept(int room)
		{
			List<int> rooms = new List<int>();
			for (int r = 1; r <= 9; ++r)
			{
				if (r != room)
					rooms.Add(r);
			}
			return rooms.ToArray();
		}

		static UISprite Icon(NoticeScreen s, int k) { return s.rowRoot.Find(GameNames.NoticeRowIconPrefix + k).GetComponent<UISprite>(); }

		// Every scene load asked for since the last look.
		static string Loads()
		{
			string text = string.Join(",", Shared.Levels.Requested.ToArray());
			Shared.Levels.Requested.Clear();
			return text;
		}

		// The six portraits of the room at three quarters of their sizes, left to right with
		// gaps of 9, the row's span centred on the holder.
		public static string RowOfTheRoomIsCentred()
		{
			Failures f = new Failures();
			foreach (int room in new int[] { 1, 4, 9 })
			{
				NoticeScreen s = Open(room);
				string r = "room " + room + ": ";
				f.Equal(NoticeScreen.RoomMode, s.state, r + "room mode");
				f.Check(s.rowRoot.gameObject.active && !s.cardRoot.gameObject.active && !s.paradeRoot.gameObject.active, r + "only the row shown");
				List<int> ids = RoomTables.AllKelmars((RoomData.RoomID)room);
				float sum = 0;
				foreach (int id in ids)
					sum += 0.75f * Portraits.Width(id);
				f.Near(sum + 45, s.rowSpan, 0.001f, r + "span");
				float x = -(sum + 45) / 2;
				for (int k = 0; k < 6; ++k)
				{
					UISprite icon = Icon(s, k);
					int id = ids[k];
					f.Equal(GridListScreen.PortraitSprite(id), icon.GetSpriteName(), r + "icon " + k);
					f.Near(0.75f * Portraits.Width(id), icon.transform.localScale.x, 0.001f, r + "icon " + k + " width");
					f.Near(0.75f * Portraits.Height(id), icon.transform.localScale.y, 0.001f, r + "icon " + k + " height");
					f.Near(x, icon.transform.localPosition.x, 0.001f, r + "icon " + k + " left edge");
					x += 0.75f * Portraits.Width(id) + 9;
				}
				f.Near((sum + 45) / 2, x - 9, 0.001f, r + "right edge of the last icon");
			}
			return f.ToString();
		}

		// A room with its own atlas resource draws the scene from it; another keeps the scene's.
		public static string RoomAtlasReplacesTheScenesWhenThere()
		{
			Failures f = new Failures();
			GameObject roomAtlas = new GameObject("room 3 atlas");
			UISpriteAtlas atlas = roomAtlas.AddComponent<UISpriteAtlas>();
			NoticeHost.AddResource(GameNames.NoticeAtlasPrefix + 3, roomAtlas);
			Open(3);
			f.Check(Notice.SceneAtlas.GetReplacement() == atlas, "room 3 uses its atlas");
			Open(4);
			f.Check(Notice.SceneAtlas.GetReplacement() == null, "room 4 has none and keeps the scene's");
			NoticeHost.RemoveResource(GameNames.NoticeAtlasPrefix + 3);
			Object.DestroyImmediate(roomAtlas);
			return f.ToString();
		}

		// A finger's tap reaches the tapped object as one press, one release and one tap: the
		// touches' mouse emulation is not taken as a second finger.
		public static string OneTapReachesTheAreaOnce()
		{
			Failures f = new Failures();
			Open(2);
			TapCounter counter = Notice.BeginArea.AddComponent<TapCounter>();
			Finger.Tap(0, 0);
			f.Equal("1 1 1", counter.presses + " " + counter.releases + " " + counter.taps, "presses, releases, taps");
			Object.DestroyImmediate(counter);
			DialogBox.Close();
			return f.ToString();
		}

		// A tap on the begin area registers the controller with the dialog and opens it once.
		public static string BeginTapOpensTheRoomDialogOnce()
		{
			Failures f = new Failures();
			NoticeScreen s = Open(2);
			PlaceholderCalls.Log.Clear();
			DialogBox.SetTarget(null);
			Finger.Tap(0, 0);
			f.Check(s.begun, "begun");
			f.Check(DialogBox.IsOpen() && DialogBox.OneButtonGroup.gameObject.active && !DialogBox.TwoButtonGroupA.gameObject.active, "one-button dialog opened");
			f.Equal(string.Format(GameNames.NoticeRoomFormat, RoomData.RoomName(RoomData.RoomID.Room2)), DialogBox.MessageLabel.GetText(),
				"message names the room");
			f.Check(DialogBox.Target == Notice.Controller.gameObject, "the controller is the dialog's target");
			f.Equal(GameNames.NoticeDialogMessageA, DialogBox.MessageA, "first message");
			f.Equal(GameNames.NoticeDialogMessageB, DialogBox.MessageB, "second message");
			f.Equal(1, s.controller.dialogKind, "dialog kind");
			f.Equal("[1]", Sounds.TakeText(), "dialog sound");
			DialogBox.Close();
			Finger.Tap(0, 0);
			f.Check(!DialogBox.IsOpen(), "a second tap opens nothing");
			f.Equal("[]", Sounds.TakeText(), "and sounds nothing");
			return f.ToString();
		}

		// The card holds, zooms for 0.75 s, takes its end size as its collider and only then
		// blinks its tap mark: visible 0.5 s, out in 0.5 s, back in in 0.5 s, and again.
		public static string CardZoomsThenItsMarkBlinks()
		{
			Failures f = new Failures();
			NoticeScreen s = Open(5);
			s.controller.RegisterDialog();
			s.OnBegin();
			PlaceholderCalls.Log.Clear();
			Notice.PressDialog(DialogBox.MessageA);
			f.Check(!DialogBox.IsOpen(), "the dialog closed");
			f.Check(!s.rowRoot.gameObject.active && s.cardRoot.gameObject.active, "the card replaces the row");
			f.Check(!s.cardCollider.enabled && !s.cardTapMark.gameObject.active, "no tap and no mark while zooming");
			f.Near(173, s.cardImage.transform.localScale.x, 0.001f, "start width");
			f.Near(177, s.cardImage.transform.localScale.y, 0.001f, "start height");
			f.Near(55, s.card.localPosition.x, 0.001f, "start x");
			f.Near(-95, s.card.localPosition.y, 0.001f, "start y");
			float zoomStart = Time.time;
			Notice.Seconds(0.9f);
			f.Near(173, s.cardImage.transform.localScale.x, 0.001f, "held for a second");
			Notice.Until(zoomStart + 1.375f);
			f.Near((173 + 556) / 2.0f, s.cardImage.transform.localScale.x, 30, "half way through the zoom");
			f.Near((-95 + 47) / 2.0f, s.card.localPosition.y, 15, "half way up");
			f.Check(!s.cardCollider.enabled, "still no tap half way");
			float opened = zoomStart;
			for (int i = 0; i < 30 && !s.cardCollider.enabled; ++i)
				Notice.Frames(1);
			f.Near(1.75f, Time.time - opened, 0.1f, "zoom over after 1.75 s");
			f.Near(556, s.cardImage.transform.localScale.x, 0.001f, "end width");
			f.Near(569, s.cardImage.transform.localScale.y, 0.001f, "end height");
			f.Near(31, s.card.localPosition.x, 0.001f, "end x");
			f.Near(47, s.card.localPosition.y, 0.001f, "end y");
			f.Near(556, s.cardCollider.size.x, 0.001f, "collider width");
			f.Near(569, s.cardCollider.size.y, 0.001f, "collider height");
			f.Check(s.cardCollider.enabled && s.cardTapMark.gameObject.active, "tap and mark once the zoom is over");
			f.Append(Blink.Check(s.cardTapMark, "card mark"));
			return f.ToString();
		}

		// The card's tap marks the room visited, plays the room's jingle and continues to the
		// room; once only. Every room has a jingle of its own.
		public static string GoingOnJinglesByRoomAndContinuesOnce()
		{
			Failures f = new Failures();
			int[] jingles = { 0, 19, 28, 20, 21, 31, 26, 24, 29, 32 };
			for (int room = 1; room <= 9; ++room)
			{
				string r = "room " + room + ": ";
				NoticeScreen s = Open(room);
				s.controller.GoOn();
				f.Check(GameDataManager.IsRoomVisited((RoomData.RoomID)room), r + "visited");
				f.Check(!GameDataManager.GetAllRoomsVisited(), r + "not all visited");
				f.Equal("[" + jingles[room] + "]", Sounds.TakeText(), r + "jingle");
				s.controller.GoOn();
				f.Equal("[]", Sounds.TakeText(), r + "going on twice does nothing");
				Notice.Seconds(1.0f);
				f.Equal(GameNames.RoomScene, Loads(), r + "scene load");
			}
			return f.ToString();
		}

		// The last room's card brings the finale in this scene, not the room; its tap area
		// ends it for the exempt scene, once. Afterwards the room scene is no longer redirected.
		public static string LastRoomBringsTheFinaleOnce()
		{
			Failures f = new Failures();
			NoticeScreen s = Open(9, RoomsExcept(9));
			Finger.Tap(0, 0);
			Notice.PressDialog(DialogBox.MessageA);
			Notice.Seconds(2.0f);
			Sounds.Take();
			Finger.Tap(31, 47);
			f.Check(GameDataManager.GetAllRoomsVisited(), "all rooms visited");
			f.Equal("[32]", Sounds.TakeText(), "room 9's jingle");
			Notice.Seconds(1.0f);
			f.Equal(NoticeScreen.FinaleMode, s.state, "finale mode");
			f.Check(!s.cardRoot.gameObject.active && s.paradeRoot.gameObject.active, "the parade replaces the card");
			f.Equal("", Loads(), "no scene load for the finale");
			Notice.Seconds(16.0f);
			f.Check(s.paradeCollider.enabled && s.paradeTapMark.gameObject.active, "the parade's end can be tapped");
			Sounds.Take();
			Finger.Tap(0, 0);
			f.Check(GameDataManager.GetAllRoomsVisitedNoticeShown(), "finale marked shown");
			f.Equal("[30]", Sounds.TakeText(), "finish sound");
			Finger.Tap(0, 0);
			f.Equal("[]", Sounds.TakeText(), "a second tap does nothing");
			Notice.Seconds(1.0f);
			f.Equal(GameNames.ExemptScene, Loads(), "off to the exempt scene");

			Shared.Settle();
			GameBootstrap.LoadScene(GameNames.RoomScene);
			f.Equal(GameNames.RoomScene, GameBootstrap.TargetScene, "the room is no longer redirected");
			return f.ToString();
		}

		// With every room visited the scene opens in finale mode: the card never opens, and
		// going on after the finale was shown goes straight to the room.
		public static string FinaleModeFromTheStart()
		{
			Failures f = new Failures();
			Shared.Ensure();
			Shared.Settle();
			Shared.FreshState(4);
			Shared.VisitRooms(RoomsExcept(0));
			GameBootstrap.LoadScene(GameNames.RoomScene);
			f.Equal(GameNames.NoticeScene, GameBootstrap.TargetScene, "the room redirected to the finale");
			NoticeScreen s = Open(4, RoomsExcept(0));
			f.Equal(NoticeScreen.FinaleMode, s.state, "finale mode");
			f.Check(!s.rowRoot.gameObject.active, "no row");
			s.controller.OpenCard();
			Notice.Seconds(2.0f);
			f.Check(!s.cardRoot.gameObject.active, "no card in finale mode");
			GameDataManager.SetAllRoomsVisitedNoticeShown(true);
			s.controller.GoOn();
			Notice.Seconds(1.0f);
			f.Equal(GameNames.RoomScene, Loads(), "shown before: straight to the room");
			f.Check(!s.paradeRoot.gameObject.active, "and no second parade");
			return f.ToString();
		}

		// The parade: the movie shakes in on a triangle wave, then every character pops out on
		// a random side with its voice and flies off up and away from its side, gone after 1 s.
		public static string ParadeShakesThenEveryCharacterFliesOff()
		{
			Failures f = new Failures();
			NoticeScreen s = Open(1, RoomsExcept(0));
			RoomHost.Seed(7);
			s.OnBegin();
			f.Check(s.paradeRoot.gameObject.active && !s.paradeCollider.enabled && !s.paradeTapMark.gameObject.active, "parade shown, no tap yet");
			f.Check(!s.paradeTemplate.enabled && !s.paradeMovie.gameObject.active, "template and movie hidden");
			int label = s.paradeMovie.rootClip.GetLabelFrame(GameNames.NoticeParadeLabel);
			f.Check(label > 1 && s.paradeMovie.rootClip.currentFrame == label, "movie stopped at the parade label");
			f.Check(!s.paradeMovie.rootClip.isPlaying, "and not playing");
			Notice.Seconds(1.4f);
			f.Check(!s.paradeMovie.gameObject.active, "movie waits 1.5 s");
			Notice.Seconds(0.15f);
			f.Check(s.paradeMovie.gameObject.active, "movie in");

			float low = 0, high = 0;
			for (float t = 0; t < 1.9f; t += RoomFixtures.Room.FrameTime)
			{
				float x = s.paradeMovie.transform.localPosition.x;
				f.Near(s.ShakeOffset(Time.time), x, 0.01f, "shake at " + Time.time);
				low = Mathf.Min(low, x);
				high = Mathf.Max(high, x);
				Notice.Frames(1);
			}
			f.Check(low >= -20 && low < -12 && high <= 20 && high > 12, "shake swings between -20 and 20: " + low + " .. " + high);
			Notice.Seconds(0.3f);
			f.Near(0, s.paradeMovie.transform.localPosition.x, 0.001f, "settled at the centre");
			Notice.Seconds(0.5f);
			f.Check(!s.paradeMovie.rootClip.looping, "movie re-made without looping");
			Sounds.Take();

			Dictionary<Transform, Flight> flights = new Dictionary<Transform, Flight>();
			List<int> order = new List<int>();
			int left = 0;
			for (float t = 0; t < 11.0f; t += RoomFixtures.Room.FrameTime)
			{
				Notice.Frames(1);
				List<int> sounds = Sounds.Take();
				foreach (Transform child in s.paradeRoot)
				{
					UISprite sprite = child.GetComponent<UISprite>();
					if (sprite == null || child == s.paradeTemplate.transform || child == s.paradeTapArea || flights.ContainsKey(child))
						continue;
					int id = Portraits.IdOf(sprite.GetSpriteName());
					order.Add(id);
					Flight fl = new Flight(child, Time.time);
					flights[child] = fl;
					string c = "character " + id + ": ";
					f.Check(fl.StartX == -100 || fl.StartX == 100, c + "pops out at a side: " + fl.StartX);
					f.Check(fl.Elapsed() < 0.05f, c + "seen in its first frame");
					if (fl.StartX < 0)
						left++;
					f.Check(sprite.enabled, c + "shown");
					f.Near(Portraits.Width(id), child.localScale.x, 0.001f, c + "width");
					f.Near(Portraits.Height(id), child.localScale.y, 0.001f, c + "height");
					int voice = SoundIds.IndexOf(MasterData.Kelmars[id].VoiceName);
					f.Check(sounds.Contains(voice), c + "voice " + voice + " in " + Sounds.Text(sounds));
				}
				foreach (Flight fl in flights.Values)
					f.Append(fl.Check());
			}
			f.Equal(54, order.Count, "every character pops out");
			for (int i = 0; i < order.Count; ++i)
				f.Equal(i + 1, order[i], "order");
			f.Check(left > 10 && left < 44, "both sides used: " + left + " on the left");
			f.Check(s.paradeCollider.enabled && s.paradeTapMark.gameObject.active, "the tap area opens after the last");
			return f.ToString();
		}

		// One parade character's flight: away from its side and upwards while it lasts,
		// destroyed within a frame of 1.0 s.
		class Flight
		{
			readonly Transform t;
			readonly float born;
			public readonly float StartX;
			readonly float startY;
			bool checkedMiddle;
			bool checkedGone;

			public Flight(Transform t, float born)
			{
				this.t = t;
				this.born = born;
				StartX = t.localPosition.x;
				startY = t.localPosition.y;
			}

			public float Elapsed() { return Time.time - born; }

			public string Check()
			{
				float age = Elapsed();
				if (!checkedMiddle && age >= 0.5f)
				{
					checkedMiddle = true;
					if (t == null)
						return "gone before its flight ended; ";
					bool away = StartX < 0 ? t.localPosition.x > StartX + 50 : t.localPosition.x < StartX - 50;
					bool up = t.localPosition.y > startY + 300;
					if (!away || !up)
						return "from " + StartX + " not off and up: " + t.localPosition + "; ";
					// Turned along the path: the left ones lean right (clockwise), the right ones left.
					float z = t.eulerAngles.z;
					bool leans = StartX < 0 ? z > 270 && z < 360 : z > 0 && z < 90;
					if (!leans)
						return "from " + StartX + " turned to " + z + "; ";
				}
				if (!checkedGone && age >= 1.1f)
				{
					checkedGone = true;
					if (t != null)
						return "still there after 1.1 s; ";
				}
				return "";
			}
		}
	}

	// A blinking mark's alpha sampled every frame against its rule: full for 0.5 s, down to
	// 0 over 0.5 s, straight back up over 0.5 s, full again for 0.5 s.
	public static class Blink
	{
		public static string Check(UIWidget mark, string what)
		{
			Failures f = new Failures();
			float start = Time.time;
			bool sawLow = false;
			for (int i = 0; i < 75; ++i)
			{
				float age = Time.time - start;
				float alpha = mark.GetAlpha();
				float expected = -1;
				if (age > 0.05f && age < 0.45f)
					expected = 1;
				else if (age > 0.6f && age < 0.9f)
					expected = 1 - (age - 0.5f) / 0.5f;
				else if (age > 1.1f && age < 1.4f)
					expected = (age - 1.0f) / 0.5f;
				else if (age > 1.6f && age < 1.9f)
					expected = 1;
				else if (age > 2.1f && age < 2.4f)
					expected = 1 - (age - 2.0f) / 0.5f;
				if (expected >= 0)
					f.Near(expected, alpha, 0.15f, what + " alpha at " + age.ToString("0.00"));
				if (alpha < 0.1f)
					sawLow = true;
				Notice.Frames(1);
			}
			f.Check(sawLow, what + " fades out fully");
			return f.ToString();
		}
	}
}
