using System;
using System.Collections.Generic;
using OrvexEngine;

namespace RoomFixtures
{
	// The room's start, its tick and night windows, foods and arrivals.
	public static class ScheduleCases
	{
		const RoomData.RoomID Room1 = RoomData.RoomID.Room1;

		static DateTime Local(int year, int month, int day, int hour, int minute, int second)
		{
			return new DateTime(year, month, day, hour, minute, second, DateTimeKind.Local);
		}

		// A room built at a local moment, with Start run.
		static GameFlowController Started(int room, bool tutorialDone, DateTime local)
		{
			TimeUtil.SetClock(local);
			Room.FreshState(room, tutorialDone);
			GameFlowController c = Room.Build();
			Room.Frames(2);
			Sounds.Take();
			return c;
		}

		static long Now() { return TimeUtil.NowUnixSeconds(); }

		public static string StartWithoutFoodHandsOverToVisitors()
		{
			Failures f = new Failures();
			GameFlowController c = Started(1, true, Local(2026, 3, 10, 10, 0, 0));
			f.Equal(Room1, c.roomId, "room");
			f.Check(c.AreDoorsClosed(), "doors start closed");
			f.Equal(0.0f, c.foodGauge.GetValue(), "gauge empty");
			f.Check(!c.foodMovie.gameObject.active, "table empty");
			f.Equal(120, c.gridCount, "grid");
			Room.Seconds(3);
			f.Equal("[]", Sounds.TakeText(), "closed doors request no sound");
			f.Equal(0L, GameDataManager.GetIdleSeconds(Room1), "no idle seconds behind closed doors");
			// The tick keeps running: opening the doors is heard.
			Room.OpenDoors();
			f.Equal("[5]", Sounds.TakeText(), "opening");
			Room.Seconds(2.5f);
			f.Check(GameDataManager.GetIdleSeconds(Room1) >= 2, "idle seconds counted by the tick loop");
			return f.ToString();
		}

		// Doors by state: the left and right panels' x and whether the parts are shown.
		static void PutDoors(GameFlowController c, float x, bool partsShown)
		{
			c.leftDoor.localPosition = new Vector3(-x, 0, 0);
			c.rightDoor.localPosition = new Vector3(x, 0, 0);
			c.SetDoorPartsActive(partsShown);
		}

		// 25 ticks at one moment, by door state, food and local time: the idle seconds
		// booked and the sounds requested.
		public static string TickTable()
		{
			Failures f = new Failures();
			object[][] rows = {
				// door x, parts shown, food (0 none, 1 running, 2 ended), local hour, minute, second, idle, sounds
				new object[] { 0.0f, true, 0, 10, 0, 0, 0L, "[]" },
				new object[] { 0.05f, true, 0, 10, 0, 0, 0L, "[]" },
				new object[] { 320.0f, false, 0, 10, 0, 0, 5L, "[5]" },
				new object[] { 160.0f, true, 0, 10, 0, 0, 5L, "[5]" },
				new object[] { 320.0f, false, 1, 10, 0, 0, 0L, "[5]" },
				new object[] { 320.0f, false, 2, 10, 0, 0, 5L, "[5]" },
				new object[] { 320.0f, false, 0, 3, 0, 0, 0L, "[5]" },
				new object[] { 320.0f, false, 0, 0, 0, 0, 0L, "[5]" },
				new object[] { 320.0f, false, 0, 8, 0, 0, 0L, "[5]" },
				new object[] { 320.0f, false, 0, 8, 0, 1, 5L, "[5]" },
				new object[] { 320.0f, false, 0, 23, 59, 59, 5L, "[5]" },
			};
			foreach (object[] row in rows)
			{
				string what = "doors " + row[0] + (bool)row[1] + " food " + row[2] + " at " + row[3] + ":" + row[4] + ":" + row[5];
				GameFlowController c = Started(1, true, Local(2026, 3, 10, (int)row[3], (int)row[4], (int)row[5]));
				c.StopCoroutine(GameNames.TickLoop);
				int food = (int)row[2];
				if (food != 0)
				{
					GameDataManager.SetRoomFood(Room1, FoodData.FoodID.Food1);
					GameDataManager.SetFoodStartTime(Room1, Now() - (food == 1 ? 100 : 1000));
				}
				PutDoors(c, (float)row[0], (bool)row[1]);
				for (int i = 0; i < 25; ++i)
					c.Tick();
				f.Equal((long)row[6], GameDataManager.GetIdleSeconds(Room1), what + ": idle seconds");
				f.Equal((string)row[7], Sounds.TakeText(), what + ": sounds");
				f.Check(c.idleAccumulator < 1.0, what + ": whole seconds booked at once");
			}
			return f.ToString();
		}

