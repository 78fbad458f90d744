using System;
using System.Collections.Generic;
using OrvexEngine;
using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

namespace RoomFixtures
{
	// The doors, the decorations, the food on the table and the placement grid.
	public static class SceneryCases
	{
		const RoomData.RoomID Room1 = RoomData.RoomID.Room1;

		static GameFlowController Started(int room)
		{
			TimeUtil.SetClock(new DateTime(2026, 3, 10, 10, 0, 0, DateTimeKind.Local));
			Room.FreshState(room, true);
			GameFlowController c = Room.Build();
			Room.Frames(2);
			Sounds.Take();
			return c;
		}

		// Strokes from one door position to another: the tween's length, where the panels
		// end, the clips and the closed test.
		public static string DoorStrokes()
		{
			Failures f = new Failures();
			GameFlowController c = Started(1);
			f.Equal(-320.0f, c.leftDoorPanel.clipRect.x, "left clip at start");
			f.Equal(320.0f, c.rightDoorPanel.clipRect.x, "right clip at start");
			f.Equal(160.0f, c.doorHalfWidth, "half width");

			object[][] strokes = {
				// open, percent, duration, panel x after, parts shown after, closed after
				new object[] { true, 50.0f, 0.5f, 160.0f, false, false },
				new object[] { true, 100.0f, 0.5f, 320.0f, false, false },
				new object[] { false, 20.0f, 0.2f, 256.0f, true, false },
				new object[] { false, 20.0f, 1.0f, 256.0f, true, false },
				new object[] { false, 100.0f, 0.8f, 0.0f, true, true },
				new object[] { true, 100.0f, 1.0f, 320.0f, false, false },
			};
			foreach (object[] s in strokes)
			{
				bool open = (bool)s[0];
				string what = (open ? "open " : "close ") + s[1];
				c.MoveDoors(open, (float)s[1]);
				f.Near((float)s[2], c.rightDoorTween.duration, 1e-5f, what + ": duration");
				f.Equal(c.leftDoorTween.duration, c.rightDoorTween.duration, what + ": both panels together");
				f.Check(c.leftDoorTween.messageTarget == null && c.rightDoorTween.messageTarget == c.gameObject, what + ": the right panel reports");
				if (!open)
					f.Check(c.leftDoorPart.gameObject.active, what + ": parts shown at once when closing");
				Room.Seconds((float)s[2] + 0.1f);
				f.Near((float)s[3], c.rightDoor.localPosition.x, 0.01f, what + ": right panel");
				f.Near(-(float)s[3], c.leftDoor.localPosition.x, 0.01f, what + ": left panel");
				f.Equal((bool)s[4], c.rightDoorPart.gameObject.active, what + ": parts");
				f.Equal((bool)s[5], c.AreDoorsClosed(), what + ": closed");
				f.Near(-320.0f - c.leftDoor.localPosition.x, c.leftDoorPanel.clipRect.x, 0.01f, what + ": left clip follows");
				f.Near(320.0f - c.rightDoor.localPosition.x, c.rightDoorPanel.clipRect.x, 0.01f, what + ": right clip follows");
			}
			return f.ToString();
		}

		// The food menu's peek: only into an empty room through open doors.
		public static string PeekOnlyIntoAnEmptyOpenRoom()
		{
			Failures f = new Failures();
			GameFlowController c = Started(1);
			f.Check(!c.PeekDoors(), "closed doors");
			Room.OpenDoors();
			f.Check(c.PeekDoors(), "open and empty");
			Room.Seconds(0.3f);
			f.Near(256.0f, c.rightDoor.localPosition.x, 0.01f, "closed by a fifth");
			f.Check(!c.AreDoorsClosed(), "not closed by a peek");
			Room.OpenDoors();
			c.CharacterArrives(false, 1);
			f.Check(!c.PeekDoors(), "a character in the room");
			return f.ToString();
		}

		// Room r, decoration k: anchoring (L, R, F = fixed x, D = disabled), the holder's
		// local y and whether it is shown. Decoration k is 32 k wide.
		static readonly string[][] Layout = {
			new string[] { "L -26 S", "R -123.5 S", "L -382.5 H", "D" },
			new string[] { "R 99.5 H", "R -110 S", "L -184 S", "F -223 -330.5 S" },
			new string[] { "L -105.5 S", "R -105.5 S", "D", "D" },
			new string[] { "L -113 S", "R -111.5 S", "L -347 H", "D" },
			new string[] { "L -121.5 S", "R -92.5 S", "L -340 H", "D" },
			new string[] { "L -136 S", "R -114.5 S", "L -349 H", "R -299 H" },
			new string[] { "L 64 S", "R -82.5 S", "L -130.5 S", "L -342.5 H" },
			new string[] { "L -105 S", "R -128.5 S", "L -349.5 H", "D" },
			new string[] { "R -100 S", "L -74 S", "L -363.5 H", "D" },
		};

