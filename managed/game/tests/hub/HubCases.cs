using System;
using System.Collections.Generic;
using OrvexEngine;
using GamePlaceholders;
using RoomFixtures;
using RoomScene = RoomFixtures.Room;
using UiKitFixtures;
using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

namespace HubFixtures
{
	// The hub's pages and strip.
	public static class PageCases
	{
		static readonly DateTime Noon = new DateTime(2026, 3, 10, 12, 0, 0, DateTimeKind.Local);

		static RoomSelectScreen Built(int[] unlocked, int page)
		{
			TimeUtil.SetClock(Noon);
			Hub.FreshState(unlocked, 0, 0, page);
			return Hub.Build();
		}

		static bool Active(Transform t) { return t.gameObject.active; }

		// Two pages while a room of 1 to 8 is locked (room 9's page parked outside the grid
		// with its touch switched off), three when all of them are open; the saved page is
		// reached at once.
		public static string PagesByUnlockedRooms()
		{
			Failures f = new Failures();
			object[][] rows = {
				// unlocked rooms, saved page -> pages, page shown, left arrow, right arrow
				new object[] { Hub.Rooms(1, 7), 1, 2, 1, false, true },
				new object[] { Hub.Rooms(1, 7), 2, 2, 2, true, false },
				new object[] { Hub.Rooms(1, 7), 3, 2, 2, true, false },
				new object[] { Hub.Rooms(1, 8), 3, 3, 3, true, false },
				new object[] { Hub.Rooms(1, 8), 2, 3, 2, true, true },
				new object[] { Hub.Rooms(1, 9), 0, 3, 1, false, true },
				new object[] { new int[] { 1, 2, 3, 4, 5, 6, 7, 9 }, 2, 2, 2, true, false },
			};
			foreach (object[] row in rows)
			{
				int[] rooms = (int[])row[0];
				int saved = (int)row[1], pages = (int)row[2], shown = (int)row[3];
				string what = rooms.Length + " rooms open ending with " + rooms[rooms.Length - 1] + ", page " + saved + " saved";
				RoomSelectScreen s = Built(rooms, saved);
				f.Equal(pages, s.pageCount, what + ": pages");
				Transform page3 = s.page3;
				bool third = pages == 3;
				f.Check(page3.parent == (third ? s.pageGrid : s.pageHolder), what + ": third page's parent");
				f.Equal(third, Active(page3), what + ": third page active");
				f.Equal(third, page3.GetComponent<Collider>().enabled, what + ": third page's collider");
				f.Equal(third, page3.GetComponent<UIColorFeedback>().enabled, what + ": third page's button");
				f.Equal(shown, s.GetCurrentPage(), what + ": page shown");
				f.Near(-Hub.PageWidth * (shown - 1), Hub.StripX(), 0.01f, what + ": strip rests on it");
				f.Equal(1000.0f, Hub.Spring().strength, what + ": reached without animation");
				f.Equal((bool)row[4], Active(s.leftArrow), what + ": left arrow");
				f.Equal((bool)row[5], Active(s.rightArrow), what + ": right arrow");
				f.Equal(shown, s.currentPage, what + ": current page");
			}
			return f.ToString();
		}

		// The page read from the strip's x: halves away from zero, never outside the pages;
		// settled within 10 of a page's rest.
		public static string PageFromTheStripPosition()
		{
			Failures f = new Failures();
			RoomSelectScreen s = Built(Hub.Rooms(1, 9), 1);
			object[][] rows = {
				// strip x, page count -> page, settled
				new object[] { 300f, 3, 1, false },
				new object[] { 10f, 3, 1, true },
				new object[] { 0f, 3, 1, true },
				new object[] { -10f, 3, 1, true },
				new object[] { -10.5f, 3, 1, false },
				new object[] { -319.9f, 3, 1, false },
				new object[] { -320f, 3, 2, false },
				new object[] { -630f, 3, 2, true },
				new object[] { -1290f, 3, 3, true },
				new object[] { -1291f, 3, 3, false },
				new object[] { -5000f, 3, 3, false },
				new object[] { -1280f, 2, 2, false },
				new object[] { -650f, 2, 2, true },
			};
			foreach (object[] row in rows)
			{
				float x = (float)row[0];
				s.pageCount = (int)row[1];
				TransformUtil.SetLocalX(Hub.Strip(), x);
				string what = "x " + x + " of " + s.pageCount + " pages";
				f.Equal((int)row[2], s.GetCurrentPage(), what + ": page");
				f.Equal((bool)row[3], s.IsSettled(), what + ": settled");
			}
			return f.ToString();
		}

