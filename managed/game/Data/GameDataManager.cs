using System.Collections.Generic;
using System.Globalization;
using System.Text;
using OrvexEngine;
using GamePlaceholders;

// The data manager: its component keeps one instance across scenes and refreshes the scene's
// shared displays; its static operations load the saved state on first use, change it in
// memory and write it on request.
public partial class GameDataManager : MonoBehaviour
{
	public const int MaxMoney = 9999999;
	public const int MaxScore = 999999;
	public const int KelmarCount = 54;
	const int LastProgressStep = 27;

	static GameDataManager instance;
	static GameObject instanceObject;
	static SaveState state;
	// Set by every change through the accessors, cleared by a save: the periodic save
	// writes only a state that changed.
	static bool changedSinceSave;

	public static GameDataManager Instance { get { return instance; } }

	public static bool ChangedSinceSave { get { return changedSinceSave; } }

	void Awake()
	{
		if (instance == null)
		{
			instance = this;
			instanceObject = gameObject;
			DontDestroyOnLoad(gameObject);
		}
		else
			Destroy(gameObject);
	}

	void Start() { ShowBannerUnlessComplete(); }

	public void ShowBannerUnlessComplete()
	{
		if (instanceObject != null)
		{
			HeaderBarDisplay display = instanceObject.GetComponent<HeaderBarDisplay>();
			if (display != null)
				display.Refresh();
		}
		DialogBox.Reset();
		TutorialGuide.RefreshForScene();
		if (GetProgressComplete())
			BannerAdController.ShowBanner();
	}

	public static SaveState State
	{
		get
		{
			if (state == null)
				state = LoadSaveState();
			return state;
		}
	}

	// Drops the loaded state so that the next access reads the store again.
	public static void Unload()
	{
		state = null;
		changedSinceSave = false;
	}

	static void Changed() { changedSinceSave = true; }

	public static string IdKey(string prefix, int id)
	{
		return prefix + GameNames.IdSeparator + id.ToString(CultureInfo.InvariantCulture);
	}

	static string RoomKey(string prefix, RoomData.RoomID room) { return IdKey(prefix, (int)room); }

	public static SaveState LoadSaveState()
	{
		SaveState s = new SaveState();
		s.CharacterScale = 0.7f;
		s.Money = PrefsStore.GetInt(GameNames.KeyMoney, 0);
		s.Score = PrefsStore.GetInt(GameNames.KeyScore, 0);
		s.RoomSelectIndex = PrefsStore.GetInt(GameNames.KeyRoomSelectIndex, 1);
		s.BookIndex = PrefsStore.GetInt(GameNames.KeyBookIndex, 1);
		s.ProgressStep = PrefsStore.GetInt(GameNames.KeyProgressStep, 1);
		if (s.ProgressStep < 0 || s.ProgressStep > LastProgressStep)
			s.ProgressStep = 1;
		s.FirstLaunchTracked = PrefsStore.GetBool(GameNames.KeyFirstLaunchTracked, false);
		s.ProgressComplete = PrefsStore.GetBool(GameNames.KeyProgressComplete, false);
		s.AllRoomsVisited = PrefsStore.GetBool(GameNames.KeyAllRoomsVisited, false);
		s.AllRoomsVisitedNoticeShown = PrefsStore.GetBool(GameNames.KeyAllRoomsVisitedNoticeShown, false);
		s.SoundOn = PrefsStore.GetBool(GameNames.KeySoundOn, true);
		s.MusicOn = PrefsStore.GetBool(GameNames.KeyMusicOn, true);
		s.KelmarCounts = new Dictionary<int, int>();
		s.KelmarSeen = new Dictionary<int, bool>();
		for (int id = 1; id <= KelmarCount; ++id)
		{
			s.KelmarCounts[id] = PrefsStore.GetInt(IdKey(GameNames.KeyKelmarCount, id), 0);
			s.KelmarSeen[id] = PrefsStore.GetBool(IdKey(GameNames.KeyKelmarSeen, id), false);
		}
		int room = PrefsStore.GetInt(GameNames.KeyCurrentRoom, 1);
		s.CurrentRoom = IsRoom(room) ? (RoomData.RoomID)room : RoomData.RoomID.Room1;
		s.SpareFlagA = PrefsStore.GetBool(GameNames.KeySpareFlagA, false);
		s.SpareFlagB = PrefsStore.GetBool(GameNames.KeySpareFlagB, false);
		s.DailyScreenDate = PrefsStore.GetString(GameNames.KeyDailyScreenDate, "");
		s.DailyBonusDate = PrefsStore.GetString(GameNames.KeyDailyBonusDate, "");
		s.Rooms = new Dictionary<RoomData.RoomID, RoomP>();
		foreach (RoomData.RoomID id in RoomData.AllRooms())
		{
			RoomP r = new RoomP();
			s.Rooms[id] = r;
			LoadRoom(id, r);
		}
		return s;
	}

