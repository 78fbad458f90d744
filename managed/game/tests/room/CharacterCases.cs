using System;
using System.Collections.Generic;
using OrvexEngine;
using GamePlaceholders;
using UiKitFixtures;
using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

namespace RoomFixtures
{
	// The main characters: touches, collects and rewards, targets, moving and the table.
	public static class CharacterCases
	{
		const RoomData.RoomID Room1 = RoomData.RoomID.Room1;

		// A room with the characters of these ids in slots 1, 2, ..., standing still.
		static GameFlowController RoomWith(params int[] ids)
		{
			TimeUtil.SetClock(new DateTime(2026, 3, 10, 10, 0, 0, DateTimeKind.Local));
			Room.FreshState(1, true);
			for (int i = 0; i < ids.Length; ++i)
				GameDataManager.PutRoomCharacter(Room1, i + 1, ids[i]);
			GameFlowController c = Room.Build();
			Room.Frames(2);
			foreach (KelmarBehaviour k in c.characters.Values)
				Still(k);
			// Visitors come only behind closed doors.
			Room.OpenDoors();
			Sounds.Take();
			PlaceholderCalls.Log.Clear();
			return c;
		}

		// Every action and effect change sets a character's movie up again. Once each was
		// shown, going through them all again allocates nothing (the runtime's counter of this
		// thread), and each movie shows its symbol from the first frame.
		public static string ActionAndEffectChangesAllocateNothingOnceShown()
		{
			Failures f = new Failures();
			GameFlowController c = RoomWith(1, 2, 3, 4);
			List<KelmarBehaviour> all = new List<KelmarBehaviour>(c.characters.Values);
			long bytes = 0;
			for (int round = 0; round < 3; ++round)
			{
				long before = GC.GetAllocatedBytesForCurrentThread();
				for (int i = 0; i < all.Count; ++i)
					ShowEveryActionAndEffect(all[i]);
				bytes = GC.GetAllocatedBytesForCurrentThread() - before;
			}
			f.Equal(0L, bytes, "bytes of a round of changes");
			foreach (KelmarBehaviour k in all)
			{
				k.SetAction(KelmarBehaviour.KelmarAction.Run);
				f.Equal(1, k.movie.currentFrame, "a change starts the movie again");
				k.movie.AdvanceFrame();
				f.Equal(k.movie.rootClip.totalFrames > 1 ? 2 : 1, k.movie.currentFrame, "and it plays on");
			}
			return f.ToString();
		}

		static void ShowEveryActionAndEffect(KelmarBehaviour k)
		{
			for (int a = (int)KelmarBehaviour.KelmarAction.Idle; a <= (int)KelmarBehaviour.KelmarAction.Arrive; ++a)
			{
				k.SetAction((KelmarBehaviour.KelmarAction)a);
				k.movie.AdvanceFrame();
			}
			for (int e = (int)KelmarBehaviour.KelmarEffect.Effect1; e <= (int)KelmarBehaviour.KelmarEffect.Effect4; ++e)
			{
				k.SetEffect((KelmarBehaviour.KelmarEffect)e);
				k.effectMovie.AdvanceFrame();
			}
			k.SetEffect(KelmarBehaviour.KelmarEffect.None);
		}

		static void Still(KelmarBehaviour k)
		{
			k.StopCoroutine(GameNames.BehaviourLoop);
			k.SetAction(KelmarBehaviour.KelmarAction.Idle);
			k.target = k.root.position;
		}

		static void Put(KelmarBehaviour k, float x, float y)
		{
			k.root.position = new Vector3(x, y, -0.1f + 0.01f * y);
			k.target = k.root.position;
		}

		static int Voice(int id) { return SoundIds.IndexOf(MasterData.Kelmars[id].VoiceName); }

