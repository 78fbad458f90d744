using System.Collections.Generic;

// Per-room character lists and weight sums for the arrival draw, and the picture book's
// grid of nine rooms by six characters, derived once from the character table.
public class RoomTables
{
	public const int Rows = 9;
	public const int Columns = 6;

	static RoomTables instance;

	public Dictionary<RoomData.RoomID, List<int>> AllByRoom;
	public Dictionary<RoomData.RoomID, int>[] WeightSums;
	public Dictionary<RoomData.RoomID, List<int>> RareByRoom;
	public Dictionary<RoomData.RoomID, int>[] RareWeightSums;
	public int[,] Grid;

	public static RoomTables Instance
	{
		get
		{
			if (instance == null)
				instance = MasterData.BuildRoomTables();
			return instance;
		}
	}

	internal static void Reset() { instance = null; }

	// Closed doors pick the first column of the time of day's pair, open doors the second.
	public static int WeightColumn(bool closed, int timeOfDay) { return timeOfDay * 2 + (closed ? 0 : 1); }

	public static List<int> AllKelmars(RoomData.RoomID room) { return Instance.AllByRoom[room]; }
	public static List<int> RareKelmars(RoomData.RoomID room) { return Instance.RareByRoom[room]; }

	public static bool IsLocked(int id, int score) { return MasterData.Kelmars[id].RequiredScore > score; }

	public static List<int> UnlockedKelmars(RoomData.RoomID room, int score) { return Filter(room, score, false); }
	public static List<int> LockedKelmars(RoomData.RoomID room, int score) { return Filter(room, score, true); }

	static List<int> Filter(RoomData.RoomID room, int score, bool locked)
	{
		List<int> ids = new List<int>();
		foreach (int id in AllKelmars(room))
		{
			if (IsLocked(id, score) == locked)
				ids.Add(id);
		}
		return ids;
	}

	public static int TotalWeight(RoomData.RoomID room, bool closed, int timeOfDay, FoodData.FoodID food, int gotCount, int score)
	{
		int column = WeightColumn(closed, timeOfDay);
		int total = Instance.WeightSums[column][room];
		bool special = FoodData.IsSpecial(room, food) != 0;
		List<int> eligible;
		if (special)
			eligible = AllKelmars(room);
		else
		{
			eligible = UnlockedKelmars(room, score);
			foreach (int id in LockedKelmars(room, score))
				total -= MasterData.Kelmars[id].Weights[column];
		}
		int bonus = RareBonus(gotCount);
		foreach (int id in eligible)
		{
			if (!MasterData.Kelmars[id].Rare)
				continue;
			total += bonus;
			if (special)
				total += FoodData.GetRareWeightBonus(room, food);
		}
		return total;
	}

	public static int RareTotalWeight(RoomData.RoomID room, bool closed, int timeOfDay)
	{
		return Instance.RareWeightSums[WeightColumn(closed, timeOfDay)][room];
	}

	public static int KelmarWeight(int id, bool closed, int timeOfDay, RoomData.RoomID room, FoodData.FoodID food, int gotCount, bool withoutBonus)
	{
		KelmarParameters k = MasterData.Kelmars[id];
		int w = k.Weights[WeightColumn(closed, timeOfDay)];
		if (!withoutBonus && k.Rare)
		{
			w += RareBonus(gotCount);
			if (FoodData.IsSpecial(room, food) != 0)
				w += FoodData.GetRareWeightBonus(room, food);
		}
		return w;
	}

	public static int RareBonus(int gotCount)
	{
		if (gotCount < 500)
			return 0;
		return gotCount < 1000 ? 10 : 20;
	}

	// Morning 05-11, afternoon 12-18, night otherwise.
	public static int TimeOfDay() { return TimeOfDayAt(TimeUtil.LocalHour()); }

	public static int TimeOfDayAt(int hour)
	{
		if (hour >= 5 && hour <= 11)
			return 0;
		return hour >= 12 && hour <= 18 ? 1 : 2;
	}

	public static int GridKelmar(int row, int column)
	{
		if (row < 0 || column < 0 || row >= Rows || column >= Columns)
			return 0;
		return Instance.Grid[row, column];
	}

	public static bool IsNewKelmar(int id) { return GameDataManager.HasKelmar(id) && !GameDataManager.GetKelmarSeen(id); }

	public static bool AnyNewKelmar()
	{
		for (int id = 1; id <= GameDataManager.KelmarCount; ++id)
		{
			if (IsNewKelmar(id))
				return true;
		}
		return false;
	}
}
