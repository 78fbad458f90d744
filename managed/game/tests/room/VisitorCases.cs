using System;
using System.Collections.Generic;
using OrvexEngine;

namespace RoomFixtures
{
	// When visitors come, to whom, and what a visitor does when touched.
	public static class VisitorCases
	{
		const RoomData.RoomID Room1 = RoomData.RoomID.Room1;

		static DateTime Local(int year, int month, int day, int hour, int minute)
		{
			return new DateTime(year, month, day, hour, minute, 0, DateTimeKind.Local);
		}

		static long Unix(DateTime local) { return TimeUtil.ToUnixSeconds(local); }

		// A room of `count` characters whose food 2 (one hour, visitor interval 120 s) ended
		// at `foodEnd`, built at `now`.
		static GameFlowController RoomAfterFood(DateTime now, DateTime foodEnd, int count)
		{
			TimeUtil.SetClock(now);
			Room.FreshState(1, true);
			GameDataManager.SetRoomFood(Room1, FoodData.FoodID.Food2);
			GameDataManager.SetFoodStartTime(Room1, Unix(foodEnd) - 3600);
			GameDataManager.SetLastArrivalTime(Room1, Unix(foodEnd));
			for (int slot = 1; slot <= count; ++slot)
				GameDataManager.PutRoomCharacter(Room1, slot, 1 + slot % 3);
			GameFlowController c = Room.Build();
			Room.Frames(2);
			Sounds.Take();
			return c;
		}

		// The next visitor by the food's end or the last visit, the idle seconds and the night
		// (00:00-08:00, shorter on the day summer time starts).
		public static string NextVisitorTimes()
		{
			Failures f = new Failures();
			object[][] rows = {
				// clock, food end, idle, visits, last visitor, chased off, expected
				new object[] { Local(2026, 3, 10, 23, 30), Local(2026, 3, 10, 23, 0), 0L, 0, null, null, Local(2026, 3, 11, 8, 0) },
				new object[] { Local(2026, 3, 10, 23, 45), Local(2026, 3, 10, 23, 0), 1800L, 0, null, null, Local(2026, 3, 11, 8, 30) },
				new object[] { Local(2026, 3, 10, 15, 0), Local(2026, 3, 10, 14, 0), 0L, 0, null, null, Local(2026, 3, 10, 15, 0) },
				new object[] { Local(2026, 3, 10, 15, 0), Local(2026, 3, 10, 14, 0), 600L, 0, null, null, Local(2026, 3, 10, 15, 10) },
				new object[] { Local(2026, 3, 10, 5, 0), Local(2026, 3, 10, 2, 0), 0L, 0, null, null, Local(2026, 3, 10, 9, 0) },
				new object[] { Local(2026, 3, 10, 11, 0), Local(2026, 3, 10, 9, 0), 0L, 2, Local(2026, 3, 10, 10, 0), Local(2026, 3, 10, 10, 30), Local(2026, 3, 10, 10, 32) },
				new object[] { Local(2026, 3, 10, 11, 0), Local(2026, 3, 10, 9, 0), 60L, 1, Local(2026, 3, 10, 10, 40), Local(2026, 3, 10, 10, 30), Local(2026, 3, 10, 10, 43) },
				new object[] { Local(2026, 3, 28, 23, 30), Local(2026, 3, 28, 23, 0), 0L, 0, null, null, Local(2026, 3, 29, 8, 0) },
				new object[] { Local(2026, 10, 24, 23, 30), Local(2026, 10, 24, 23, 0), 0L, 0, null, null, Local(2026, 10, 25, 8, 0) },
			};
			foreach (object[] row in rows)
			{
				string what = "food ended " + row[1] + ", idle " + row[2] + ", visits " + row[3];
				GameFlowController c = RoomAfterFood((DateTime)row[0], (DateTime)row[1], 0);
				c.StopCoroutine(GameNames.TickLoop);
				GameDataManager.AddIdleSeconds(Room1, (long)row[2]);
				for (int i = 0; i < (int)row[3]; ++i)
					GameDataManager.IncrementVisitorArrivalsSinceFood(Room1);
				if (row[4] != null)
				{
					GameDataManager.SetLastVisitorTime(Room1, Unix((DateTime)row[4]));
					GameDataManager.SetVisitorTime(Room1, Unix((DateTime)row[5]));
				}
				f.Equal(Unix((DateTime)row[6]), c.NextVisitorTime(), what);
			}
			return f.ToString();
		}

		// Overdue visitors wait while the doors are open and all come within a second of the
		// doors closing, one per character; chasing one off frees its character 0.3 s later.
		public static string VisitorsBehindClosedDoors()
		{
			Failures f = new Failures();
			GameFlowController c = RoomAfterFood(Local(2026, 3, 10, 15, 0), Local(2026, 3, 10, 11, 0), 3);
			c.OpenDoors(100.0f);
			Room.Seconds(4);
			f.Equal(0, c.visitors.Count, "none while the doors are open");
			f.Check(GameDataManager.GetIdleSeconds(Room1) >= 2, "the open doors count idle seconds");
			c.CloseDoors(100.0f);
			Room.Seconds(1.1f);
			f.Check(c.AreDoorsClosed(), "closed");
			Room.Seconds(1.1f);
			f.Equal(3, c.visitors.Count, "one visitor per character");
			f.Equal(3, GameDataManager.GetRoomVisitorCount(Room1), "saved");
			f.Equal(3, GameDataManager.GetVisitorArrivalsSinceFood(Room1), "counted");
			f.Equal(0L, GameDataManager.GetIdleSeconds(Room1), "idle time reset by a visit");
			foreach (KeyValuePair<int, KelmarBehaviour> entry in c.characters)
			{
				f.Check(entry.Value.blocked, "character " + entry.Key + " blocked");
				ObasanBehaviour v = c.visitors[entry.Key];
				f.Check(v.transform.parent == entry.Value.root, "visitor " + entry.Key + " sits on its character");
				f.Near(-0.0003f, v.transform.localPosition.z, 1e-7f, "in front of it");
			}
			Room.Seconds(2);
			f.Equal(3, c.visitors.Count, "never more than the characters");

			ObasanBehaviour chased = c.visitors[2];
			long before = TimeUtil.NowUnixSeconds();
			chased.Defeat();
			f.Check(!c.visitors.ContainsKey(2) && !GameDataManager.GetRoomVisitors(Room1).ContainsKey(2), "forgotten");
			f.Check(GameDataManager.GetVisitorTime(Room1) >= before, "chase time saved");
			Room.Seconds(0.2f);
			f.Check(c.characters[2].blocked, "still blocked at 0.2 s");
			Room.Seconds(0.15f);
			f.Check(!c.characters[2].blocked, "free at 0.35 s");
			return f.ToString();
		}

