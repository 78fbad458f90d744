using System.Collections.Generic;
using System.Globalization;

// The game's content tables, built in code on first use and never changed afterwards.
public static class MasterData
{
	public const string KelmarNameSuffix = "-chan";

	static Dictionary<int, KelmarParameters> kelmars;
	static Dictionary<RoomData.RoomID, Dictionary<FoodData.FoodID, FoodParameters>> foods;
	static Dictionary<RoomData.RoomID, RoomParameters> roomParameters;

	static readonly string[] FoodNames = { "Rice ball", "Pudding", "Tea" };

	public static Dictionary<int, KelmarParameters> Kelmars
	{
		get
		{
			if (kelmars == null)
				kelmars = BuildKelmarTable();
			return kelmars;
		}
	}

	public static Dictionary<RoomData.RoomID, Dictionary<FoodData.FoodID, FoodParameters>> Foods
	{
		get
		{
			if (foods == null)
				foods = BuildFoodTable();
			return foods;
		}
	}

	public static Dictionary<RoomData.RoomID, RoomParameters> RoomParameterTable
	{
		get
		{
			if (roomParameters == null)
				roomParameters = BuildRoomParameterTable();
			return roomParameters;
		}
	}

	// Test hooks: replace a table for one case, or drop them all so that the next use
	// builds them again from the rows below.
	public static void ReplaceKelmarTable(Dictionary<int, KelmarParameters> table) { kelmars = table; RoomTables.Reset(); }
	public static void ResetTables()
	{
		kelmars = null;
		foods = null;
		roomParameters = null;
		RoomTables.Reset();
	}

	public static Dictionary<int, KelmarParameters> BuildKelmarTable()
	{
		Dictionary<int, KelmarParameters> table = new Dictionary<int, KelmarParameters>();
		for (int row = 0; row < KelmarRows.GetLength(0); ++row)
		{
			KelmarParameters k = new KelmarParameters();
			k.Id = KelmarRows[row, 0];
			k.RoomId = (RoomData.RoomID)KelmarRows[row, 1];
			k.RequiredScore = KelmarRows[row, 2];
			k.Rare = KelmarRows[row, 3] != 0;
			for (int w = 0; w < 6; ++w)
				k.Weights[w] = KelmarRows[row, 4 + w];
			k.MoneyReward = KelmarRows[row, 10];
			k.GetBonus = KelmarRows[row, 11];
			k.SpeedClass = KelmarRows[row, 12];
			for (int t = 0; t < 6; ++t)
				k.Traits[t] = KelmarRows[row, 13 + t] != 0;
			k.ScoreReward = 1;
			k.VoiceName = SoundIds.VoiceName(KelmarRows[row, 19]);
			k.Name = KelmarNames[row];
			k.NameSuffix = KelmarNameSuffix;
			k.Profile = k.Name + " likes to nap in " + RoomData.RoomName(k.RoomId) + ".";
			// The six characters of the last room share one message.
			k.GetMessage = k.RoomId == RoomData.RoomID.Room9 ? "The last room's friends are all here!" : k.Name + " joined the collection!";
			k.BookLabel = KelmarRows[row, 20] != 0 ? "No." + k.Id.ToString(CultureInfo.InvariantCulture) + " " + k.Name : k.Name;
			table[k.Id] = k;
		}
		return table;
	}

	public static Dictionary<RoomData.RoomID, Dictionary<FoodData.FoodID, FoodParameters>> BuildFoodTable()
	{
		Dictionary<RoomData.RoomID, Dictionary<FoodData.FoodID, FoodParameters>> table =
			new Dictionary<RoomData.RoomID, Dictionary<FoodData.FoodID, FoodParameters>>();
		for (int row = 0; row < FoodRows.GetLength(0); ++row)
		{
			FoodParameters f = new FoodParameters();
			f.RoomId = (RoomData.RoomID)FoodRows[row, 0];
			f.FoodId = (FoodData.FoodID)FoodRows[row, 1];
			f.Name = FoodNames[FoodRows[row, 2]];
			f.Special = FoodRows[row, 3];
			f.Price = FoodRows[row, 4];
			f.Duration = FoodRows[row, 5];
			f.ArrivalInterval = FoodRows[row, 6];
			f.VisitorInterval = FoodRows[row, 7];
			f.Capacity = FoodRows[row, 8];
			f.RareWeightBonus = FoodRows[row, 9];
			f.RareQuota = FoodRows[row, 10];
			if (!table.ContainsKey(f.RoomId))
				table[f.RoomId] = new Dictionary<FoodData.FoodID, FoodParameters>();
			table[f.RoomId][f.FoodId] = f;
		}
		return table;
	}