		// Dragging the strip with a finger and letting go: the centring springs it to the
		// nearest page and its arrival refreshes the page, the sound, the saved index and the
		// arrows; past either end the page stays within the pages.
		public static string DragAndSettle()
		{
			Failures f = new Failures();
			RoomSelectScreen s = Built(Hub.Rooms(1, 8), 1);
			Hub.Drag(-400, true);
			f.Check(Hub.Springing(), "released, the strip springs");
			f.Equal(8.0f, Hub.Spring().strength, "with the centring's strength");
			Hub.Settle();
			f.Check(!Hub.Springing(), "the spring arrived");
			f.Near(-640, Hub.StripX(), 0.01f, "page 2's rest");
			f.Equal(2, s.currentPage, "page 2 current");
			f.Equal(2, GameDataManager.GetRoomSelectIndex(), "page 2 saved");
			f.Equal("[4]", Sounds.TakeText(), "the page sound");
			f.Check(Active(s.leftArrow) && Active(s.rightArrow), "both arrows on the middle page");

			Hub.Drag(-150, true);
			Hub.Settle();
			f.Near(-640, Hub.StripX(), 0.01f, "a short drag springs back");
			f.Equal("[]", Sounds.TakeText(), "no page sound without a page change");

			Hub.Drag(-1200, false);
			f.Check(Hub.StripX() < -1280, "dragged past the last page: " + Hub.StripX());
			f.Equal(3, s.GetCurrentPage(), "past the last page the page is the last");
			RoomScene.Seconds(0.2f);
			f.Equal(3, s.currentPage, "the watch shows the page under the held finger");
			f.Equal(3, GameDataManager.GetRoomSelectIndex(), "and saves it");
			f.Check(!Active(s.rightArrow), "without the next arrow");
			Hub.Release(-1200);
			Hub.Settle();
			f.Near(-1280, Hub.StripX(), 0.01f, "back on the last page");
			f.Equal(3, s.currentPage, "page 3 current");
			f.Check(Active(s.leftArrow) && !Active(s.rightArrow), "no right arrow on the last page");

			Hub.Drag(1700, false);
			f.Check(Hub.StripX() > 0, "dragged past the first page: " + Hub.StripX());
			f.Equal(1, s.GetCurrentPage(), "past the first page the page is the first");
			Hub.Release(1700);
			Hub.Settle();
			f.Near(0, Hub.StripX(), 0.01f, "back on the first page");
			f.Check(!Active(s.leftArrow) && Active(s.rightArrow), "no left arrow on the first page");
			Sounds.Take();
			return f.ToString();
		}

		// The arrows move a page at a time, animated, and stop at the ends.
		public static string ArrowsMoveAPage()
		{
			Failures f = new Failures();
			RoomSelectScreen s = Built(Hub.Rooms(1, 9), 1);
			Hub.TapNext();
			f.Equal(8.0f, Hub.Spring().strength, "animated");
			Hub.Settle();
			f.Near(-640, Hub.StripX(), 0.01f, "next: page 2");
			f.Equal(2, GameDataManager.GetRoomSelectIndex(), "saved");
			Hub.TapNext();
			Hub.Settle();
			f.Near(-1280, Hub.StripX(), 0.01f, "next: page 3");
			f.Check(!Active(s.rightArrow), "the next arrow goes on the last page");
			s.OnNextButton();
			Hub.Settle();
			f.Near(-1280, Hub.StripX(), 0.01f, "no page after the last");
			Hub.TapPrev();
			Hub.Settle();
			f.Near(-640, Hub.StripX(), 0.01f, "previous: page 2");
			f.Equal("[4]", Sounds.TakeText(), "a page sound per change");
			return f.ToString();
		}

