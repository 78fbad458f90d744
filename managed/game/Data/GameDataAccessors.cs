using System.Collections.Generic;
using GamePlaceholders;

// The static accessors every other script reads and changes the saved state through; none
// of them saves.
public partial class GameDataManager
{
	public static int GetRoomSelectIndex() { return State.RoomSelectIndex; }
	public static void SetRoomSelectIndex(int value) { State.RoomSelectIndex = value; Changed(); }
	public static int GetBookIndex() { return State.BookIndex; }
	public static void SetBookIndex(int value) { State.BookIndex = value; Changed(); }
	public static int GetProgressStep() { return State.ProgressStep; }
	public static void SetProgressStep(int value) { State.ProgressStep = value; Changed(); }
	public static bool GetFirstLaunchTracked() { return State.FirstLaunchTracked; }
	public static void SetFirstLaunchTracked(bool value) { State.FirstLaunchTracked = value; Changed(); }
	public static bool GetProgressComplete() { return State.ProgressComplete; }
	public static void SetProgressComplete(bool value) { State.ProgressComplete = value; Changed(); }
	public static bool GetAllRoomsVisited() { return State.AllRoomsVisited; }
	public static void SetAllRoomsVisited(bool value) { State.AllRoomsVisited = value; Changed(); }
	public static bool GetAllRoomsVisitedNoticeShown() { return State.AllRoomsVisitedNoticeShown; }
	public static void SetAllRoomsVisitedNoticeShown(bool value) { State.AllRoomsVisitedNoticeShown = value; Changed(); }
	public static bool GetSoundOn() { return State.SoundOn; }
	public static void SetSoundOn(bool value) { State.SoundOn = value; Changed(); }
	public static bool GetMusicOn() { return State.MusicOn; }
	public static void SetMusicOn(bool value) { State.MusicOn = value; Changed(); }
	public static RoomData.RoomID GetCurrentRoom() { return State.CurrentRoom; }
	public static void SetCurrentRoom(RoomData.RoomID value) { State.CurrentRoom = value; Changed(); }
	public static string GetDailyScreenDate() { return State.DailyScreenDate; }
	public static void SetDailyScreenDate(string value) { State.DailyScreenDate = value; Changed(); }
	public static string GetDailyBonusDate() { return State.DailyBonusDate; }
	public static void SetDailyBonusDate(string value) { State.DailyBonusDate = value; Changed(); }
	public static float GetCharacterScale() { return State.CharacterScale; }

	public static int GetMoney() { return State.Money; }

	public static void AddMoney(int amount, bool refresh)
	{
		long sum = (long)State.Money + amount;
		State.Money = sum > MaxMoney ? MaxMoney : (int)sum;
		Changed();
		if (refresh)
			HeaderBar.UpdateMoney();
	}

	public static void SpendMoney(int amount)
	{
		long rest = (long)State.Money - amount;
		if (rest < 0)
		{
			LogStub.LogSecond("spent more money than there is");
			rest = 0;
		}
		State.Money = (int)rest;
		Changed();
		HeaderBar.UpdateMoney();
	}

	public static int GetScore() { return State.Score; }

	public static void AddScore(int amount, bool refresh)
	{
		long sum = (long)State.Score + amount;
		State.Score = sum > MaxScore ? MaxScore : (int)sum;
		Changed();
		if (refresh)
			HeaderBar.UpdateScore();
	}

	public static int GetKelmarCount(int id)
	{
		int count;
		return State.KelmarCounts.TryGetValue(id, out count) ? count : 0;
	}

	public static bool HasKelmar(int id) { return GetKelmarCount(id) > 0; }

	public static void IncrementKelmarCount(int id)
	{
		State.KelmarCounts[id] = GetKelmarCount(id) + 1;
		Changed();
	}

	public static bool GetKelmarSeen(int id)
	{
		bool seen;
		return State.KelmarSeen.TryGetValue(id, out seen) && seen;
	}

	public static void SetKelmarSeen(int id, bool seen) { State.KelmarSeen[id] = seen; Changed(); }

	public static bool IsRoomUnlocked(RoomData.RoomID room) { return Room(room).Unlocked; }
	public static void SetRoomUnlocked(RoomData.RoomID room, bool value) { Room(room).Unlocked = value; Changed(); }
	public static bool IsRoomVisited(RoomData.RoomID room) { return Room(room).Visited; }
	public static void SetRoomVisited(RoomData.RoomID room, bool value) { Room(room).Visited = value; Changed(); }
	public static FoodData.FoodID GetRoomFood(RoomData.RoomID room) { return Room(room).FoodId; }
	public static void SetRoomFood(RoomData.RoomID room, FoodData.FoodID value) { Room(room).FoodId = value; Changed(); }
	public static int GetArrivalCount(RoomData.RoomID room) { return Room(room).ArrivalCount; }

