using System;
using System.Collections.Generic;

// The rooms: the enumeration and one record per value.
public class RoomData
{
	public enum RoomID
	{
		None = 0,
		Room1 = 1, Room2 = 2, Room3 = 3, Room4 = 4, Room5 = 5, Room6 = 6, Room7 = 7, Room8 = 8, Room9 = 9,
	}

	static readonly string[] Names = {
		"", "Sunny Porch", "Tatami Room", "Attic", "Kitchen", "Greenhouse", "Library", "Bath House", "Rooftop", "Moon Garden",
	};

	static RoomData instance;
	static RoomID[] allRooms;

	public Dictionary<RoomID, Room> Rooms = new Dictionary<RoomID, Room>();

	RoomData()
	{
		foreach (RoomID id in Enum.GetValues(typeof(RoomID)))
		{
			Room room = new Room();
			room.Index = (int)id;
			room.Name = Names[(int)id];
			Rooms[id] = room;
		}
	}

	public static RoomData Instance
	{
		get
		{
			if (instance == null)
				instance = new RoomData();
			return instance;
		}
	}

	public static string RoomName(RoomID room) { return Instance.Rooms[room].Name; }

	// Rooms 1-9 in ascending order.
	public static RoomID[] AllRooms()
	{
		if (allRooms == null)
		{
			List<RoomID> rooms = new List<RoomID>();
			foreach (RoomID id in Enum.GetValues(typeof(RoomID)))
			{
				if (id != RoomID.None)
					rooms.Add(id);
			}
			allRooms = rooms.ToArray();
		}
		return allRooms;
	}
}

// The visitors of the second kind.
public class ObasanData
{
	public enum ObasanID { Obasan0 = 0, Obasan1 = 1 }
	public enum ObasanType { Type0 = 0, Type1 = 1 }

	static ObasanData instance;

	public Dictionary<ObasanID, Obasan> Obasans = new Dictionary<ObasanID, Obasan>();
	public Dictionary<ObasanType, List<ObasanID>> ByType = new Dictionary<ObasanType, List<ObasanID>>();

	ObasanData()
	{
		Add(ObasanID.Obasan0, ObasanType.Type0);
		Add(ObasanID.Obasan1, ObasanType.Type1);
		foreach (ObasanType type in Enum.GetValues(typeof(ObasanType)))
		{
			List<ObasanID> ids = new List<ObasanID>();
			foreach (KeyValuePair<ObasanID, Obasan> entry in Obasans)
			{
				if (entry.Value.Type == type)
					ids.Add(entry.Key);
			}
			ByType[type] = ids;
		}
	}

	void Add(ObasanID id, ObasanType type)
	{
		Obasan o = new Obasan();
		o.Id = id;
		o.Type = type;
		Obasans[id] = o;
	}

	public static ObasanData Instance
	{
		get
		{
			if (instance == null)
				instance = new ObasanData();
			return instance;
		}
	}
}

// The food table's lookups; food None answers 0 and the empty name.
public class FoodData
{
	public enum FoodID { None = 0, Food1 = 1, Food2 = 2, Food3 = 3, Food4 = 4 }

	static FoodData instance;

	public static FoodData Instance
	{
		get
		{
			if (instance == null)
				instance = new FoodData();
			return instance;
		}
	}

	static FoodParameters Record(RoomData.RoomID room, FoodID food) { return MasterData.Foods[room][food]; }

	public static int IsSpecial(RoomData.RoomID room, FoodID food) { return food == FoodID.None ? 0 : Record(room, food).Special; }
	public static int GetPrice(RoomData.RoomID room, FoodID food) { return food == FoodID.None ? 0 : Record(room, food).Price; }
	public static int GetDuration(RoomData.RoomID room, FoodID food) { return food == FoodID.None ? 0 : Record(room, food).Duration; }
	public static int GetVisitorInterval(RoomData.RoomID room, FoodID food) { return food == FoodID.None ? 0 : Record(room, food).VisitorInterval; }
	public static int GetCapacity(RoomData.RoomID room, FoodID food) { return food == FoodID.None ? 0 : Record(room, food).Capacity; }
	public static int GetRareWeightBonus(RoomData.RoomID room, FoodID food) { return food == FoodID.None ? 0 : Record(room, food).RareWeightBonus; }
	public static int GetRareQuota(RoomData.RoomID room, FoodID food) { return food == FoodID.None ? 0 : Record(room, food).RareQuota; }
	public static string GetName(RoomData.RoomID room, FoodID food) { return food == FoodID.None ? "" : Record(room, food).Name; }

	// Twice as often as the base interval in the food's first quarter, the base rate in the
	// second, a third slower in the third and four times slower afterwards.
	public static int GetArrivalInterval(RoomData.RoomID room, FoodID food, long now)
	{
		if (food == FoodID.None)
			return 0;
		FoodParameters f = Record(room, food);
		long start = GameDataManager.GetFoodStartTime(room);
		long t = now > 0 && now >= start ? now : start;
		long elapsed = t - start;
		float quarter = (float)Math.Ceiling(f.Duration / 4.0f);
		float q = (float)Math.Ceiling(elapsed / quarter);
		double divisor = q <= 1 ? 2.0 : q == 2 ? 1.0 : q == 3 ? 0.75 : 0.25;
		int interval = (int)Math.Ceiling((float)(f.ArrivalInterval / divisor));
		return interval < 1 ? 1 : interval;
	}
}