		// A room touched while the strip still moves is ignored; once a room is entered no
		// room button, arrow or drag moves anything.
		public static string ButtonsIgnoredWhileMovingAndAfterTheZoom()
		{
			Failures f = new Failures();
			RoomSelectScreen s = Built(Hub.Rooms(1, 9), 1);
			Hub.TapNext();
			RoomScene.Frames(1);
			f.Check(!s.IsSettled(), "the strip is on its way");
			s.OnRoom5Button();
			s.OnRoom2Button();
			Hub.Settle();
			f.Equal("[4]", Sounds.TakeText(), "only the page sound");
			f.Check(!s.busy && !s.dialogRoot.gameObject.active, "nothing entered or opened");

			Hub.TapRoom(5);
			f.Equal("[3]", Sounds.TakeText(), "room 5's door");
			f.Check(s.busy, "entering");
			f.Check(!s.dragBehaviour.enabled, "the strip can no longer be dragged");
			Hub.TapRoom(6);
			s.OnRoom9Button();
			Hub.TapNext();
			Hub.Drag(-300, true);
			RoomScene.Frames(3);
			f.Equal("[]", Sounds.TakeText(), "no other room answers");
			f.Near(-640, Hub.StripX(), 0.01f, "the strip stays");
			RoomScene.Seconds(1.2f);
			f.Equal("Room", string.Join(",", Hub.Levels.Requested.ToArray()), "one scene change, to the room");
			f.Equal(RoomData.RoomID.Room5, GameDataManager.GetCurrentRoom(), "room 5 current");
			return f.ToString();
		}

		// Touching an open room: its door, the zoom of its picture to the screen's size, the
		// room scene; room 1 reports the tutorial's action first.
		public static string EnteringEachRoom()
		{
			Failures f = new Failures();
			string[] doors = { "", "[3]", "[3]", "[2]", "[2]", "[3]", "[3]", "[2]", "[2]", "[3]" };
			for (int room = 1; room <= 9; ++room)
			{
				string what = "room " + room;
				RoomSelectScreen s = Built(Hub.Rooms(1, 9), Hub.PageOf(room));
				f.Check(Hub.ButtonOf(room).Find(GameNames.RoomPicture).GetComponent<UIColorFeedback>().enabled, what + ": the picture's touch on");
				Hub.TapRoom(room);
				f.Equal(doors[room], Sounds.TakeText(), what + ": door");
				f.Equal(room == 1, Hub.Tutorial(2), what + ": tutorial action 2");
				f.Equal((RoomData.RoomID)room, GameDataManager.GetCurrentRoom(), what + ": current room");
				Transform picture = Hub.ButtonOf(room).Find(GameNames.RoomPicture);
				f.Check(!picture.GetComponent<UIColorFeedback>().enabled, what + ": the picture's touch off");
				f.Near(-3000, picture.localPosition.z, 0.01f, what + ": picture in front");
				foreach (UIWidget w in picture.GetComponentsInChildren<UIWidget>())
					f.Equal(w.gameObject.name == GameNames.RoomBackdrop ? 199 : 200, w.GetDepth(), what + ": depth of " + w.gameObject.name);
				RoomScene.Seconds(0.2f);
				float half = Way(picture.localScale.x, 1, 1013.0f / 200);
				f.Check(half > 0.4f && half < 0.7f, what + ": half way after 0.2 s: " + half);
				RoomScene.Seconds(0.3f);
				// The zoom's last step falls within a frame of its end; the scene replaces it.
				Vector3 b = Hub.ButtonPlaces[room];
				float[] ways = {
					Way(picture.localPosition.x, 0, -b.x), Way(picture.localPosition.y, 0, -b.y),
					Way(picture.localScale.x, 1, 1013.0f / 200), Way(picture.localScale.y, 1, 1136.0f / 300),
				};
				foreach (float way in ways)
					f.Check(way > 0.9f && way <= 1.0001f, what + ": zoomed to the screen's size round the room: " + way);
				f.Near(ways[2], ways[3], 1e-3f, what + ": width and height together");
				RoomScene.Seconds(0.7f);
				f.Equal("Room", string.Join(",", Hub.Levels.Requested.ToArray()), what + ": the room scene");
			}
			return f.ToString();
		}