		// Opening is heard once, closing fully once, moves between half-open positions never.
		public static string DoorSoundSequence()
		{
			Failures f = new Failures();
			GameFlowController c = Started(1, true, Local(2026, 3, 10, 10, 0, 0));
			c.StopCoroutine(GameNames.TickLoop);
			string[] heard = new string[5];
			float[] xs = { 320.0f, 160.0f, 200.0f, 0.0f, 0.02f };
			bool[] shown = { false, true, true, true, true };
			for (int i = 0; i < xs.Length; ++i)
			{
				PutDoors(c, xs[i], shown[i]);
				c.Tick();
				c.Tick();
				heard[i] = Sounds.TakeText();
			}
			f.Equal("[5] [] [] [6] []", string.Join(" ", heard), "open, half, half, closed, still closed");
			return f.ToString();
		}

		// The windows at 23:59:59 and after midnight, on the days the clocks change.
		public static string NightWindowsAcrossSummerTime()
		{
			Failures f = new Failures();
			int[][] days = { new int[] { 2026, 3, 28, 7 }, new int[] { 2026, 10, 24, 9 }, new int[] { 2026, 6, 10, 8 } };
			foreach (int[] day in days)
			{
				string what = day[0] + "-" + day[1] + "-" + day[2];
				GameFlowController c = Started(1, true, Local(day[0], day[1], day[2], 23, 59, 59));
				c.StopCoroutine(GameNames.TickLoop);
				DateTime today = Local(day[0], day[1], day[2], 0, 0, 0);
				f.Equal(TimeUtil.ToUnixSeconds(today), c.nightStartToday, what + ": today's night starts at midnight");
				f.Equal(8 * 3600L, c.nightEndToday - c.nightStartToday, what + ": today's night");
				f.Equal((long)day[3] * 3600, c.nightEndTomorrow - c.nightStartTomorrow, what + ": tomorrow's night, local 00:00-08:00");
				// The doors closed: the old windows stay past midnight.
				TimeUtil.AdvanceClock(2);
				c.Tick();
				f.Equal(TimeUtil.ToUnixSeconds(today), c.nightStartToday, what + ": kept while closed");
				PutDoors(c, 320.0f, false);
				c.Tick();
				f.Equal(TimeUtil.ToUnixSeconds(today.AddDays(1)), c.nightStartToday, what + ": the new day's windows");
				f.Equal(0L, GameDataManager.GetIdleSeconds(Room1), what + ": night");
			}
			return f.ToString();
		}