		// A rare character flinches, sounds and shakes at the first two touches and excites
		// the room; the third collects it. A blocked one refuses touches.
		public static string HitPointsAndFlinch()
		{
			Failures f = new Failures();
			GameFlowController c = RoomWith(5, 1, 2);
			KelmarBehaviour rare = c.characters[1], plain = c.characters[2], other = c.characters[3];
			f.Check(MasterData.Kelmars[5].Rare && !MasterData.Kelmars[1].Rare, "fixture ids");
			f.Equal(3, rare.hitPoints, "rare: three touches");
			f.Equal(1, plain.hitPoints, "plain: one touch");
			for (int touch = 1; touch <= 2; ++touch)
			{
				float homeX = rare.root.localPosition.x;
				f.Check(!rare.Hit(1), "touch " + touch + " does not collect");
				f.Equal("[" + Voice(5) + "]", Sounds.TakeText(), "touch " + touch + ": the voice");
				f.Equal(KelmarBehaviour.KelmarAction.Flinch, rare.action, "touch " + touch + ": flinches");
				f.Equal(KelmarBehaviour.KelmarAction.Run, other.action, "touch " + touch + ": the room runs");
				Room.Frames(3);
				f.Check(rare.root.localPosition.x != homeX, "touch " + touch + ": shaken");
				Room.Seconds(0.5f);
				f.Near(homeX, rare.root.localPosition.x, 1e-5f, "touch " + touch + ": the shake ends where it began");
			}
			f.Check(rare.Hit(1), "third touch collects");
			f.Check(rare.collected && !rare.GetComponent<Collider>().enabled, "collected, collider off");
			f.Check(!c.characters.ContainsKey(1) && !GameDataManager.RoomHasCharacterSlot(Room1, 1), "forgotten");
			f.Equal(1, GameDataManager.GetKelmarCount(5), "counted in the book");
			f.Check(!rare.Hit(1), "a collected character takes no touch");

			plain.Block();
			f.Check(!plain.Hit(1), "blocked refuses");
			f.Equal(1, plain.hitPoints, "hit points kept");
			f.Check(!plain.Collect() && !plain.collected, "a blocked character is not collected");
			Sounds.Take();
			Room.Seconds(1.1f);
			f.Equal("[1]", Sounds.TakeText(), "sound 1 a second after the collect");
			f.Check(rare == null, "destroyed after its flight");
			return f.ToString();
		}

		// A character touched before its first frame (so before its Start) still flies off.
		public static string CollectedInTheFrameItArrives()
		{
			Failures f = new Failures();
			GameFlowController c = RoomWith();
			f.Check(c.CharacterArrives(false, 1), "arrives");
			KelmarBehaviour k = null;
			foreach (KelmarBehaviour each in c.characters.Values)
				k = each;
			f.Check(k != null && k.Collect(), "collected at once");
			Room.Seconds(1.1f);
			f.Check(k == null, "destroyed after its flight");
			return f.ToString();
		}

		// The collect's sound and sparkles by the combo reached.
		public static string CollectSoundsAndSparklesByCombo()
		{
			Failures f = new Failures();
			int[][] rows = {
				// combo before, sound (0 = the voice), sparkle size (-1 none)
				new int[] { 0, 0, -1 }, new int[] { 1, 0, 0 }, new int[] { 4, 63, 0 }, new int[] { 5, 0, 1 },
				new int[] { 9, 64, 1 }, new int[] { 10, 0, 2 }, new int[] { 14, 65, 2 }, new int[] { 19, 66, 2 },
			};
			foreach (int[] row in rows)
			{
				string what = "combo " + (row[0] + 1);
				GameFlowController c = RoomWith(1);
				KelmarBehaviour k = c.characters[1];
				Put(k, -1.5f, -2.0f);
				c.comboCount = row[0];
				c.lastTapTime = row[0] == 0 ? -100.0f : Time.time;
				float startY = k.root.position.y;
				float goalY = GameObject.Find(GameNames.CollectTarget).transform.position.y;
				f.Check(k.Hit(1), what + ": collected");
				f.Equal(row[0] + 1, c.comboCount, what + ": combo");
				f.Near(startY + 0.1f * (goalY - startY), k.root.position.y, 0.001f, what + ": a tenth of the way at once");
				int sound = row[1] == 0 ? Voice(1) : row[1];
				f.Equal("[" + sound + "]", Sounds.TakeText(), what + ": sound");
				Dictionary<int, bool> seen = new Dictionary<int, bool>();
				string names = "";
				for (int frame = 0; frame < 32 && k != null; ++frame)
				{
					foreach (SwfMovieBehaviour s in k.root.GetComponentsInChildren<SwfMovieBehaviour>())
					{
						if (s.gameObject.name == GameNames.SparkleObject && !seen.ContainsKey(s.GetInstanceID()))
						{
							seen[s.GetInstanceID()] = true;
							names += s.symbolName + " ";
						}
					}
					Room.Frames(1);
				}
				if (row[2] < 0)
					f.Equal(0, seen.Count, what + ": no sparkles");
				else
				{
					f.Check(seen.Count == 6 || seen.Count == 7, what + ": six or seven sparkles, got " + seen.Count);
					f.Check(names.Trim().Replace(AssetNames.NameOfIndexC(row[2]), "").Trim().Length == 0, what + ": sparkles of size " + row[2] + ": " + names);
				}
			}
			return f.ToString();
		}