	static void LoadRoom(RoomData.RoomID id, RoomP r)
	{
		r.ArrivalCount = PrefsStore.GetInt(RoomKey(GameNames.KeyRoomArrivalCount, id), 1);
		r.Characters = LoadRoomCharacters(id);
		r.Visitors = LoadRoomVisitors(id);
		RoomParameters terms = MasterData.RoomParameterTable[id];
		r.Unlocked = PrefsStore.GetBool(RoomKey(GameNames.KeyRoomUnlocked, id), terms.Price <= 0 && terms.RequiredScore <= 0);
		r.Visited = PrefsStore.GetBool(RoomKey(GameNames.KeyRoomVisited, id), false);
		int food = PrefsStore.GetInt(RoomKey(GameNames.KeyRoomFood, id), 0);
		r.FoodId = food >= 0 && food <= 4 ? (FoodData.FoodID)food : FoodData.FoodID.None;
		r.ArrivalsSinceFood = PrefsStore.GetInt(RoomKey(GameNames.KeyRoomArrivalsSinceFood, id), 0);
		r.RareArrivalsSinceFood = PrefsStore.GetInt(RoomKey(GameNames.KeyRoomRareArrivalsSinceFood, id), 0);
		r.VisitorArrivalsSinceFood = PrefsStore.GetInt(RoomKey(GameNames.KeyRoomVisitorArrivalsSinceFood, id), 0);
		r.FoodStartTime = PrefsStore.GetLong(RoomKey(GameNames.KeyRoomFoodStartTime, id), 0);
		r.LastArrivalTime = PrefsStore.GetLong(RoomKey(GameNames.KeyRoomLastArrivalTime, id), 0);
		r.LastVisitorTime = PrefsStore.GetLong(RoomKey(GameNames.KeyRoomLastVisitorTime, id), 0);
		r.VisitorTime = PrefsStore.GetLong(RoomKey(GameNames.KeyRoomVisitorTime, id), 0);
		r.IdleSince = PrefsStore.GetLong(RoomKey(GameNames.KeyRoomIdleSince, id), 0);
		r.IdleSeconds = PrefsStore.GetLong(RoomKey(GameNames.KeyRoomIdleSeconds, id), 0);
	}

	static bool IsRoom(int room) { return room >= 1 && room <= 9; }

	public static Dictionary<int, int> LoadRoomCharacters(RoomData.RoomID room)
	{
		Dictionary<int, int> map = new Dictionary<int, int>();
		foreach (KeyValuePair<int, int> entry in ReadPairList(RoomKey(GameNames.KeyRoomCharacters, room)))
		{
			// A damaged store may name a character that does not exist; the room could
			// not start with it.
			if (entry.Value >= 1 && entry.Value <= KelmarCount)
				map[entry.Key] = entry.Value;
		}
		return map;
	}

	public static Dictionary<int, ObasanData.ObasanID> LoadRoomVisitors(RoomData.RoomID room)
	{
		Dictionary<int, ObasanData.ObasanID> map = new Dictionary<int, ObasanData.ObasanID>();
		foreach (KeyValuePair<int, int> entry in ReadPairList(RoomKey(GameNames.KeyRoomVisitors, room)))
		{
			if (entry.Value == 0 || entry.Value == 1)
				map[entry.Key] = (ObasanData.ObasanID)entry.Value;
		}
		return map;
	}

	static List<KeyValuePair<int, int>> ReadPairList(string key)
	{
		List<KeyValuePair<int, int>> entries = new List<KeyValuePair<int, int>>();
		string text = PrefsStore.GetString(key, "");
		foreach (string piece in text.Split('\n'))
		{
			string[] parts = piece.Split('\t');
			if (parts.Length < 2)
				continue;
			int slot, value;
			if (ParseInt(parts[0], out slot) && ParseInt(parts[1], out value))
				entries.Add(new KeyValuePair<int, int>(slot, value));
		}
		return entries;
	}

	static bool ParseInt(string text, out int value)
	{
		return int.TryParse(text, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out value);
	}

	static void AppendPair(StringBuilder text, int key, int value)
	{
		if (text.Length > 0)
			text.Append('\n');
		text.Append(key.ToString(CultureInfo.InvariantCulture)).Append('\t').Append(value.ToString(CultureInfo.InvariantCulture));
	}

	public static void SaveRoomCharacters(RoomData.RoomID room)
	{
		StringBuilder text = new StringBuilder();
		foreach (KeyValuePair<int, int> entry in Room(room).Characters)
			AppendPair(text, entry.Key, entry.Value);
		PrefsStore.SetString(RoomKey(GameNames.KeyRoomCharacters, room), text.ToString());
	}

