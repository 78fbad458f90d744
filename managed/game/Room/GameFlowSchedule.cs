using System.Collections;
using System.Collections.Generic;
using OrvexEngine;
using GamePlaceholders;

// The room's schedule: the food and its gauge, main characters arriving while the food lasts
// (and those that fell due while the game was not running), and visitors after it. Saved
// Unix times against the clock decide everything; the two loops only apply it.
public partial class GameFlowController
{
	public const int MaxRestored = 24;
	public const int MaxVisitors = 24;
	const float LoopWait = 1.0f;
	const float UnblockDelay = 0.3f;
	const float WalkInX = 4.0f;
	const float VisitorZ = -0.0003f;

	FoodData.FoodID Food { get { return GameDataManager.GetRoomFood(roomId); } }

	// Food -------------------------------------------------------------------------------

	public bool IsFoodRunning() { return IsFoodRunningIn(roomId); }

	static bool IsFoodRunningIn(RoomData.RoomID room)
	{
		FoodData.FoodID food = GameDataManager.GetRoomFood(room);
		if (food == FoodData.FoodID.None)
			return false;
		return TimeUtil.NowUnixSeconds() < GameDataManager.GetFoodStartTime(room) + (long)FoodData.GetDuration(room, food);
	}

	public static float FoodRemainingRatio(RoomData.RoomID room)
	{
		FoodData.FoodID food = GameDataManager.GetRoomFood(room);
		int duration = FoodData.GetDuration(room, food);
		if (food == FoodData.FoodID.None || duration <= 0)
			return 0;
		long elapsed = TimeUtil.NowUnixSeconds() - GameDataManager.GetFoodStartTime(room);
		if (elapsed > duration)
			return 0;
		if (elapsed <= 0)
			return 1;
		return 1 - (float)elapsed / (float)duration;
	}

	public static void SetFoodRemaining(RoomData.RoomID room, long seconds)
	{
		long now = TimeUtil.NowUnixSeconds();
		long duration = FoodData.GetDuration(room, GameDataManager.GetRoomFood(room));
		if (now < GameDataManager.GetFoodStartTime(room) + duration)
			GameDataManager.SetFoodStartTime(room, now - duration + seconds);
	}

	public void UpdateFoodGauge() { foodGauge.SetValueQuiet(FoodRemainingRatio(roomId)); }

	public void EmptyFoodGauge() { foodGauge.SetValueQuiet(0); }

	public bool PlaceFood(FoodData.FoodID food)
	{
		GameDataManager.SpendMoney(FoodData.GetPrice(roomId, food));
		GameDataManager.SetRoomFood(roomId, food);
		GameDataManager.SetFoodStartTime(roomId, TimeUtil.NowUnixSeconds());
		GameDataManager.ResetArrivalsSinceFood(roomId);
		GameDataManager.ResetRareArrivalsSinceFood(roomId);
		GameDataManager.ResetVisitorArrivalsSinceFood(roomId);
		ResetIdleTime();
		AdvanceNextArrivalTime(true);
		StartCoroutine(GameNames.ArrivalLoop);
		ShowFoodDisplay(food, true);
		int f = (int)food;
		if (f >= 1 && f <= 4)
			AnalyticsTracker.TrackPageView(GameNames.FoodPagePrefixes[f] + (int)roomId, false);
		return true;
	}

	public void ResetIdleTime()
	{
		GameDataManager.ResetIdleSeconds(roomId);
		idleAccumulator = 0;
	}

	// Arrivals ---------------------------------------------------------------------------

	public void AdvanceNextArrivalTime(bool restart)
	{
		if (restart || nextArrivalTime == 0)
			nextArrivalTime = TimeUtil.NowUnixSeconds();
		nextArrivalTime += FoodData.GetArrivalInterval(roomId, Food, GameDataManager.GetLastArrivalTime(roomId));
	}

	// How many characters arrived by the schedule since the last recorded arrival, up to the
	// food's end and the room's free capacity.
	public static int ArrivalsDue(RoomData.RoomID room)
	{
		if (!GameDataManager.GetProgressComplete())
			return 0;
		FoodData.FoodID food = GameDataManager.GetRoomFood(room);
		long start = GameDataManager.GetFoodStartTime(room);
		if (food == FoodData.FoodID.None || start < 1)
			return 0;
		long last = GameDataManager.GetLastArrivalTime(room);
		if (last <= 0 || last < start)
			last = start;
		long end = start + FoodData.GetDuration(room, food);
		long now = TimeUtil.NowUnixSeconds();
		long limit = end < now ? end : now;
		long span = limit - last;
		if (span <= 0)
			return 0;
		int cap = FoodData.GetCapacity(room, food) - GameDataManager.GetRoomCharacterCount(room);
		int count = 0;
		long t = last + FoodData.GetArrivalInterval(room, food, last);
		while (t <= last + span && count < cap)
		{
			count++;
			t += FoodData.GetArrivalInterval(room, food, t);
		}
		return count > cap ? cap : count;
	}