		// How far a value went from its start to its end; NaN when they are one.
		static float Way(float value, float from, float to) { return from == to ? (value == from ? 1 : float.NaN) : (value - from) / (to - from); }

		// Room 9 unlocked while another room is locked does nothing (its page is hidden, so
		// only a stray call reaches it).
		public static string RoomNineWaitsForTheOthers()
		{
			Failures f = new Failures();
			RoomSelectScreen s = Built(new int[] { 1, 2, 3, 4, 5, 6, 7, 9 }, 2);
			s.OnRoom9Button();
			RoomScene.Seconds(1.2f);
			f.Equal("[]", Sounds.TakeText(), "no sound");
			f.Check(!s.busy && !s.dialogRoot.gameObject.active && Hub.Levels.Requested.Count == 0, "nothing happens");
			return f.ToString();
		}
	}

	// The overlays of the room buttons.
	public static class OverlayCases
	{
		// Room, characters present, food (0 none) and how long it has run (a share of its
		// duration) -> food gauge, empty mark, bar x, fill, icon sprite, icon black.
		static readonly object[][] Rows = {
			new object[] { 1, 0, 0, 0f, 0f, true, 0f, 1f, "crowd_a", true },
			new object[] { 2, 3, 1, 0.25f, 0.75f, false, 0f, 1f, "crowd_a", true },
			new object[] { 3, 4, 1, 1.5f, 0f, true, 15f, 0.75f, "crowd_a", false },
			new object[] { 4, 7, 2, 0.5f, 0.5f, false, 15f, 0.75f, "crowd_a", false },
			new object[] { 5, 8, 0, 0f, 0f, true, 15f, 0.75f, "crowd_b", false },
			new object[] { 6, 11, 0, 0f, 0f, true, 15f, 0.75f, "crowd_b", false },
			new object[] { 7, 12, 0, 0f, 0f, true, 15f, 0.75f, "crowd_c", false },
		};