		// Arrivals due by quarter of food 3 (8 hours, base interval 120 s: 60, 120, 160 and
		// 480 s), from the last arrival to now, worked by hand.
		public static string ArrivalsDueByQuarter()
		{
			Failures f = new Failures();
			TimeUtil.SetClock(Local(2026, 3, 10, 9, 0, 0));
			Room.FreshState(1, true);
			long start = Now() - 30000;
			GameDataManager.SetRoomFood(Room1, FoodData.FoodID.Food3);
			GameDataManager.SetFoodStartTime(Room1, start);
			long[][] rows = {
				// last arrival after start, now after start, present, due
				new long[] { 0, 600, 0, 10 },
				new long[] { 7200, 7800, 0, 5 },
				new long[] { 14400, 15000, 0, 4 },
				new long[] { 21600, 22800, 0, 3 },
				new long[] { 28000, 30000, 0, 1 },
				new long[] { 0, 30000, 0, 16 },
				new long[] { 0, 30000, 3, 13 },
				new long[] { 0, 30000, 18, -2 },
				new long[] { -100, 600, 0, 10 },
				new long[] { 900, 600, 0, 0 },
			};
			foreach (long[] row in rows)
			{
				string what = "last " + row[0] + ", now " + row[1] + ", present " + row[2];
				GameDataManager.SetLastArrivalTime(Room1, row[0] < 0 ? 0 : start + row[0]);
				GameDataManager.ClearRoomCharacters(Room1);
				for (int slot = 1; slot <= row[2]; ++slot)
					GameDataManager.PutRoomCharacter(Room1, slot, 1);
				TimeUtil.SetClockUnixSeconds(start + row[1]);
				f.Equal((int)row[3], GameFlowController.ArrivalsDue(Room1), what);
				f.Equal((int)(row[2] + row[3]), GameFlowController.ExpectedCharacterCount(Room1), what + ": expected count");
			}
			GameDataManager.SetProgressComplete(false);
			f.Equal(0, GameFlowController.ArrivalsDue(Room1), "none during the tutorial");
			return f.ToString();
		}

		// Food 1 of room 1 (900 s, base 30 s, capacity 16): the first arrival 15 s after the
		// food, walking in from an edge; after the clock jumps, every arrival that passed
		// comes at once.
		public static string ArrivalsWhileTheFoodRuns()
		{
			Failures f = new Failures();
			RoomHost.Seed(7);
			GameFlowController c = Started(1, true, Local(2026, 3, 10, 10, 0, 0));
			long placed = Now();
			f.Check(c.PlaceFood(FoodData.FoodID.Food1), "placed");
			f.Equal(placed + 15, c.nextArrivalTime, "first arrival after half the base interval");
			f.Equal(100000 - 30, GameDataManager.GetMoney(), "price paid");
			f.Check(c.IsFoodRunning(), "running");
			TimeUtil.AdvanceClock(12);
			Room.Seconds(1.5f);
			f.Equal(0, Room.CharacterObjects(), "nobody before 15 s");
			TimeUtil.AdvanceClock(2);
			for (int frame = 0; frame < 60 && Room.CharacterObjects() == 0; ++frame)
				Room.Frames(1);
			f.Equal(1, Room.CharacterObjects(), "the first arrival");
			if (c.characters.Count == 1)
			{
				foreach (KelmarBehaviour k in c.characters.Values)
				{
					f.Near(4.0f, Mathf.Abs(k.root.localPosition.x), 0.1f, "walks in from an edge");
					f.Equal(KelmarBehaviour.KelmarAction.Arrive, k.action, "arriving");
				}
			}
			f.Equal(1, GameDataManager.GetRoomCharacterCount(Room1), "saved");
			f.Equal(1, GameDataManager.GetArrivalsSinceFood(Room1), "counted");
			f.Check(c.foodGauge.GetValue() < 1.0f && c.foodGauge.GetValue() > 0.95f, "gauge follows the food: " + c.foodGauge.GetValue());
			// A pause of 80 s: the arrivals at 30, 45, ... 90 s come together, 15 s apart by
			// the interval of the moment.
			TimeUtil.AdvanceClock(80);
			Room.Seconds(1.5f);
			f.Equal(6, Room.CharacterObjects(), "the passed arrivals at once");
			f.Check(c.nextArrivalTime > Now(), "next arrival in the future");
			return f.ToString();
		}