	public static long GetFoodStartTime(RoomData.RoomID room) { return Room(room).FoodStartTime; }
	public static void SetFoodStartTime(RoomData.RoomID room, long value) { Room(room).FoodStartTime = value; Changed(); }
	public static long GetLastArrivalTime(RoomData.RoomID room) { return Room(room).LastArrivalTime; }
	public static void SetLastArrivalTime(RoomData.RoomID room, long value) { Room(room).LastArrivalTime = value; Changed(); }
	public static long GetLastVisitorTime(RoomData.RoomID room) { return Room(room).LastVisitorTime; }
	public static void SetLastVisitorTime(RoomData.RoomID room, long value) { Room(room).LastVisitorTime = value; Changed(); }
	public static long GetVisitorTime(RoomData.RoomID room) { return Room(room).VisitorTime; }
	public static void SetVisitorTime(RoomData.RoomID room, long value) { Room(room).VisitorTime = value; Changed(); }
	public static long GetIdleSince(RoomData.RoomID room) { return Room(room).IdleSince; }

	public static int GetArrivalsSinceFood(RoomData.RoomID room) { return Room(room).ArrivalsSinceFood; }
	public static void IncrementArrivalsSinceFood(RoomData.RoomID room) { Room(room).ArrivalsSinceFood++; Changed(); }
	public static void ResetArrivalsSinceFood(RoomData.RoomID room) { Room(room).ArrivalsSinceFood = 0; Changed(); }
	public static int GetRareArrivalsSinceFood(RoomData.RoomID room) { return Room(room).RareArrivalsSinceFood; }
	public static void IncrementRareArrivalsSinceFood(RoomData.RoomID room) { Room(room).RareArrivalsSinceFood++; Changed(); }
	public static void ResetRareArrivalsSinceFood(RoomData.RoomID room) { Room(room).RareArrivalsSinceFood = 0; Changed(); }
	public static int GetVisitorArrivalsSinceFood(RoomData.RoomID room) { return Room(room).VisitorArrivalsSinceFood; }
	public static void IncrementVisitorArrivalsSinceFood(RoomData.RoomID room) { Room(room).VisitorArrivalsSinceFood++; Changed(); }
	public static void ResetVisitorArrivalsSinceFood(RoomData.RoomID room) { Room(room).VisitorArrivalsSinceFood = 0; Changed(); }

	public static long GetIdleSeconds(RoomData.RoomID room) { return Room(room).IdleSeconds; }
	public static void AddIdleSeconds(RoomData.RoomID room, long seconds) { Room(room).IdleSeconds += seconds; Changed(); }
	public static void ResetIdleSeconds(RoomData.RoomID room) { Room(room).IdleSeconds = 0; Changed(); }

	public static Dictionary<int, int> GetRoomCharacters(RoomData.RoomID room) { return Room(room).Characters; }
	public static Dictionary<int, ObasanData.ObasanID> GetRoomVisitors(RoomData.RoomID room) { return Room(room).Visitors; }
	public static int GetRoomCharacterCount(RoomData.RoomID room) { return Room(room).Characters.Count; }
	public static int GetRoomVisitorCount(RoomData.RoomID room) { return Room(room).Visitors.Count; }
	public static bool RoomHasCharacterSlot(RoomData.RoomID room, int slot) { return Room(room).Characters.ContainsKey(slot); }

	public static void PutRoomCharacter(RoomData.RoomID room, int slot, int id)
	{
		RoomP r = Room(room);
		r.Characters[slot] = id;
		r.ArrivalCount++;
		Changed();
	}

	public static void PutRoomVisitor(RoomData.RoomID room, int slot, ObasanData.ObasanID visitor)
	{
		Room(room).Visitors[slot] = visitor;
		Changed();
	}

	public static void RemoveRoomCharacter(RoomData.RoomID room, int slot)
	{
		if (Room(room).Characters.Remove(slot))
			Changed();
	}

	public static void RemoveRoomVisitor(RoomData.RoomID room, int slot)
	{
		if (Room(room).Visitors.Remove(slot))
			Changed();
	}

	public static void ClearRoomCharacters(RoomData.RoomID room) { Room(room).Characters.Clear(); Changed(); }
	public static void ClearRoomVisitors(RoomData.RoomID room) { Room(room).Visitors.Clear(); Changed(); }

	public static bool AreRoomsOneToEightUnlocked()
	{
		foreach (RoomData.RoomID room in RoomData.AllRooms())
		{
			if (room != RoomData.RoomID.Room9 && !IsRoomUnlocked(room))
				return false;
		}
		return true;
	}
}