	public static int ExpectedCharacterCount(RoomData.RoomID room)
	{
		return GameDataManager.GetRoomCharacterCount(room) + ArrivalsDue(room);
	}

	public void CatchUpArrivals()
	{
		ShowFoodDisplay(Food, false);
		int due = ArrivalsDue(roomId);
		for (int i = 0; i < due; ++i)
		{
			if (IsRoomFull() || i >= FoodData.GetCapacity(roomId, Food))
				break;
			CharacterArrives(false, -1);
		}
		if (!IsFoodRunning())
			HideFoodMovie();
	}

	void HideFoodMovie()
	{
		Behaviour movie = foodMovie;
		ActiveUtil.SetActiveIfChanged(ref movie, false);
	}

	public int CharacterObjectCount() { return characterContainer.childCount; }

	public bool IsRoomFull() { return CharacterObjectCount() >= FoodData.GetCapacity(roomId, Food); }

	public bool IsArrivalBlocked()
	{
		if (roomMenu != null && roomMenu.panel != null && roomMenu.panel.gameObject.active)
			return true;
		return DialogBox.IsOpen();
	}

	IEnumerator ArrivalLoop()
	{
		while (true)
		{
			UpdateFoodGauge();
			if (!IsFoodRunning())
			{
				HideFoodMovie();
				StopCoroutine(GameNames.ArrivalLoop);
				StartCoroutine(GameNames.VisitorLoop);
				yield return null;
				yield break;
			}
			yield return Waits.Seconds(LoopWait);
			// A food that ended during the wait (the game suspended) brings no more arrivals:
			// the next pass hands over.
			if (!IsFoodRunning() || IsArrivalBlocked())
				continue;
			LetDueCharactersArrive();
			yield return null;
		}
	}

	void LetDueCharactersArrive()
	{
		int capacity = FoodData.GetCapacity(roomId, Food);
		for (int n = 0; ; )
		{
			long now = TimeUtil.NowUnixSeconds();
			if (IsRoomFull() || n >= capacity)
			{
				nextArrivalTime = 0;
				GameDataManager.SetLastArrivalTime(roomId, now);
				return;
			}
			if (!GameDataManager.GetProgressComplete())
				return;
			if (nextArrivalTime == 0)
				AdvanceNextArrivalTime(false);
			if (nextArrivalTime > now)
				return;
			if (CharacterArrives(true, -1))
				n++;
			AdvanceNextArrivalTime(false);
		}
	}

	// One character arrives; an id below 1 is chosen by the room's weights. False when no
	// character can be chosen: nothing then changes.
	public bool CharacterArrives(bool animate, int id)
	{
		RoomData.RoomID room = roomId;
		FoodData.FoodID food = Food;
		int slot = GameDataManager.GetArrivalCount(room);
		if (id < 1)
			id = ChooseArrivingCharacter(room, false);
		if (FoodData.IsSpecial(room, food) == 1
			&& ShouldPickRare(FoodData.GetCapacity(room, food), FoodData.GetRareQuota(room, food),
				GameDataManager.GetArrivalsSinceFood(room), GameDataManager.GetRareArrivalsSinceFood(room)))
			id = ChooseArrivingCharacter(room, true);
		if (id < 1)
			return false;
		GameDataManager.IncrementArrivalsSinceFood(room);
		if (MasterData.Kelmars[id].Rare)
			GameDataManager.IncrementRareArrivalsSinceFood(room);
		SpawnCharacter(slot, id, animate);
		if (animate)
		{
			float r = Random.Range(0.0f, 1.0f);
			TransformUtil.SetLocalX(characters[slot].root, r <= 0.5f ? -WalkInX : WalkInX);
		}
		GameDataManager.PutRoomCharacter(room, slot, id);
		GameDataManager.SetLastArrivalTime(room, TimeUtil.NowUnixSeconds());
		return true;
	}