		// Collects within 5 s of each other: money 1x for five, 2x for the next five, then 3x;
		// the score never multiplied; a pause restarts the combo. The header's labels and
		// pulses follow a second later.
		public static string CombosPayMoneyNotScore()
		{
			Failures f = new Failures();
			int[] ids = new int[12];
			for (int i = 0; i < ids.Length; ++i)
				ids[i] = 1;
			GameFlowController c = RoomWith(ids);
			int money = GameDataManager.GetMoney(), score = GameDataManager.GetScore();
			int[] expected = { 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 1 };
			Vector3 rest = c.scorePulseA.localScale;
			float widest = 0;
			for (int i = 0; i < 12; ++i)
			{
				if (i == 11)
					Room.Seconds(5.2f);
				c.characters[i + 1].Hit(1);
				f.Equal(expected[i], GameDataManager.GetMoney() - money, "collect " + (i + 1) + ": money");
				f.Equal(1, GameDataManager.GetScore() - score, "collect " + (i + 1) + ": score");
				money = GameDataManager.GetMoney();
				score = GameDataManager.GetScore();
				Room.Frames(3);
				widest = Mathf.Max(widest, c.scorePulseA.localScale.x);
			}
			for (int frame = 0; frame < 45; ++frame)
			{
				Room.Frames(1);
				widest = Mathf.Max(widest, c.scorePulseA.localScale.x);
			}
			f.Equal(score.ToString(), HeaderBar.ScoreLabel.GetText(), "score label");
			f.Equal(money.ToString(), HeaderBar.MoneyLabel.GetText(), "money label");
			f.Check(HeaderBarDisplay.Badge.enabled, "new entry badge");
			f.Check(widest > rest.x * 1.1f && widest <= rest.x * 1.25f + 1e-4f, "the score swells: " + widest);
			f.Equal(rest, c.scorePulseA.localScale, "and settles");
			f.Equal(0.0f, c.flashSprite.GetAlpha(), "the flash fades out");
			return f.ToString();
		}