		public static string LockedAndOpenRooms()
		{
			Failures f = new Failures();
			TimeUtil.SetClock(new DateTime(2026, 3, 10, 12, 0, 0, DateTimeKind.Local));
			Hub.FreshState(Hub.Rooms(1, 7), 0, 0, 1);
			long now = TimeUtil.NowUnixSeconds();
			foreach (object[] row in Rows)
			{
				RoomData.RoomID room = (RoomData.RoomID)(int)row[0];
				for (int slot = 0; slot < (int)row[1]; ++slot)
					GameDataManager.PutRoomCharacter(room, slot, 1);
				FoodData.FoodID food = (FoodData.FoodID)(int)row[2];
				if (food == FoodData.FoodID.None)
					continue;
				long ran = (long)((float)row[3] * FoodData.GetDuration(room, food));
				GameDataManager.SetRoomFood(room, food);
				GameDataManager.SetFoodStartTime(room, now - ran);
				// The last arrival now: no more are due.
				GameDataManager.SetLastArrivalTime(room, now);
			}
			// Room 2's crowd grows by the arrivals due since its last one.
			GameDataManager.SetLastArrivalTime(RoomData.RoomID.Room2, now - FoodData.GetDuration(RoomData.RoomID.Room2, FoodData.FoodID.Food1) / 4);
			int due = GameFlowController.ArrivalsDue(RoomData.RoomID.Room2);
			f.Check(due >= 1, "arrivals due in room 2: " + due);
			RoomSelectScreen s = Hub.Build();

			foreach (object[] row in Rows)
			{
				int room = (int)row[0];
				string what = "room " + room;
				Transform status = Hub.Overlay(room, GameNames.StatusOverlayPrefix);
				f.Check(status != null && Hub.Overlay(room, GameNames.LockedOverlayPrefix) == null, what + ": a status overlay, no lock");
				if (status == null)
					continue;
				f.Near(-50, status.localPosition.x, 0.01f, what + ": status x");
				f.Near(-124, status.localPosition.y, 0.01f, what + ": status y");
				f.Near((float)row[4], status.GetComponent<UIValueSlider>().GetValue(), 0.002f, what + ": food gauge");
				f.Equal((bool)row[5], status.Find(GameNames.FoodEmptyMark).GetComponent<UISprite>().enabled, what + ": empty mark");
				float x = (float)row[6];
				string sprite = (string)row[8];
				if (room == 2)
				{
					// Three present and the arrivals due: split once they reach four.
					x = 3 + due >= 4 ? 15 : 0;
					sprite = 3 + due < 8 ? "crowd_a" : 3 + due < 12 ? "crowd_b" : "crowd_c";
				}
				UIFillSprite left = status.Find(GameNames.CrowdBarLeft).GetComponent<UIFillSprite>();
				UIFillSprite right = status.Find(GameNames.CrowdBarRight).GetComponent<UIFillSprite>();
				f.Near(-x, left.transform.localPosition.x, 0.01f, what + ": left bar");
				f.Near(x, right.transform.localPosition.x, 0.01f, what + ": right bar");
				float fill = x == 0 ? 1 : 0.75f;
				f.Near(fill, left.GetFillAmount(), 1e-5f, what + ": left fill");
				f.Near(fill, right.GetFillAmount(), 1e-5f, what + ": right fill");
				UISprite icon = status.Find(GameNames.CrowdIcon).GetComponent<UISprite>();
				f.Equal(sprite, icon.GetSpriteName(), what + ": crowd icon");
				Color c = icon.GetColor();
				bool black = c.r == 0 && c.g == 0 && c.b == 0 && c.a == 1;
				f.Equal(x == 0, black, what + ": icon black only when the crowd is small");
			}
			for (int room = 8; room <= 9; ++room)
			{
				string what = "room " + room;
				Transform locked = Hub.Overlay(room, GameNames.LockedOverlayPrefix);
				f.Check(locked != null && Hub.Overlay(room, GameNames.StatusOverlayPrefix) == null, what + ": a lock, no status");
				if (locked == null)
					continue;
				f.Near(-4, locked.localPosition.x, 0.01f, what + ": lock x");
				f.Near(9, locked.localPosition.y, 0.01f, what + ": lock y");
				SwfMovieBehaviour movie = locked.GetComponent<SwfMovieBehaviour>();
				f.Check(movie.startLabel == GameNames.LockLabel && !movie.loop, what + ": the lock's frame, not looping");
				f.Check(movie.rootClip != null && movie.rootClip.currentFrame == 1, what + ": on the lock label's frame");
			}
			f.Check(s.statusTemplate == null && s.lockedTemplate == null, "the templates are gone");
			return f.ToString();
		}
	}

	// The unlock dialog.
	public static class DialogCases
	{
		static readonly DateTime Noon = new DateTime(2026, 3, 10, 12, 0, 0, DateTimeKind.Local);

		static bool Active(Transform t) { return t.gameObject.active; }