	// Spreads the rare arrivals over the capacity at quota / capacity, give or take one.
	public static bool ShouldPickRare(int capacity, int quota, int arrivals, int rareArrivals)
	{
		int f = arrivals + 1;
		if (capacity < f)
			return false;
		if (f < capacity)
		{
			float r = Random.Range(0.0f, 1.0f);
			if (r < 0.49999f)
				f = arrivals;
			else if (r > 0.66666f)
				f = arrivals + 2;
		}
		if (rareArrivals >= quota)
			return false;
		return rareArrivals < Mathf.FloorToInt((float)f / ((float)capacity / (float)quota));
	}

	public int ChooseArrivingCharacter(RoomData.RoomID room, bool rare)
	{
		FoodData.FoodID food = IsFoodRunning() ? GameDataManager.GetRoomFood(room) : FoodData.FoodID.None;
		return PickWeightedCharacter(room, AreDoorsClosed(), RoomTables.TimeOfDay(), food, RoomGotTotal(room), rare);
	}

	public static int RoomGotTotal(RoomData.RoomID room)
	{
		int total = 0;
		foreach (int id in RoomTables.AllKelmars(room))
			total += GameDataManager.GetKelmarCount(id);
		return total;
	}

	public static int PickWeightedCharacter(RoomData.RoomID room, bool doorsClosed, int timeOfDay, FoodData.FoodID food, int gotTotal, bool rare)
	{
		float r = Random.Range(0.0f, 1.0f);
		List<int> candidates;
		int total;
		if (!rare)
		{
			int score = GameDataManager.GetScore();
			candidates = FoodData.IsSpecial(room, food) != 0 ? RoomTables.AllKelmars(room) : RoomTables.UnlockedKelmars(room, score);
			total = RoomTables.TotalWeight(room, doorsClosed, timeOfDay, food, gotTotal, score);
		}
		else
		{
			candidates = RoomTables.RareKelmars(room);
			total = RoomTables.RareTotalWeight(room, doorsClosed, timeOfDay);
		}
		if (total <= 0)
		{
			LogStub.LogFirst("no character has weight in this room");
			return 0;
		}
		float acc = 0;
		for (int i = 1; i <= candidates.Count; ++i)
		{
			int candidate = candidates[i - 1];
			if (i >= candidates.Count)
				return candidate;
			acc += (float)RoomTables.KelmarWeight(candidate, doorsClosed, timeOfDay, room, food, gotTotal, rare) / (float)total;
			if (acc >= r)
				return candidate;
		}
		LogStub.LogFirst("no character to choose in this room");
		return 0;
	}

	public void SpawnCharacter(int slot, int id, bool animate)
	{
		Transform clone = Instantiate(characterTemplate) as Transform;
		clone.parent = characterContainer;
		clone.gameObject.SetActiveRecursively(true);
		KelmarBehaviour character = clone.GetComponentInChildren<KelmarBehaviour>();
		character.Init(slot, id, animate);
		characters[slot] = character;
		character.enabled = true;
		if (!GameDataManager.GetProgressComplete() && GameDataManager.GetProgressStep() == 23)
			character.GetComponent<Collider>().enabled = true;
	}

	public void RemoveCharacter(int slot)
	{
		if (!GameDataManager.RoomHasCharacterSlot(roomId, slot))
			return;
		GameDataManager.RemoveRoomCharacter(roomId, slot);
		characters.Remove(slot);
		GameDataManager.RemoveRoomVisitor(roomId, slot);
		if (visitors.ContainsKey(slot))
		{
			HideVisitor(slot);
			visitors.Remove(slot);
		}
	}

	// The saved characters and visitors, at most 24 of each; saved characters beyond that
	// are forgotten.
	public void RestoreRoomOccupants()
	{
		if (GameDataManager.GetRoomCharacterCount(roomId) == 0)
			return;
		List<int> excess = new List<int>();
		int number = 0;
		foreach (KeyValuePair<int, int> entry in GameDataManager.GetRoomCharacters(roomId))
		{
			if (++number <= MaxRestored)
				SpawnCharacter(entry.Key, entry.Value, false);
			else
			{
				LogStub.LogFirst("more characters saved than a room holds");
				excess.Add(entry.Key);
			}
		}
		foreach (int slot in excess)
			GameDataManager.RemoveRoomCharacter(roomId, slot);
		if (GameDataManager.GetRoomVisitorCount(roomId) == 0)
			return;
		number = 0;
		foreach (KeyValuePair<int, ObasanData.ObasanID> entry in new List<KeyValuePair<int, ObasanData.ObasanID>>(GameDataManager.GetRoomVisitors(roomId)))
		{
			if (++number > MaxRestored)
			{
				LogStub.LogFirst("more visitors saved than a room holds");
				break;
			}
			SpawnVisitor(entry.Key, entry.Value);
		}
	}