		// A new target never lies in a cell holding a character's target (the chooser's own
		// included); with every allowed cell taken, any point of the floor.
		public static string TargetsOnlyInFreeCells()
		{
			Failures f = new Failures();
			int[] ids = new int[12];
			for (int i = 0; i < ids.Length; ++i)
				ids[i] = 1 + i % 3;
			GameFlowController c = RoomWith(ids);
			List<int> allowed = new List<int>();
			foreach (int cell in c.nearCells)
			{
				if (!c.IsCoreCell(cell))
					allowed.Add(cell);
			}
			f.Equal(12, allowed.Count, "near cells off the table");
			for (int i = 0; i < 11; ++i)
				c.characters[i + 1].target = new Vector3(c.grid[allowed[i]].x, c.grid[allowed[i]].y, 0);
			KelmarBehaviour chooser = c.characters[12];
			chooser.target = new Vector3(5, 5, 0);
			for (int n = 0; n < 20; ++n)
			{
				Vector3 t = chooser.ChooseTarget(1);
				f.Equal(allowed[11], c.CellAt(t.x, t.y), "the one free near cell");
			}
			// A target moved after a choice frees its old cell and takes its new one, also when it
			// moves within the same cell and back, and when its own field is changed in place.
			KelmarBehaviour mover = c.characters[3];
			Vector3 moverTarget = mover.target;
			Vector2 free = c.grid[allowed[11]];
			mover.target = new Vector3(free.x, free.y, 0);
			Vector3 moved = chooser.ChooseTarget(1);
			f.Equal(allowed[2], c.CellAt(moved.x, moved.y), "the cell a moved target left");
			mover.target.x += 0.01f;
			moved = chooser.ChooseTarget(1);
			f.Equal(allowed[2], c.CellAt(moved.x, moved.y), "a move within the new cell");
			mover.target = moverTarget;
			moved = chooser.ChooseTarget(1);
			f.Equal(allowed[11], c.CellAt(moved.x, moved.y), "the target moved back");
			chooser.target = new Vector3(c.grid[allowed[11]].x, c.grid[allowed[11]].y, 0);
			for (int n = 0; n < 20; ++n)
			{
				Vector3 t = chooser.ChooseTarget(1);
				f.Check(t.x >= -3.0f && t.x <= 3.0f && t.y >= -3.35f && t.y <= 1.7f, "anywhere on the floor: " + t);
			}
			for (int n = 0; n < 40; ++n)
			{
				Vector3 t = chooser.ChooseTarget(0);
				int cell = c.CellAt(t.x, t.y);
				f.Check(cell >= 0 && !allowed.Contains(cell) && !c.IsCoreCell(cell) && !c.IsItemCell(cell), "wander target in a free cell: " + cell);
			}

			// The cells a choice draws from, in every mode, are those the controller's membership
			// tests give cell by cell, also with a cell listed twice and entries off the grid.
			System.Reflection.FieldInfo drawnFrom = typeof(KelmarBehaviour).GetField("freeScratch",
				System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance);
			List<int>[] lists = { c.itemCells, c.nearCells, c.coreCells };
			int[] extras = { c.itemCells.Count > 0 ? c.itemCells[0] : 0, -1, c.gridCount, 999 };
			for (int pass = 0; pass < 2; ++pass)
			{
				if (pass == 1)
					foreach (List<int> list in lists)
						list.AddRange(extras);
				for (int mode = 0; mode <= 3; ++mode)
				{
					chooser.ChooseTarget(mode);
					List<int> plain = new List<int>();
					for (int i = 0; i < c.gridCount; ++i)
					{
						bool taken = false;
						foreach (KelmarBehaviour other in c.characters.Values)
							taken = taken || c.CellAt(other.target.x, other.target.y) == i;
						bool passes = mode == 0 ? !c.IsItemCell(i) : mode == 1 ? c.IsNearCell(i) : mode == 2 ? c.IsItemCell(i) : true;
						if (!taken && !c.IsCoreCell(i) && passes)
							plain.Add(i);
					}
					List<int> drawn = (List<int>)drawnFrom.GetValue(chooser);
					f.Equal(string.Join(",", plain.ConvertAll(i => i.ToString()).ToArray()),
						string.Join(",", drawn.ConvertAll(i => i.ToString()).ToArray()), "mode " + mode + (pass == 1 ? ", odd list entries" : "") + ": the cells drawn from");
				}
			}
			foreach (List<int> list in lists)
				list.RemoveRange(list.Count - extras.Length, extras.Length);
			return f.ToString();
		}

		// Pushed past x = -3 going left or x = 3 going right, a character stays where it was and
		// its target moves 0.1 up, or down when a decoration above it pushed it that frame.
		public static string FloorEdges()
		{
			Failures f = new Failures();
			GameFlowController c = RoomWith(1, 2);
			object[][] rows = {
				// x, target x, decoration above, target y change
				new object[] { -2.99f, -4.0f, false, 0.1f },
				new object[] { 2.99f, 4.0f, false, 0.1f },
				new object[] { -2.99f, -4.0f, true, -0.1f },
			};
			foreach (object[] row in rows)
			{
				string what = "from " + row[0] + (((bool)row[2]) ? " under a decoration" : "");
				KelmarBehaviour k = c.characters[1];
				Put(k, (float)row[0], -1.0f);
				SwfMovieBehaviour item = c.activeRoomItems[0];
				item.transform.position = (bool)row[2] ? new Vector3(-2.95f, -0.9f, k.root.position.z) : new Vector3(-2.7f, 50.0f, 0);
				k.target = new Vector3((float)row[1], -1.0f, k.root.position.z);
				k.SetAction(KelmarBehaviour.KelmarAction.Wander);
				Vector3 before = k.root.position;
				Room.Frames(1);
				f.Near(before.x, k.root.position.x, 1e-5f, what + ": stays");
				f.Near(-1.0f + (float)row[3], k.target.y, 1e-5f, what + ": target moved");
			}
			return f.ToString();
		}