	public static void SaveRoomVisitors(RoomData.RoomID room)
	{
		StringBuilder text = new StringBuilder();
		foreach (KeyValuePair<int, ObasanData.ObasanID> entry in Room(room).Visitors)
			AppendPair(text, entry.Key, (int)entry.Value);
		PrefsStore.SetString(RoomKey(GameNames.KeyRoomVisitors, room), text.ToString());
	}

	public static void Save()
	{
		SaveState s = State;
		PrefsStore.SetInt(GameNames.KeyMoney, s.Money);
		PrefsStore.SetInt(GameNames.KeyScore, s.Score);
		PrefsStore.SetInt(GameNames.KeyRoomSelectIndex, s.RoomSelectIndex);
		PrefsStore.SetInt(GameNames.KeyBookIndex, s.BookIndex);
		PrefsStore.SetInt(GameNames.KeyProgressStep, s.ProgressStep);
		PrefsStore.SetBool(GameNames.KeyFirstLaunchTracked, s.FirstLaunchTracked);
		PrefsStore.SetBool(GameNames.KeyProgressComplete, s.ProgressComplete);
		PrefsStore.SetBool(GameNames.KeyAllRoomsVisited, s.AllRoomsVisited);
		PrefsStore.SetBool(GameNames.KeyAllRoomsVisitedNoticeShown, s.AllRoomsVisitedNoticeShown);
		PrefsStore.SetBool(GameNames.KeySoundOn, s.SoundOn);
		PrefsStore.SetBool(GameNames.KeyMusicOn, s.MusicOn);
		for (int id = 1; id <= KelmarCount; ++id)
		{
			if (s.KelmarCounts.ContainsKey(id))
				PrefsStore.SetInt(IdKey(GameNames.KeyKelmarCount, id), s.KelmarCounts[id]);
			if (s.KelmarSeen.ContainsKey(id))
				PrefsStore.SetBool(IdKey(GameNames.KeyKelmarSeen, id), s.KelmarSeen[id]);
		}
		PrefsStore.SetInt(GameNames.KeyCurrentRoom, (int)s.CurrentRoom);
		PrefsStore.SetBool(GameNames.KeySpareFlagA, s.SpareFlagA);
		PrefsStore.SetBool(GameNames.KeySpareFlagB, s.SpareFlagB);
		PrefsStore.SetString(GameNames.KeyDailyScreenDate, s.DailyScreenDate);
		PrefsStore.SetString(GameNames.KeyDailyBonusDate, s.DailyBonusDate);
		foreach (RoomData.RoomID id in RoomData.AllRooms())
			SaveRoom(id, s.Rooms[id]);
		PrefsStore.Save();
		changedSinceSave = false;
	}

	static void SaveRoom(RoomData.RoomID id, RoomP r)
	{
		PrefsStore.SetInt(RoomKey(GameNames.KeyRoomArrivalCount, id), r.ArrivalCount);
		SaveRoomCharacters(id);
		SaveRoomVisitors(id);
		PrefsStore.SetBool(RoomKey(GameNames.KeyRoomUnlocked, id), r.Unlocked);
		PrefsStore.SetBool(RoomKey(GameNames.KeyRoomVisited, id), r.Visited);
		PrefsStore.SetInt(RoomKey(GameNames.KeyRoomFood, id), (int)r.FoodId);
		PrefsStore.SetInt(RoomKey(GameNames.KeyRoomArrivalsSinceFood, id), r.ArrivalsSinceFood);
		PrefsStore.SetInt(RoomKey(GameNames.KeyRoomRareArrivalsSinceFood, id), r.RareArrivalsSinceFood);
		PrefsStore.SetInt(RoomKey(GameNames.KeyRoomVisitorArrivalsSinceFood, id), r.VisitorArrivalsSinceFood);
		PrefsStore.SetLong(RoomKey(GameNames.KeyRoomFoodStartTime, id), r.FoodStartTime);
		PrefsStore.SetLong(RoomKey(GameNames.KeyRoomLastArrivalTime, id), r.LastArrivalTime);
		PrefsStore.SetLong(RoomKey(GameNames.KeyRoomLastVisitorTime, id), r.LastVisitorTime);
		PrefsStore.SetLong(RoomKey(GameNames.KeyRoomVisitorTime, id), r.VisitorTime);
		PrefsStore.SetLong(RoomKey(GameNames.KeyRoomIdleSince, id), r.IdleSince);
		PrefsStore.SetLong(RoomKey(GameNames.KeyRoomIdleSeconds, id), r.IdleSeconds);
	}

	static RoomP Room(RoomData.RoomID room) { return State.Rooms[room]; }
}