		static RoomSelectScreen Built(int[] unlocked, int money, int score, int page)
		{
			TimeUtil.SetClock(Noon);
			Hub.FreshState(unlocked, money, score, page);
			return Hub.Build();
		}

		// The two modes on both sides of room 2's needs (50 money, score 60), and the close
		// buttons of each.
		public static string ModesByMoneyAndScore()
		{
			Failures f = new Failures();
			object[][] rows = {
				// money, score -> mode
				new object[] { 50, 60, 2 },
				new object[] { 49, 60, 1 },
				new object[] { 50, 59, 1 },
				new object[] { 0, 0, 1 },
				new object[] { 5000, 5000, 2 },
			};
			foreach (object[] row in rows)
			{
				int money = (int)row[0], score = (int)row[1], mode = (int)row[2];
				string what = "money " + money + ", score " + score;
				RoomSelectScreen s = Built(new int[] { 1 }, money, score, 1);
				f.Check(!Active(s.dialogRoot), what + ": closed after start");
				Hub.TapRoom(2);
				f.Equal("[15]", Sounds.TakeText(), what + ": the dialog's sound");
				f.Equal(mode, s.dialogMode, what + ": mode");
				f.Equal(RoomData.RoomID.Room2, s.dialogRoom, what + ": room");
				f.Check(Active(s.dialogRoot) && Active(s.titleLabel.transform), what + ": open with its title");
				f.Equal("Price 50", s.priceLabel.GetText(), what + ": price");
				f.Equal("Score 60", s.scoreLabel.GetText(), what + ": score");
				f.Equal(mode == 2, Active(s.questionLabel.transform), what + ": question");
				f.Equal(mode == 1, Active(s.shortfallButtons), what + ": shortfall buttons");
				f.Equal(mode == 2, Active(s.unlockButtonsA) && Active(s.unlockButtonsB), what + ": unlock buttons");
				RoomScene.Seconds(0.2f);
				f.Near(1, s.dialogPanel.localScale.x, 1e-4f, what + ": grown");
				if (mode == 1)
					Hub.TapCancelA();
				else
					Hub.TapCancelB();
				f.Equal(mode == 1 ? "[9]" : "[10]", Sounds.TakeText(), what + ": the close sound");
				f.Check(Active(s.dialogRoot), what + ": shrinking");
				RoomScene.Seconds(0.2f);
				f.Check(!Active(s.dialogRoot), what + ": closed after the shrink");
				f.Near(0.01f, s.dialogPanel.localScale.x, 1e-4f, what + ": shrunk");
				f.Check(!GameDataManager.IsRoomUnlocked(RoomData.RoomID.Room2) && GameDataManager.GetMoney() == money, what + ": nothing spent");
			}
			return f.ToString();
		}

		// Confirming re-checks the needs, then spends, unlocks, saves and plays the opening.
		public static string ConfirmRechecksSpendsAndSaves()
		{
			Failures f = new Failures();
			MemoryStore store = Hub.FreshState(new int[] { 1 }, 80, 60, 1);
			TimeUtil.SetClock(Noon);
			RoomSelectScreen s = Hub.Build();
			Hub.TapRoom(2);
			RoomScene.Seconds(0.2f);
			Sounds.Take();
			f.Equal(2, s.dialogMode, "mode 2");
			GameDataManager.SpendMoney(40);
			Hub.TapOk();
			f.Check(Active(s.dialogRoot) && !GameDataManager.IsRoomUnlocked(RoomData.RoomID.Room2), "short of money now: the dialog stays");
			f.Equal(40, GameDataManager.GetMoney(), "nothing spent");
			GameDataManager.AddMoney(20, false);
			SwfMovieBehaviour lockMovie = Hub.Overlay(2, GameNames.LockedOverlayPrefix).GetComponent<SwfMovieBehaviour>();
			Hub.TapOk();
			f.Equal(10, GameDataManager.GetMoney(), "the price spent");
			f.Check(GameDataManager.IsRoomUnlocked(RoomData.RoomID.Room2), "unlocked");
			f.Equal(1, store.GetInt(GameDataManager.IdKey(GameNames.KeyRoomUnlocked, 2), 0), "saved unlocked");
			f.Equal(10, store.GetInt(GameNames.KeyMoney, -1), "saved money");
			f.Equal("[1]", Sounds.TakeText(), "the unlock sound");
			f.Check(lockMovie.startLabel == "" && !lockMovie.loop, "the lock plays its opening once");
			RoomScene.Seconds(0.2f);
			f.Check(!Active(s.dialogRoot), "the dialog closed");
			RoomScene.Seconds(4.5f);
			f.Check(Hub.Overlay(2, GameNames.LockedOverlayPrefix) != null, "the lock still there before five seconds");
			RoomScene.Seconds(0.5f);
			f.Check(Hub.Overlay(2, GameNames.LockedOverlayPrefix) == null, "and gone after them");
			s.dialogRoom = RoomData.RoomID.None;
			s.dialogMode = 2;
			s.OnDialogOk();
			f.Equal(10, GameDataManager.GetMoney(), "no room, nothing spent");
			return f.ToString();
		}