	public static Dictionary<RoomData.RoomID, RoomParameters> BuildRoomParameterTable()
	{
		Dictionary<RoomData.RoomID, RoomParameters> table = new Dictionary<RoomData.RoomID, RoomParameters>();
		for (int row = 0; row < RoomRows.GetLength(0); ++row)
		{
			RoomParameters p = new RoomParameters();
			p.RoomId = RoomRows[row, 0];
			p.RoomIdAgain = RoomRows[row, 0];
			p.Name = RoomData.RoomName((RoomData.RoomID)p.RoomId);
			p.Price = RoomRows[row, 1];
			p.RequiredScore = RoomRows[row, 2];
			table[(RoomData.RoomID)p.RoomId] = p;
		}
		return table;
	}

	public static RoomTables BuildRoomTables()
	{
		RoomTables t = new RoomTables();
		t.AllByRoom = new Dictionary<RoomData.RoomID, List<int>>();
		t.RareByRoom = new Dictionary<RoomData.RoomID, List<int>>();
		t.WeightSums = new Dictionary<RoomData.RoomID, int>[6];
		t.RareWeightSums = new Dictionary<RoomData.RoomID, int>[6];
		for (int w = 0; w < 6; ++w)
		{
			t.WeightSums[w] = new Dictionary<RoomData.RoomID, int>();
			t.RareWeightSums[w] = new Dictionary<RoomData.RoomID, int>();
		}
		foreach (RoomData.RoomID room in RoomData.AllRooms())
		{
			t.AllByRoom[room] = new List<int>();
			t.RareByRoom[room] = new List<int>();
			for (int w = 0; w < 6; ++w)
			{
				t.WeightSums[w][room] = 0;
				t.RareWeightSums[w][room] = 0;
			}
			foreach (KeyValuePair<int, KelmarParameters> entry in Kelmars)
			{
				KelmarParameters k = entry.Value;
				if (k.RoomId != room)
					continue;
				t.AllByRoom[room].Add(k.Id);
				for (int w = 0; w < 6; ++w)
					t.WeightSums[w][room] += k.Weights[w];
				if (!k.Rare)
					continue;
				t.RareByRoom[room].Add(k.Id);
				for (int w = 0; w < 6; ++w)
					t.RareWeightSums[w][room] += k.Weights[w];
			}
		}
		t.Grid = new int[RoomTables.Rows, RoomTables.Columns];
		int row = 0;
		foreach (RoomData.RoomID room in RoomData.AllRooms())
		{
			int column = 0;
			foreach (KeyValuePair<int, KelmarParameters> entry in Kelmars)
			{
				if (entry.Value.RoomId == room && column < RoomTables.Columns)
					t.Grid[row, column++] = entry.Key;
			}
			++row;
		}
		return t;
	}

