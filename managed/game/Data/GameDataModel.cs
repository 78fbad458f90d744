using System.Collections.Generic;

// One food in one room.
public class FoodParameters
{
	public string Name;
	public RoomData.RoomID RoomId;
	public FoodData.FoodID FoodId;
	public int Special;
	public int Price;
	public int Duration;
	public int ArrivalInterval;
	public int VisitorInterval;
	public int Capacity;
	public int RareWeightBonus;
	public int RareQuota;
}

// One main character.
public class KelmarParameters
{
	public string Name;
	public string NameSuffix;
	public string Profile;
	public string GetMessage;
	public string BookLabel;
	public string VoiceName;
	public int Id;
	public RoomData.RoomID RoomId;
	public int RequiredScore;
	public bool Rare;
	// Morning closed, morning open, afternoon closed, afternoon open, night closed, night open.
	public int[] Weights = new int[6];
	public int MoneyReward;
	public int ScoreReward;
	public int GetBonus;
	public int SpeedClass;
	// Effect 2, effect 1, effect 3, effect 4, action 5, action 7.
	public bool[] Traits = new bool[6];
}

// The unlock terms of one room.
public class RoomParameters
{
	public string Name;
	public int RoomId;
	public int RoomIdAgain;
	public int Price;
	public int RequiredScore;
}

public class Room
{
	public string Name;
	public int Index;
}

public class Obasan
{
	public ObasanData.ObasanID Id;
	public ObasanData.ObasanType Type;
}

// The saved state of one room.
public class RoomP
{
	public Dictionary<int, int> Characters = new Dictionary<int, int>();
	public Dictionary<int, ObasanData.ObasanID> Visitors = new Dictionary<int, ObasanData.ObasanID>();
	public int ArrivalCount = 1;
	public bool Unlocked;
	public bool Visited;
	public FoodData.FoodID FoodId;
	public int ArrivalsSinceFood;
	public int RareArrivalsSinceFood;
	public int VisitorArrivalsSinceFood;
	public long FoodStartTime;
	public long LastArrivalTime;
	public long LastVisitorTime;
	public long VisitorTime;
	public long IdleSince;
	public long IdleSeconds;
}

// The saved state of the whole game.
public class SaveState
{
	public Dictionary<int, int> KelmarCounts = new Dictionary<int, int>();
	public Dictionary<int, bool> KelmarSeen = new Dictionary<int, bool>();
	public string DailyScreenDate = "";
	public string DailyBonusDate = "";
	public Dictionary<RoomData.RoomID, RoomP> Rooms = new Dictionary<RoomData.RoomID, RoomP>();
	public float CharacterScale = 0.7f;
	public int Money;
	public int Score;
	public int RoomSelectIndex = 1;
	public int BookIndex = 1;
	public int ProgressStep = 1;
	public bool FirstLaunchTracked;
	public bool ProgressComplete;
	public bool AllRoomsVisited;
	public bool AllRoomsVisitedNoticeShown;
	public bool SoundOn = true;
	public bool MusicOn = true;
	public RoomData.RoomID CurrentRoom = RoomData.RoomID.Room1;
	public bool SpareFlagA;
	public bool SpareFlagB;
}