		public static string DecorationsOfEveryRoom()
		{
			Failures f = new Failures();
			for (int room = 1; room <= 9; ++room)
			{
				GameFlowController c = Started(room);
				for (int k = 0; k < 4; ++k)
				{
					string what = "room " + room + " decoration " + (k + 1);
					string[] cell = Layout[room - 1][k].Split(' ');
					SwfMovieBehaviour item = c.roomItems[k];
					Transform holder = item.transform.parent;
					float w = 32 * (k + 1);
					f.Near(w, c.ItemWidth(item), 0.01f, what + ": width");
					if (cell[0] == "D")
					{
						f.Check(!item.gameObject.active && !item.enabled, what + ": disabled");
						continue;
					}
					float x = cell[0] == "L" ? w / 2 - 320 : cell[0] == "R" ? 320 - w / 2 : float.Parse(cell[1]);
					float y = float.Parse(cell[cell[0] == "F" ? 2 : 1]);
					bool shown = cell[cell.Length - 1] == "S";
					f.Near(x, holder.localPosition.x, 0.01f, what + ": x");
					f.Near(y, holder.localPosition.y, 0.01f, what + ": y");
					f.Equal(shown, item.GetComponent<RoomItemMarker>().shown, what + ": shown");
					f.Near(shown ? -0.1f + 0.01f * item.transform.position.y : 0.0f, item.transform.position.z, 1e-4f, what + ": depth");
				}
				f.Equal(2, c.activeRoomItems.Count, "room " + room + ": decorations in the grid");
			}
			return f.ToString();
		}

		// The drop: fall, bounce, settle with sound 11, then sound 5 and the doors closing;
		// a second food restarts it from the top.
		public static string FoodDrop()
		{
			Failures f = new Failures();
			GameFlowController c = Started(1);
			Room.OpenDoors();
			Sounds.Take();
			float rest = c.foodRestPosition.y;
			float placed = Time.time;
			c.PlaceFood(FoodData.FoodID.Food2);
			f.Near(placed + 2.9f, c.foodDropEndTime, 0.05f, "input refused for the drop's length");
			f.Check(c.foodMovie.gameObject.active && c.foodMovie.symbolName == AssetNames.NameOfIndexB(2), "the food shown");
			Room.Seconds(0.25f);
			float y = c.foodMovie.transform.localPosition.y;
			f.Check(y > rest + 300 && y < rest + 500, "half way down: " + y);
			Room.Seconds(0.3f);
			f.Check(c.foodMovie.transform.localPosition.y - rest < 26, "bouncing");
			f.Equal("[]", Sounds.TakeText(), "no sound before it settles");
			Room.Seconds(0.2f);
			f.Equal("[11]", Sounds.TakeText(), "settled");
			f.Near(rest, c.foodMovie.transform.localPosition.y, 0.001f, "at rest");
			Room.Seconds(1.1f);
			f.Equal("[5]", Sounds.TakeText(), "closing");
			f.Equal(GameNames.IdleLabel, c.foodMovie.startLabel, "idle");
			Room.Seconds(1.1f);
			f.Check(c.AreDoorsClosed(), "the doors shut after the drop");

			c.PlaceFood(FoodData.FoodID.Food2);
			Room.Seconds(0.25f);
			c.PlaceFood(FoodData.FoodID.Food3);
			Room.Frames(1);
			f.Check(c.foodMovie.transform.localPosition.y > rest + 700, "a new food drops from the top");
			f.Equal(AssetNames.NameOfIndexB(3), c.foodMovie.symbolName, "the new food");
			return f.ToString();
		}

		// A room with characters collected in combos (their flights and sparkles come and go),
		// then left: every movie's mesh goes with it, so each visit ends with as many meshes
		// as the first did.
		public static string LeavingLeavesNoMeshes()
		{
			Failures f = new Failures();
			int[] meshes = new int[3];
			for (int visit = 0; visit < meshes.Length; ++visit)
			{
				TimeUtil.SetClock(new DateTime(2026, 3, 10, 10, 0, 0, DateTimeKind.Local));
				Room.FreshState(1, true);
				for (int slot = 1; slot <= 6; ++slot)
					GameDataManager.PutRoomCharacter(Room1, slot, 1 + slot % 4);
				GameFlowController c = Room.Build();
				Room.Frames(2);
				for (int frame = 1; frame <= 90; ++frame)
				{
					if (frame % 15 == 0)
						Room.CollectInACombo(c);
					Room.Frames(1);
				}
				Room.TearDown();
				Room.Frames(1);
				meshes[visit] = Resources.FindObjectsOfTypeAll(typeof(Mesh)).Length;
			}
			Sounds.Take();
			f.Equal(meshes[0], meshes[1], "meshes after the second visit");
			f.Equal(meshes[0], meshes[2], "meshes after the third visit");
			return f.ToString();
		}