	// id, room, required score, rare, six weights, money reward, get bonus, speed class,
	// six traits, voice number, own book label.
	static readonly int[,] KelmarRows = {
		{ 1, 1, 0, 0, 250, 200, 250, 200, 250, 200, 1, 30, 0, 0, 1, 0, 1, 1, 0, 1, 0 },
		{ 2, 1, 0, 0, 50, 150, 50, 150, 50, 150, 1, 30, 0, 0, 1, 0, 1, 0, 0, 2, 0 },
		{ 3, 1, 18, 0, 40, 30, 40, 30, 40, 35, 2, 30, 0, 0, 1, 0, 1, 1, 0, 3, 0 },
		{ 4, 1, 36, 0, 25, 20, 50, 25, 25, 20, 2, 30, 0, 0, 1, 0, 1, 0, 0, 4, 0 },
		{ 5, 1, 54, 1, 30, 40, 15, 30, 15, 30, 4, 100, 0, 1, 1, 0, 1, 0, 0, 5, 0 },
		{ 6, 1, 100, 1, 10, 5, 15, 10, 10, 5, 4, 100, 0, 0, 1, 1, 0, 0, 1, 6, 1 },
		{ 7, 2, 0, 0, 220, 180, 220, 170, 270, 220, 2, 30, 0, 0, 1, 0, 1, 0, 0, 7, 0 },
		{ 8, 2, 0, 0, 90, 120, 90, 120, 90, 120, 2, 30, 0, 0, 1, 1, 0, 1, 0, 8, 0 },
		{ 9, 2, 92, 0, 100, 40, 100, 40, 100, 40, 3, 30, 0, 0, 1, 0, 1, 1, 0, 3, 0 },
		{ 10, 2, 120, 0, 20, 35, 20, 35, 20, 35, 3, 30, 0, 0, 1, 0, 1, 0, 0, 9, 0 },
		{ 11, 2, 270, 1, 12, 16, 8, 12, 12, 14, 5, 100, 0, 0, 1, 0, 1, 0, 0, 10, 0 },
		{ 12, 2, 420, 1, 6, 3, 6, 3, 8, 4, 5, 100, 2, 0, 1, 1, 0, 0, 1, 1, 0 },
		{ 13, 3, 0, 0, 250, 200, 250, 200, 250, 200, 3, 30, 0, 0, 1, 1, 0, 0, 1, 6, 0 },
		{ 14, 3, 0, 0, 50, 25, 100, 50, 150, 100, 3, 30, 0, 0, 1, 1, 0, 1, 0, 11, 0 },
		{ 15, 3, 212, 0, 40, 80, 40, 80, 60, 120, 4, 30, 0, 1, 1, 1, 0, 0, 0, 12, 1 },
		{ 16, 3, 250, 0, 30, 25, 30, 25, 30, 25, 4, 30, 0, 0, 1, 1, 0, 0, 0, 9, 0 },
		{ 17, 3, 400, 1, 20, 10, 20, 10, 20, 10, 7, 100, 0, 0, 1, 1, 0, 0, 0, 4, 1 },
		{ 18, 3, 700, 1, 5, 3, 5, 3, 10, 5, 7, 100, 0, 0, 1, 1, 0, 0, 0, 10, 0 },
		{ 19, 4, 0, 0, 250, 200, 250, 200, 250, 200, 4, 30, 0, 1, 1, 0, 1, 0, 0, 4, 0 },
		{ 20, 4, 0, 0, 100, 50, 100, 50, 100, 50, 4, 30, 0, 0, 1, 0, 1, 0, 0, 11, 0 },
		{ 21, 4, 632, 0, 40, 30, 40, 30, 40, 30, 5, 30, 0, 0, 1, 0, 1, 0, 1, 10, 0 },
		{ 22, 4, 700, 0, 30, 40, 30, 40, 30, 40, 5, 30, 0, 0, 1, 0, 1, 1, 0, 8, 0 },
		{ 23, 4, 1000, 1, 20, 10, 20, 10, 20, 10, 10, 100, 0, 0, 1, 1, 0, 0, 0, 9, 0 },
		{ 24, 4, 1300, 1, 3, 5, 4, 6, 3, 5, 10, 100, 2, 1, 1, 1, 0, 1, 0, 2, 0 },
		{ 25, 5, 0, 0, 200, 150, 200, 150, 250, 200, 5, 30, 2, 1, 1, 0, 1, 0, 0, 13, 0 },
		{ 26, 5, 0, 0, 150, 100, 100, 50, 100, 50, 5, 30, 2, 1, 1, 0, 1, 1, 0, 7, 0 },
		{ 27, 5, 1032, 0, 50, 80, 50, 80, 100, 150, 8, 30, 0, 0, 1, 1, 0, 1, 0, 3, 1 },
		{ 28, 5, 1100, 0, 30, 15, 30, 15, 30, 15, 8, 30, 0, 0, 1, 0, 1, 0, 0, 14, 0 },
		{ 29, 5, 1400, 1, 10, 10, 10, 10, 10, 10, 10, 100, 0, 0, 1, 0, 1, 0, 0, 10, 0 },
		{ 30, 5, 1700, 1, 2, 5, 1, 5, 2, 5, 15, 100, 0, 0, 1, 1, 0, 0, 0, 9, 0 },
		{ 31, 6, 0, 0, 250, 250, 250, 250, 280, 260, 7, 30, 0, 0, 1, 1, 0, 0, 0, 8, 0 },
		{ 32, 6, 0, 0, 100, 60, 100, 60, 100, 60, 7, 30, 2, 0, 1, 0, 1, 1, 0, 13, 0 },
		{ 33, 6, 1532, 0, 25, 80, 30, 100, 25, 80, 10, 30, 0, 0, 1, 1, 0, 0, 0, 10, 0 },
		{ 34, 6, 1600, 0, 25, 20, 25, 20, 25, 20, 10, 30, 0, 1, 1, 0, 1, 0, 0, 1, 0 },
		{ 35, 6, 1900, 1, 20, 10, 20, 10, 20, 10, 15, 100, 0, 0, 1, 1, 0, 1, 1, 2, 0 },
		{ 36, 6, 2200, 1, 5, 3, 3, 2, 3, 1, 20, 100, 0, 0, 1, 0, 1, 0, 0, 12, 0 },
		{ 37, 7, 0, 0, 300, 250, 300, 250, 350, 300, 10, 30, 0, 1, 1, 0, 1, 0, 0, 14, 0 },
		{ 38, 7, 0, 0, 140, 190, 140, 190, 140, 190, 10, 30, 0, 0, 1, 0, 1, 0, 0, 12, 1 },
		{ 39, 7, 2032, 0, 90, 80, 90, 80, 90, 60, 15, 30, 0, 0, 1, 0, 1, 0, 0, 5, 1 },
		{ 40, 7, 2100, 0, 80, 75, 60, 45, 60, 40, 15, 30, 0, 1, 1, 0, 1, 1, 0, 11, 1 },
		{ 41, 7, 2400, 1, 8, 10, 8, 10, 6, 8, 20, 100, 0, 0, 1, 0, 1, 0, 0, 4, 1 },
		{ 42, 7, 3000, 1, 2, 1, 2, 1, 2, 1, 30, 100, 1, 0, 1, 1, 0, 0, 1, 15, 1 },
		{ 43, 8, 0, 0, 300, 350, 350, 350, 400, 400, 15, 30, 2, 1, 1, 0, 1, 1, 0, 15, 0 },
		{ 44, 8, 0, 0, 200, 150, 200, 150, 240, 200, 15, 30, 0, 0, 1, 1, 0, 0, 0, 10, 0 },
		{ 45, 8, 2832, 0, 100, 80, 150, 80, 100, 100, 20, 30, 2, 1, 1, 0, 1, 1, 0, 2, 0 },
		{ 46, 8, 3000, 0, 30, 45, 80, 65, 60, 80, 20, 30, 0, 0, 1, 0, 1, 0, 0, 12, 0 },
		{ 47, 8, 3300, 1, 8, 4, 8, 4, 8, 4, 30, 100, 1, 0, 1, 0, 1, 0, 0, 10, 0 },
		{ 48, 8, 3800, 1, 2, 1, 2, 1, 3, 2, 40, 100, 0, 0, 1, 1, 0, 0, 0, 4, 0 },
		{ 49, 9, 0, 0, 400, 450, 400, 450, 300, 350, 50, 30, 1, 0, 1, 1, 0, 1, 0, 3, 0 },
		{ 50, 9, 0, 0, 250, 200, 250, 250, 250, 250, 60, 30, 0, 0, 1, 1, 0, 0, 0, 6, 0 },
		{ 51, 9, 3532, 0, 150, 150, 150, 150, 150, 150, 70, 30, 1, 0, 1, 1, 0, 0, 0, 10, 0 },
		{ 52, 9, 3700, 1, 6, 5, 5, 4, 15, 7, 80, 30, 2, 0, 1, 0, 1, 1, 0, 2, 0 },
		{ 53, 9, 4000, 1, 3, 4, 3, 3, 3, 2, 90, 100, 1, 0, 1, 0, 1, 0, 0, 12, 0 },
		{ 54, 9, 4300, 1, 1, 2, 1, 2, 1, 1, 100, 100, 0, 0, 1, 0, 1, 0, 1, 9, 0 },
	};

