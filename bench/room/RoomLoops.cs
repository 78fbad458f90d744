using System;
using System.Collections.Generic;
using OrvexEngine;

namespace RoomFixtures
{
	// The two rooms the benchmark times frame by frame: empty, and full with 24 characters
	// running and a combo collect every tenth frame keeping sparkles in the air (the
	// collected character is replaced by a new arrival). Each build seeds the scripts' random
	// numbers, so that a room plays the same scene at every build.
	public static class RoomLoops
	{
		static int frame;

		static void Build(int characters)
		{
			TimeUtil.SetClock(new DateTime(2026, 3, 10, 10, 0, 0, DateTimeKind.Local));
			RoomHost.Seed(1);
			Room.FreshState(1, true);
			for (int slot = 1; slot <= characters; ++slot)
				GameDataManager.PutRoomCharacter(RoomData.RoomID.Room1, slot, 1 + slot % 4);
			Room.Build();
			RoomHost.ScriptFrame(Room.FrameTime);
			RoomHost.ScriptFrame(Room.FrameTime);
			frame = 0;
		}

		public static void BuildEmpty() { Build(0); }

		public static void BuildFull()
		{
			Build(24);
			GameDataManager.SetRoomFood(RoomData.RoomID.Room1, FoodData.FoodID.Food4);
			GameDataManager.SetFoodStartTime(RoomData.RoomID.Room1, TimeUtil.NowUnixSeconds());
			Room.Controller.ExciteCharacters();
		}

		// The full room left alone: after its first second, the managed bytes the frames
		// allocate (the runtime's own counter of this thread), a frame.
		public static double StillRoomBytesPerFrame()
		{
			SettleStillRoom();
			return StillFrameBytes(120);
		}

		public static void SettleStillRoom()
		{
			BuildFull();
			for (int i = 0; i < 60; ++i)
				RoomHost.ScriptFrame(Room.FrameTime);
		}

		public static double StillFrameBytes(int frames)
		{
			long before = GC.GetAllocatedBytesForCurrentThread();
			for (int i = 0; i < frames; ++i)
				RoomHost.ScriptFrame(Room.FrameTime);
			return (double)(GC.GetAllocatedBytesForCurrentThread() - before) / frames;
		}

		public static void EmptyFrame() { RoomHost.ScriptFrame(Room.FrameTime); }

		public static void FullFrame()
		{
			GameFlowController c = Room.Controller;
			if (++frame % 10 == 0)
			{
				Room.CollectInACombo(c);
				c.CharacterArrives(false, 1 + frame % 4);
				c.characters[GameDataManager.GetArrivalCount(RoomData.RoomID.Room1) - 1].StartExcited();
			}
			RoomHost.ScriptFrame(Room.FrameTime);
		}
	}
}