		// A food placed while VisitorLoop runs ends it; the food over, visitors come again.
		public static string LoopsHandOver()
		{
			Failures f = new Failures();
			GameFlowController c = RoomAfterFood(Local(2026, 3, 10, 15, 0), Local(2026, 3, 10, 11, 0), 2);
			c.PlaceFood(FoodData.FoodID.Food1);
			Room.Seconds(4);
			f.Check(c.AreDoorsClosed(), "the drop shut the doors");
			f.Equal(0, c.visitors.Count, "no visitor while a food runs");
			// The food ends while the game is paused; the visit falls due after its end.
			TimeUtil.AdvanceClock(900 + 900 + 10);
			Room.Seconds(3);
			f.Check(!c.IsFoodRunning(), "ended");
			f.Equal(2, Room.CharacterObjects(), "no arrivals brought after the food's end");
			f.Check(c.visitors.Count >= 1, "visitors again after the food");
			return f.ToString();
		}

		// Three touches: 42, 42, 43; the first two shake it about its seat, the third drives
		// it off to its side of the screen, spinning with the game clock, for 4 s.
		public static string TouchesShakeAndDriveOff()
		{
			Failures f = new Failures();
			GameFlowController c = RoomAfterFood(Local(2026, 3, 10, 15, 0), Local(2026, 3, 10, 11, 0), 3);
			Room.Seconds(2.5f);
			if (c.visitors.Count != 3)
				return "visitors did not come: " + c.visitors.Count;
			List<ObasanBehaviour> vs = new List<ObasanBehaviour>(c.visitors.Values);
			List<KelmarBehaviour> ks = new List<KelmarBehaviour>(c.characters.Values);
			foreach (KelmarBehaviour k in ks)
			{
				k.StopCoroutine(GameNames.BehaviourLoop);
				k.SetAction(KelmarBehaviour.KelmarAction.Idle);
			}
			ObasanBehaviour v = vs[0];
			f.Equal(3, v.hitPoints, "three touches");
			c.TouchVisitor(v);
			f.Equal("[42]", Sounds.TakeText(), "first");
			float widest = 0;
			for (int i = 0; i < 20; ++i)
			{
				Room.Frames(1);
				widest = Mathf.Max(widest, Mathf.Abs(v.transform.localPosition.x));
			}
			f.Check(widest > 0.02f && widest <= 0.0401f, "shaken by at most 1/25: " + widest);
			c.TouchVisitor(v);
			f.Equal("[42]", Sounds.TakeText(), "second");
			Room.Seconds(1.2f);
			f.Near(0.0f, v.transform.localPosition.x, 1e-6f, "back on its seat");

			// Two visitors at world x exactly 0 and -0.001, and a third on the right, defeated in
			// one frame: flight sides and a shared spin angle.
			ks[0].root.position = new Vector3(0.0f, -2.0f, ks[0].root.position.z);
			ks[1].root.position = new Vector3(-0.001f, -2.0f, ks[1].root.position.z);
			ks[2].root.position = new Vector3(1.5f, -2.0f, ks[2].root.position.z);
			Room.Frames(1);
			List<ObasanBehaviour> byCharacter = new List<ObasanBehaviour>();
			foreach (KelmarBehaviour k in ks)
				byCharacter.Add(c.visitors[k.slot]);
			foreach (ObasanBehaviour o in byCharacter)
			{
				o.hitPoints = 1;
				c.TouchVisitor(o);
			}
			f.Equal("[43]", Sounds.TakeText(), "defeat");
			f.Equal(0, c.visitors.Count, "all forgotten");
			c.TouchVisitor(byCharacter[0]);
			f.Equal("[]", Sounds.TakeText(), "a defeated visitor takes no touch");
			Room.Seconds(1.0f);
			Transform[] pivots = new Transform[3];
			for (int i = 0; i < 3; ++i)
				pivots[i] = byCharacter[i].transform.parent;
			f.Check(pivots[0].name == GameNames.FlightPivot, "flies on a pivot");
			f.Check(pivots[0].localPosition.x > 0.5f, "world x 0 flies right: " + pivots[0].localPosition.x);
			f.Check(pivots[1].localPosition.x < -0.5f, "world x -0.001 flies left: " + pivots[1].localPosition.x);
			f.Check(pivots[0].localPosition.y > 2.0f, "and up");
			f.Near(pivots[0].eulerAngles.z, pivots[2].eulerAngles.z, 0.01f, "the same angle on the same side");
			f.Near(-5.0f, pivots[0].localPosition.z, 1e-5f, "pivot at z -5");
			Room.Seconds(3.1f);
			f.Check(pivots[0] == null && byCharacter[0] == null, "destroyed after 4 s");
			return f.ToString();
		}
	}
}