		// A walk step with its turns, the table and decoration pushes, the floor edge and the
		// depth lands where the same step written plainly (a turn and a write at each move, on a
		// twin under the same parent) lands, bit for bit: root position, rotation and target.
		public static string WalkStepsLandAsPlainWrites()
		{
			Failures f = new Failures();
			GameFlowController c = RoomWith(1, 2);
			KelmarBehaviour k = c.characters[1];
			Transform table = k.tablePoint;
			object[][] rows = {
				// what, x, y, target x, target y, action, decoration offset or null, turned container, turned root
				new object[] { "open floor", -2.0f, -1.5f, -1.2f, -0.9f, KelmarBehaviour.KelmarAction.Wander, null, false, false },
				new object[] { "running", 1.5f, -1.6f, 0.4f, -2.0f, KelmarBehaviour.KelmarAction.Run, null, false, false },
				new object[] { "straight up", 2.0f, -1.8f, 2.0f, -0.5f, KelmarBehaviour.KelmarAction.Wander, null, false, false },
				new object[] { "by the table", table.position.x + 0.3f, table.position.y - 0.2f, table.position.x - 1.0f, table.position.y, KelmarBehaviour.KelmarAction.Wander, null, false, false },
				new object[] { "by a decoration", -1.5f, -1.8f, -1.0f, -1.8f, KelmarBehaviour.KelmarAction.Wander, new Vector3(0.04f, 0.1f, 0), false, false },
				new object[] { "at the floor edge", -2.99f, -1.0f, -4.0f, -1.0f, KelmarBehaviour.KelmarAction.Wander, null, false, false },
				new object[] { "turned container", -2.0f, -1.5f, -1.2f, -0.9f, KelmarBehaviour.KelmarAction.Wander, null, true, false },
				new object[] { "turned root", 1.0f, -1.2f, 0.2f, -2.1f, KelmarBehaviour.KelmarAction.Wander, null, false, true },
			};
			SwfMovieBehaviour item = c.activeRoomItems[0];
			Transform parent = k.root.parent;
			Transform twin = new GameObject("Twin").transform;
			twin.parent = parent;
			foreach (object[] row in rows)
			{
				string what = (string)row[0];
				Put(k, (float)row[1], (float)row[2]);
				Vector3 here = k.root.position;
				item.transform.position = row[6] != null ? here + (Vector3)row[6] : new Vector3(-2.7f, 50.0f, 0);
				parent.localRotation = (bool)row[7] ? Quaternion.AngleAxis(3, Vector3.forward) : Quaternion.identity;
				k.root.localRotation = (bool)row[8] ? Quaternion.AngleAxis(-2, Vector3.forward) : Quaternion.identity;
				k.target = new Vector3((float)row[3], (float)row[4], here.z);
				k.SetAction((KelmarBehaviour.KelmarAction)row[5]);
				Vector3 startLocal = k.root.localPosition;
				Quaternion startRotation = k.root.localRotation;
				Vector3 target = k.target;
				Room.Frames(1);
				twin.localPosition = startLocal;
				twin.localRotation = startRotation;
				float factor = (KelmarBehaviour.KelmarAction)row[5] == KelmarBehaviour.KelmarAction.Run ? 2 : 1;
				PlainStep(c, k, twin, ref target, Time.deltaTime * k.speed * factor);
				f.Check(SameBits(twin.localPosition, k.root.localPosition), what + ": position " + Bits(twin.localPosition) + " against " + Bits(k.root.localPosition));
				Quaternion a = twin.localRotation, b = k.root.localRotation;
				f.Check(a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w, what + ": rotation " + a + " against " + b);
				f.Check(SameBits(target, k.target), what + ": target");
			}
			parent.localRotation = Quaternion.identity;
			OrvexEngine.Object.Destroy(twin.gameObject);
			return f.ToString();
		}