		// After eight hours away with food 3: arrivals up to the food's end and the free
		// capacity, standing (no walk-in), the food resting on the table; the food over, the
		// room hands over to visitors without more arrivals.
		public static string CatchUpAfterHoursAway()
		{
			Failures f = new Failures();
			TimeUtil.SetClock(Local(2026, 3, 10, 20, 0, 0));
			Room.FreshState(1, true);
			GameDataManager.SetRoomFood(Room1, FoodData.FoodID.Food3);
			GameDataManager.SetFoodStartTime(Room1, Now() - 2 * 3600);
			GameDataManager.PutRoomCharacter(Room1, 1, 2);
			GameDataManager.PutRoomCharacter(Room1, 2, 3);
			GameFlowController c = Room.Build();
			Room.Frames(2);
			f.Equal(16, Room.CharacterObjects(), "capacity reached");
			f.Equal(16, GameDataManager.GetRoomCharacterCount(Room1), "saved");
			int walking = 0;
			foreach (KelmarBehaviour k in c.characters.Values)
			{
				if (k.action == KelmarBehaviour.KelmarAction.Arrive)
					walking++;
			}
			f.Equal(0, walking, "no walk-in");
			f.Check(c.foodMovie.gameObject.active && c.foodMovie.startLabel == GameNames.IdleLabel, "the food rests on the table");
			f.Check(c.foodGauge.GetValue() > 0.7f && c.foodGauge.GetValue() < 0.8f, "gauge at three quarters: " + c.foodGauge.GetValue());

			TimeUtil.SetClock(Local(2026, 3, 11, 9, 0, 0));
			Room.FreshState(1, true);
			GameDataManager.SetRoomFood(Room1, FoodData.FoodID.Food3);
			long start = Now() - 9 * 3600;
			GameDataManager.SetFoodStartTime(Room1, start);
			GameDataManager.SetLastArrivalTime(Room1, start + 28000);
			c = Room.Build();
			Room.Frames(2);
			f.Equal(1, Room.CharacterObjects(), "only the arrival before the food's end");
			f.Check(!c.foodMovie.gameObject.active, "the ended food is hidden");
			Room.Seconds(3);
			f.Equal(1, Room.CharacterObjects(), "no arrival after the end");
			return f.ToString();
		}

		// The tutorial not complete: the saved room is cleared at start, the food runs and
		// its gauge moves, nobody arrives.
		public static string TutorialRoomStartsEmpty()
		{
			Failures f = new Failures();
			TimeUtil.SetClock(Local(2026, 3, 10, 10, 0, 0));
			Room.FreshState(1, false);
			GameDataManager.PutRoomCharacter(Room1, 1, 2);
			GameDataManager.PutRoomCharacter(Room1, 2, 3);
			GameDataManager.PutRoomVisitor(Room1, 1, ObasanData.ObasanID.Obasan1);
			GameFlowController c = Room.Build();
			Room.Frames(2);
			f.Equal(0, Room.CharacterObjects(), "characters destroyed");
			f.Equal(0, GameDataManager.GetRoomCharacterCount(Room1), "saved characters cleared");
			f.Equal(0, GameDataManager.GetRoomVisitorCount(Room1), "saved visitors cleared");
			f.Equal(0, c.characters.Count + c.visitors.Count, "maps emptied");
			c.PlaceFood(FoodData.FoodID.Food1);
			TimeUtil.AdvanceClock(120);
			Room.Seconds(2);
			f.Equal(0, Room.CharacterObjects(), "nobody arrives");
			f.Check(c.IsFoodRunning() && c.foodGauge.GetValue() < 0.9f, "the food runs");
			return f.ToString();
		}