	// Visitors ---------------------------------------------------------------------------

	// The next visitor's time: after the food's end or the last visit, pushed back by the
	// idle seconds and out of the night.
	public long NextVisitorTime()
	{
		int visits = GameDataManager.GetVisitorArrivalsSinceFood(roomId);
		long start = GameDataManager.GetFoodStartTime(roomId);
		long duration = FoodData.GetDuration(roomId, Food);
		long idle = GameDataManager.GetIdleSeconds(roomId);
		long t, r;
		if (visits <= 0)
		{
			t = idle + start + duration;
			r = t + duration;
		}
		else
		{
			long last = GameDataManager.GetLastVisitorTime(roomId);
			long chased = GameDataManager.GetVisitorTime(roomId);
			t = idle + (last > chased ? last : chased);
			r = t + FoodData.GetVisitorInterval(roomId, Food);
		}
		if (t >= nightStartTomorrow)
			ComputeNightWindows();
		long s, e;
		if (t >= nightEndToday)
		{
			s = nightStartTomorrow;
			e = nightEndTomorrow;
		}
		else
		{
			s = nightStartToday;
			e = nightEndToday;
		}
		if (t < s || t > e)
		{
			if (s <= r && r <= e)
				r += e - s;
		}
		else
			r += e - t;
		return r;
	}

	public bool IsVisitorLimitReached() { return visitors.Count >= MaxVisitors || visitors.Count >= characters.Count; }

	IEnumerator VisitorLoop()
	{
		while (true)
		{
			if (IsFoodRunning())
			{
				yield return null;
				yield break;
			}
			yield return Waits.Seconds(LoopWait);
			for (int n = 0; !IsVisitorLimitReached() && n < MaxVisitors && GameDataManager.GetProgressComplete() && AreDoorsClosed(); ++n)
			{
				long t = NextVisitorTime();
				if (t > TimeUtil.NowUnixSeconds())
					break;
				VisitorArrives(t);
			}
			yield return null;
		}
	}

	public void VisitorArrives(long time)
	{
		foreach (KeyValuePair<int, KelmarBehaviour> entry in characters)
		{
			if (entry.Value == null || entry.Value.blocked)
				continue;
			int slot = entry.Key;
			SpawnVisitor(slot, ObasanData.ObasanID.Obasan1);
			GameDataManager.PutRoomVisitor(roomId, slot, ObasanData.ObasanID.Obasan1);
			GameDataManager.SetLastVisitorTime(roomId, time);
			GameDataManager.IncrementVisitorArrivalsSinceFood(roomId);
			ResetIdleTime();
			return;
		}
	}

	public void SpawnVisitor(int slot, ObasanData.ObasanID visitorId)
	{
		KelmarBehaviour character;
		if (!characters.TryGetValue(slot, out character) || character == null)
		{
			LogStub.LogFirst("a visitor without its character");
			return;
		}
		Transform clone = Instantiate(visitorTemplate) as Transform;
		TransformUtil.ReparentKeepPosition(clone, character.transform.parent);
		clone.gameObject.SetActiveRecursively(true);
		TransformUtil.SetLocalX(clone, 0);
		TransformUtil.SetLocalY(clone, 0);
		TransformUtil.SetLocalZ(clone, VisitorZ);
		ObasanBehaviour visitor = clone.GetComponent<ObasanBehaviour>();
		visitor.Init(slot, (int)visitorId);
		character.Block();
		visitors[slot] = visitor;
		visitor.enabled = true;
	}

	public void HideVisitor(int slot)
	{
		ObasanBehaviour visitor;
		if (visitors.TryGetValue(slot, out visitor) && visitor != null)
			visitor.gameObject.SetActiveRecursively(false);
		else
			LogStub.LogFirst("no visitor to hide");
	}

	public void VisitorLeaves(int slot)
	{
		GameDataManager.RemoveRoomVisitor(roomId, slot);
		visitors.Remove(slot);
		if (characters.ContainsKey(slot))
			StartCoroutine(CoroutineUtil.DelayedAction(UnblockDelay, delegate {
				KelmarBehaviour character;
				if (characters.TryGetValue(slot, out character) && character != null)
					character.Unblock();
			}));
	}
}