		// Opening the last of rooms 1 to 8 shows the third page at once.
		public static string LastRoomShowsTheThirdPage()
		{
			Failures f = new Failures();
			RoomSelectScreen s = Built(Hub.Rooms(1, 7), 4000, 2800, 2);
			f.Equal(2, s.pageCount, "two pages");
			f.Check(!Active(s.rightArrow), "no next arrow");
			Hub.TapRoom(8);
			RoomScene.Seconds(0.2f);
			Hub.TapOk();
			f.Check(GameDataManager.IsRoomUnlocked(RoomData.RoomID.Room8), "room 8 open");
			f.Equal(3, s.pageCount, "three pages");
			f.Check(s.page3.parent == s.pageGrid && Active(s.page3) && s.page3.GetComponent<Collider>().enabled, "the third page in the grid");
			f.Check(Active(s.rightArrow), "the next arrow on page 2");
			RoomScene.Seconds(0.3f);
			Sounds.Take();
			Hub.TapNext();
			Hub.Settle();
			f.Near(-1280, Hub.StripX(), 0.01f, "page 3 reached");
			Sounds.Take();
			Hub.TapRoom(9);
			f.Check(Active(s.dialogRoot) && s.dialogRoom == RoomData.RoomID.Room9 && s.dialogMode == 1, "room 9's dialog, short of its needs");
			f.Equal("Price 6000", s.priceLabel.GetText(), "room 9's price");
			return f.ToString();
		}

		// The unlock, saved to the player preferences; a second process reads them back.
		public static string UnlockIntoThePreferences()
		{
			Failures f = new Failures();
			PlayerPrefs.DeleteAll();
			PrefsStore.Backend = null;
			Hub.SetState(new int[] { 1 }, 500, 600, 1);
			TimeUtil.SetClock(Noon);
			RoomSelectScreen s = Hub.Build();
			Hub.TapRoom(3);
			RoomScene.Seconds(0.2f);
			Hub.TapOk();
			f.Check(GameDataManager.IsRoomUnlocked(RoomData.RoomID.Room3), "room 3 open");
			f.Equal(350, GameDataManager.GetMoney(), "money after the price");
			Hub.TearDown();
			return f.ToString();
		}

		public static string ReadBackUnlock()
		{
			Failures f = new Failures();
			PrefsStore.Backend = null;
			GameDataManager.Unload();
			f.Check(GameDataManager.IsRoomUnlocked(RoomData.RoomID.Room3), "room 3 open");
			f.Check(!GameDataManager.IsRoomUnlocked(RoomData.RoomID.Room2), "room 2 still locked");
			f.Equal(350, GameDataManager.GetMoney(), "money");
			f.Equal(600, GameDataManager.GetScore(), "score");
			return f.ToString();
		}
	}
}