		// A saved room of 26 characters and three visitors: 24 restored, the excess deleted;
		// visitors on live characters block them, the one without a character stays saved.
		public static string SavedRoomRestored()
		{
			Failures f = new Failures();
			TimeUtil.SetClock(Local(2026, 3, 10, 10, 0, 0));
			Room.FreshState(1, true);
			for (int slot = 1; slot <= 26; ++slot)
				GameDataManager.PutRoomCharacter(Room1, slot, 1 + slot % 4);
			GameDataManager.PutRoomVisitor(Room1, 2, ObasanData.ObasanID.Obasan1);
			GameDataManager.PutRoomVisitor(Room1, 5, ObasanData.ObasanID.Obasan1);
			GameDataManager.PutRoomVisitor(Room1, 26, ObasanData.ObasanID.Obasan1);
			GameFlowController c = Room.Build();
			Room.Frames(2);
			f.Equal(24, Room.CharacterObjects(), "character objects");
			f.Equal(24, GameDataManager.GetRoomCharacterCount(Room1), "saved characters");
			f.Check(!GameDataManager.RoomHasCharacterSlot(Room1, 25) && !GameDataManager.RoomHasCharacterSlot(Room1, 26), "excess removed");
			f.Equal(2, c.visitors.Count, "visitors restored");
			f.Equal(3, GameDataManager.GetRoomVisitorCount(Room1), "the visitor without its character stays saved");
			f.Check(c.characters[2].blocked && c.characters[5].blocked && !c.characters[3].blocked, "visited characters blocked");
			KelmarBehaviour k = c.characters[7];
			f.Equal(1 + 7 % 4, k.characterId, "ids restored by slot");
			f.Check(k.action != KelmarBehaviour.KelmarAction.Arrive, "restored characters do not walk in");
			return f.ToString();
		}

		// With a character table whose first room has only zero weights nobody can arrive:
		// nothing is counted or saved, and the loop goes on once characters have weight again.
		public static string NoCandidateNoArrival()
		{
			Failures f = new Failures();
			GameFlowController c = Started(1, true, Local(2026, 3, 10, 10, 0, 0));
			Dictionary<int, KelmarParameters> table = MasterData.BuildKelmarTable();
			foreach (KelmarParameters k in table.Values)
			{
				if (k.RoomId == Room1)
					k.Weights = new int[6];
			}
			MasterData.ReplaceKelmarTable(table);
			c.PlaceFood(FoodData.FoodID.Food1);
			int slotBefore = GameDataManager.GetArrivalCount(Room1);
			TimeUtil.AdvanceClock(40);
			Room.Seconds(2);
			f.Equal(0, Room.CharacterObjects(), "nobody");
			f.Equal(slotBefore, GameDataManager.GetArrivalCount(Room1), "no slot taken");
			f.Equal(0, GameDataManager.GetArrivalsSinceFood(Room1), "nothing counted");
			f.Equal(0, GameDataManager.GetRoomCharacterCount(Room1), "nothing saved");
			MasterData.ResetTables();
			TimeUtil.AdvanceClock(20);
			Room.Seconds(2);
			f.Check(Room.CharacterObjects() >= 1, "the loop goes on");
			return f.ToString();
		}

		// Capacity 24, quota 3: over many seeded foods every food brings three rare ones,
		// around the 8th, 16th and 24th arrival, give or take one, with both shifts seen.
		public static string RareArrivalsSpread()
		{
			Failures f = new Failures();
			bool early = false, late = false;
			for (int seed = 1; seed <= 300; ++seed)
			{
				RoomHost.Seed(seed);
				List<int> rare = new List<int>();
				for (int arrival = 0; arrival < 24; ++arrival)
				{
					if (GameFlowController.ShouldPickRare(24, 3, arrival, rare.Count))
						rare.Add(arrival + 1);
				}
				if (rare.Count != 3)
				{
					f.Equal(3, rare.Count, "rare arrivals of seed " + seed);
					continue;
				}
				for (int k = 0; k < 3; ++k)
				{
					int offset = rare[k] - 8 * (k + 1);
					f.Check(offset >= -1 && offset <= 1, "seed " + seed + ": rare " + (k + 1) + " at arrival " + rare[k]);
					early |= offset < 0;
					late |= offset > 0;
				}
			}
			f.Check(early && late, "shifted both ways");
			f.Check(!GameFlowController.ShouldPickRare(24, 3, 24, 0), "no rare beyond the capacity");
			f.Check(!GameFlowController.ShouldPickRare(24, 3, 20, 3), "none beyond the quota");
			return f.ToString();
		}
	}
}