	static readonly string[] KelmarNames = {
		"Katsura", "Moshimi", "Ritatsu", "Tsulufa", "Ponono", "Nerika", "Ludone", "Zimishi", "Faneko",
		"Doberi", "Shimozi", "Rafabe", "Bekota", "Nopopo", "Yurado", "Kokayu", "Mizimo", "Tayulu",
		"Katsuran", "Moshimin", "Ritatsun", "Tsulufan", "Pononon", "Nerikan", "Ludonen", "Zimishin", "Fanekon",
		"Doberin", "Shimozin", "Rafaben", "Bekotan", "Nopopon", "Yuradon", "Kokayun", "Mizimon", "Tayulun",
		"Katsurann", "Moshiminn", "Ritatsunn", "Tsulufann", "Ponononn", "Nerikann", "Ludonenn", "Zimishinn", "Fanekonn",
		"Doberinn", "Shimozinn", "Rafabenn", "Bekotann", "Nopoponn", "Yuradonn", "Kokayunn", "Mizimonn", "Tayulunn",
	};

	// room, food, name (0 A, 1 B, 2 C), special, price, duration, arrival interval,
	// visitor interval, capacity, rare weight bonus, rare quota.
	static readonly int[,] FoodRows = {
		{ 1, 1, 0, 0, 30, 900, 30, 60, 16, 0, 0 },
		{ 1, 2, 1, 0, 0, 3600, 60, 120, 16, 0, 0 },
		{ 1, 3, 2, 0, 10, 28800, 120, 240, 16, 0, 0 },
		{ 1, 4, 0, 1, 0, 7200, 90, 720, 24, 50, 3 },
		{ 2, 1, 0, 0, 30, 900, 48, 180, 16, 0, 0 },
		{ 2, 2, 1, 0, 0, 3600, 180, 360, 16, 0, 0 },
		{ 2, 3, 2, 0, 10, 28800, 360, 720, 16, 0, 0 },
		{ 2, 4, 0, 1, 0, 7200, 90, 720, 24, 50, 3 },
		{ 3, 1, 0, 0, 50, 900, 42, 90, 16, 0, 0 },
		{ 3, 2, 1, 0, 0, 3600, 90, 180, 16, 0, 0 },
		{ 3, 3, 2, 0, 20, 28800, 180, 360, 16, 0, 0 },
		{ 3, 4, 0, 1, 0, 7200, 90, 720, 24, 50, 3 },
		{ 4, 1, 0, 0, 50, 900, 48, 180, 16, 0, 0 },
		{ 4, 2, 1, 0, 0, 3600, 180, 360, 16, 0, 0 },
		{ 4, 3, 2, 0, 20, 28800, 360, 720, 16, 0, 0 },
		{ 4, 4, 0, 1, 0, 7200, 90, 720, 24, 50, 3 },
		{ 5, 1, 0, 0, 70, 900, 48, 180, 16, 0, 0 },
		{ 5, 2, 1, 0, 0, 3600, 180, 360, 16, 0, 0 },
		{ 5, 3, 2, 0, 30, 28800, 360, 720, 16, 0, 0 },
		{ 5, 4, 0, 1, 0, 7200, 90, 720, 24, 50, 3 },
		{ 6, 1, 0, 0, 70, 900, 42, 90, 16, 0, 0 },
		{ 6, 2, 1, 0, 0, 3600, 90, 180, 16, 0, 0 },
		{ 6, 3, 2, 0, 30, 28800, 180, 360, 16, 0, 0 },
		{ 6, 4, 0, 1, 0, 7200, 90, 720, 24, 50, 3 },
		{ 7, 1, 0, 0, 100, 900, 54, 234, 16, 0, 0 },
		{ 7, 2, 1, 0, 0, 3600, 234, 468, 16, 0, 0 },
		{ 7, 3, 2, 0, 40, 28800, 468, 936, 16, 0, 0 },
		{ 7, 4, 0, 1, 0, 7200, 90, 720, 24, 50, 3 },
		{ 8, 1, 0, 0, 100, 900, 42, 90, 16, 0, 0 },
		{ 8, 2, 1, 0, 0, 3600, 90, 180, 16, 0, 0 },
		{ 8, 3, 2, 0, 40, 28800, 180, 360, 16, 0, 0 },
		{ 8, 4, 0, 1, 0, 7200, 90, 720, 24, 50, 3 },
		{ 9, 1, 0, 0, 200, 900, 54, 234, 16, 0, 0 },
		{ 9, 2, 1, 0, 0, 3600, 234, 468, 16, 0, 0 },
		{ 9, 3, 2, 0, 50, 28800, 468, 936, 16, 0, 0 },
		{ 9, 4, 0, 1, 0, 7200, 90, 720, 24, 50, 3 },
	};

	// room, price, required score.
	static readonly int[,] RoomRows = {
		{ 1, 0, 0 },
		{ 2, 50, 60 },
		{ 3, 150, 180 },
		{ 4, 500, 600 },
		{ 5, 800, 1000 },
		{ 6, 1200, 1500 },
		{ 7, 1800, 2000 },
		{ 8, 4000, 2800 },
		{ 9, 6000, 3500 },
	};
}