		static bool SameBits(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

		static string Bits(Vector3 v) { return v.x.ToString("R") + ", " + v.y.ToString("R") + ", " + v.z.ToString("R"); }

		// The step as a chain of plain transform writes: a turn to look at each point, a world
		// position write at each move, the rotation written back at the end.
		static void PlainStep(GameFlowController c, KelmarBehaviour k, Transform t, ref Vector3 target, float step)
		{
			Vector3 old = t.position;
			Quaternion oldRotation = t.rotation;
			t.LookAt(target);
			t.position += t.forward * step;
			float d = Vector3.Distance(k.tablePoint.position, t.position);
			if (d < 0.7f)
			{
				t.LookAt(k.tablePoint);
				t.position -= t.forward * (0.7f - d);
			}
			bool goUp = true;
			foreach (SwfMovieBehaviour item in c.activeRoomItems)
			{
				float r = item.rootClip.width * item.transform.lossyScale.x / 100;
				Vector3 p = item.transform.position;
				float dist = Vector3.Distance(p, t.position);
				float dx = t.position.x - p.x;
				float dy = Mathf.Abs(t.position.y - p.y);
				if (dy > 0.2f || dx > r)
					continue;
				float allowed = r - (r - 0.2f) * Mathf.Max(dy / 0.2f, 0.5f);
				if (dist < allowed)
				{
					t.LookAt(p);
					t.position -= t.forward * (allowed - dist);
					goUp = t.position.y >= p.y;
					break;
				}
			}
			Vector3 e = t.position;
			if ((e.x < GameFlowController.FloorLeft && e.x < old.x) || (e.x > GameFlowController.FloorRight && e.x > old.x))
			{
				t.position = old;
				target.y += goUp ? 0.1f : -0.1f;
			}
			t.position = new Vector3(t.position.x, t.position.y, c.DepthAt(t.position.y));
			t.rotation = oldRotation;
		}

		// A character on the grown table area goes to its nearest edge; speeds by class.
		public static string TableAreaAndSpeeds()
		{
			Failures f = new Failures();
			GameFlowController c = RoomWith(1);
			KelmarBehaviour k = c.characters[1];
			// The table at (0, -0.5) with a 120 x 80 box in its units, the body 0.4 x 0.6.
			f.Near(-0.8f, k.areaMinX, 1e-5f, "area left");
			f.Near(0.8f, k.areaMaxX, 1e-5f, "area right");
			f.Near(-0.605f, k.areaMinY, 1e-5f, "area bottom");
			f.Near(0.495f, k.areaMaxY, 1e-5f, "area top");
			float[][] rows = {
				// x, y, x after, y after
				new float[] { 0.7f, 0.0f, 0.8f, 0.0f },
				new float[] { 0.1f, 0.4f, 0.1f, 0.495f },
				new float[] { -0.3f, -0.5f, -0.3f, -0.605f },
				new float[] { -0.75f, 0.45f, -0.75f, 0.495f },
				new float[] { -0.75f, 0.1f, -0.8f, 0.1f },
				new float[] { 1.0f, 0.0f, 1.0f, 0.0f },
			};
			foreach (float[] row in rows)
			{
				k.root.position = new Vector3(row[0], row[1], 0);
				k.RefreshArea();
				f.Near(row[2], k.root.position.x, 1e-5f, "from " + row[0] + ", " + row[1] + ": x");
				f.Near(row[3], k.root.position.y, 1e-5f, "from " + row[0] + ", " + row[1] + ": y");
			}

			float[] speeds = { 0.8f, 0.4f, 1.6f };
			for (int speedClass = 0; speedClass < 3; ++speedClass)
			{
				int id = 0;
				foreach (KelmarParameters p in MasterData.Kelmars.Values)
				{
					if (p.SpeedClass == speedClass && id == 0)
						id = p.Id;
				}
				if (id == 0)
				{
					f.Check(false, "no character of speed class " + speedClass);
					continue;
				}
				c = RoomWith(id);
				k = c.characters[1];
				f.Equal(speeds[speedClass], k.speed, "class " + speedClass + " speed");
				Put(k, -2.5f, -2.5f);
				k.SetAction(KelmarBehaviour.KelmarAction.Run);
				k.target = new Vector3(2.5f, -2.5f, k.root.position.z);
				Room.Frames(15);
				f.Near(2 * speeds[speedClass] * 0.5f, k.root.position.x + 2.5f, 0.02f, "class " + speedClass + " runs at twice its speed");
			}
			return f.ToString();
		}

		// The development probe, once switched on, shows its object (found while active) with
		// all its children, puts every character at
		// the saved scale and runs an effect through to none; its spread of rare arrivals
		// holds the quota.
		public static string ScaleProbe()
		{
			Failures f = new Failures();
			GameFlowController c = RoomWith(1, 2);
			GameDataManager.State.CharacterScale = 0.5f;
			GameObject shown = new GameObject(CharacterScaleProbe.ShownObjectName);
			GameObject child = new GameObject("shown child");
			child.transform.parent = shown.transform;
			child.active = false;
			CharacterScaleProbe probe = new GameObject("probe").AddComponent<CharacterScaleProbe>();
			f.Check(!probe.enabled, "off after its wake");
			Room.Frames(1);
			f.Check(!child.active, "nothing shown while off");
			probe.enabled = true;
			Room.Frames(1);
			f.Check(shown.active && child.active, "its object shown with all its children");
			foreach (KelmarBehaviour k in c.characters.Values)
			{
				Vector3 scale = k.transform.localScale;
				f.Check(scale.x == 0.5f && scale.y == 0.5f, "character " + k.characterId + " scale " + scale);
				f.Equal(KelmarBehaviour.KelmarEffect.None, k.effect, "character " + k.characterId + " effect");
			}
			for (int seed = 1; seed <= 20; ++seed)
			{
				RoomHost.Seed(seed);
				string spread = CharacterScaleProbe.RareSpread(24, 3);
				f.Equal(3, spread.Split('R').Length - 1, "rare picks of seed " + seed + " in " + spread);
			}
			f.Equal("", CharacterScaleProbe.RareSpread(0, 3), "no food, no arrivals");
			return f.ToString();
		}

		// Fingers on the room through the camera: the first finger only, a drag hits each
		// character once, a stationary finger nothing, lifting and touching again hits again.
		public static string TouchesThroughTheCamera()
		{
			Failures f = new Failures();
			GameFlowController c = RoomWith(5, 6, 1);
			GameObject camera = Room.AddCamera();
			KelmarBehaviour a = c.characters[1], b = c.characters[2], plain = c.characters[3];
			Put(a, -1.5f, -2.0f);
			Put(b, 1.5f, -2.0f);
			Put(plain, 0.0f, 1.0f);
			foreach (KelmarBehaviour k in c.characters.Values)
				k.speed = 0;
			Room.Frames(1);
			// World (x, y) is screen (320 + 100 x, 480 + 100 y).
			Host.Touch(1, 0, 170, 280, 1);
			Room.Frames(1);
			f.Equal(2, a.hitPoints, "touched");
			Host.Touch(1, 1, 175, 285, 1);
			Room.Frames(1);
			Host.Touch(1, 2, 175, 285, 1);
			Room.Frames(1);
			f.Equal(2, a.hitPoints, "moving over the same character and resting do nothing");
			Host.Touch(1, 1, 320, 100, 1);
			Room.Frames(1);
			Host.Touch(1, 1, 470, 280, 1);
			Room.Frames(1);
			f.Equal(2, b.hitPoints, "the drag reaches the second");
			Host.Touch(2, 0, 170, 280, 1);
			Room.Frames(1);
			f.Equal(2, a.hitPoints, "a second finger is ignored");
			Host.Touch(2, 3, 170, 280, 1);
			Host.Touch(1, 3, 470, 280, 1);
			Room.Frames(1);
			Host.Touch(1, 0, 470, 280, 1);
			Room.Frames(1);
			f.Equal(1, b.hitPoints, "touched again after lifting");
			Host.Touch(1, 3, 470, 280, 1);
			Room.Frames(1);
			Host.Touch(3, 0, 320, 580, 1);
			Room.Frames(1);
			Host.Touch(3, 3, 320, 580, 1);
			Room.Frames(1);
			f.Check(plain == null || plain.collected, "a plain character is collected by its first touch");
			OrvexEngine.Object.DestroyImmediate(camera);
			return f.ToString();
		}
	}
}