		public static string GridCells()
		{
			Failures f = new Failures();
			GameFlowController c = Started(1);
			float[][] points = {
				new float[] { -3.0f, 1.7f, 0 }, new float[] { 3.0f, -3.35f, 119 }, new float[] { 0.1f, 0.0f, 42 },
				new float[] { 0.0f, 0.0f, 41 }, new float[] { 3.01f, 0.0f, -1 }, new float[] { 0.0f, 1.75f, -1 },
				new float[] { -3.01f, 0.0f, -1 }, new float[] { 0.0f, -3.36f, -1 }, new float[] { 2.9f, 1.6f, 11 },
			};
			foreach (float[] p in points)
				f.Equal((int)p[2], c.CellAt(p[0], p[1]), "cell at " + p[0] + ", " + p[1]);
			f.Equal(0.5f, c.cellWidth, "cell width");
			f.Equal(0.505f, c.cellHeight, "cell height");
			f.Near(-2.75f, c.grid[0].x, 1e-5f, "top left centre x");
			f.Near(1.4475f, c.grid[0].y, 1e-5f, "top left centre y");
			f.Near(2.75f, c.grid[119].x, 1e-5f, "bottom right centre x");
			f.Near(-3.0975f, c.grid[119].y, 1e-5f, "bottom right centre y");
			// On and beside every cell's own edges and corners, the cell found is the lowest of all
			// the cells whose edges hold the point.
			float[] nudges = { -1e-6f, 0, 1e-6f };
			for (int i = 0; i < c.gridCount; ++i)
			{
				foreach (float ex in new float[] { c.CellLeft(i), c.CellRight(i), c.grid[i].x })
				{
					foreach (float ey in new float[] { c.CellBottom(i), c.CellTop(i), c.grid[i].y })
					{
						foreach (float nx in nudges)
						{
							foreach (float ny in nudges)
							{
								float x = ex + nx, y = ey + ny;
								int expected = LowestCellHolding(c, x, y);
								if (c.CellAt(x, y) != expected)
									f.Check(false, "cell at " + x.ToString("R") + ", " + y.ToString("R") + ": " + c.CellAt(x, y) + ", not " + expected);
							}
						}
					}
				}
			}
			for (int i = 0; i < c.gridCount; ++i)
			{
				Vector3 p = c.RandomPointInCell(i, 0.25f);
				if (c.CellAt(p.x, p.y) != i || p.z != 0.25f || Mathf.Abs(p.x - c.grid[i].x) > 0.125f || Mathf.Abs(p.y - c.grid[i].y) > 0.12625f)
					f.Check(false, "random point of cell " + i + " at " + p);
			}
			// The table anchor at (0, -0.5).
			f.Equal("29 30 40 41 42 43 52 53 54 55 64 65 66 67", Join(c.nearCells), "near the table");
			f.Equal("53 54", Join(c.coreCells), "the table itself");
			// Two decorations in the grid at (0, -2): the cells just above them, once each.
			foreach (SwfMovieBehaviour item in c.activeRoomItems)
				item.transform.position = new Vector3(0, -2.0f, 0);
			c.nearCells.Clear();
			c.coreCells.Clear();
			c.itemCells.Clear();
			c.ComputeCellLists();
			f.Equal("77 77 78 78", Join(c.itemCells), "above the decorations");
			return f.ToString();
		}

		static int LowestCellHolding(GameFlowController c, float x, float y)
		{
			if (x < GameFlowController.FloorLeft || x > GameFlowController.FloorRight || y < GameFlowController.FloorBottom || y > GameFlowController.FloorTop)
				return -1;
			for (int i = 0; i < c.gridCount; ++i)
			{
				if (c.CellLeft(i) <= x && x <= c.CellRight(i) && c.CellBottom(i) <= y && y <= c.CellTop(i))
					return i;
			}
			return -1;
		}

		static string Join(List<int> cells)
		{
			List<string> parts = new List<string>();
			foreach (int i in cells)
				parts.Add(i.ToString());
			return string.Join(" ", parts.ToArray());
		}
	}
}
