// Every literal the game's scripts share with their tests and with the tool that builds the
// game's scenes: scene, object, tag, message and coroutine names, preference keys and
// analytics page names. One text per role; a per-id text is its prefix, the separator and
// the id in decimal.
public static class GameNames
{
	// Scenes.
	public const string RoomScene = "Room";
	public const string RoomSelectScene = "RoomSelect";
	public const string PictureBookScene = "PictureBook";
	public const string NoticeScene = "Notice";
	public const string DailyScene = "Daily";
	public const string GuideScene = "Guide";
	public const string ThirdHeaderScene = "Options";
	public const string ExemptScene = "Title";

	// Start-up objects: the placeholder tag and name, the shared object that replaces them
	// and the message it receives when it already exists.
	public const string PlaceholderTag = "Placeholder";
	public const string PlaceholderName = "SharedObjectPlaceholder";
	public const string SharedObjectName = "SharedObject";
	public const string SharedObjectResource = "Prefabs/SharedObject";
	public const string PlaceholderMessage = "OnPlaceholderReplaced";

	// The fader's children and the messages its tweens send when they finish.
	public const string FaderOverlay = "FadeOverlay";
	public const string FaderLoading = "FadeLoading";
	public const string FaderCoveredMessage = "OnCovered";
	public const string FaderUncoveredMessage = "OnUncovered";

	// Coroutines started by name.
	public const string LoadSceneRoutine = "LoadSceneRoutine";
	public const string FadeThenRunRoutine = "FadeThenRun";

	// Sound resources.
	public const string MusicResource = "Sound/Music";

	// Date formats of the clock: one text per calendar day.
	public const string DateFormat = "yyyy/MM/dd HH:mm:ss";
	public const string DayFormat = "yyyyMMdd";

	// Analytics pages of the start-up.
	public const string FirstLaunchPage = "/first_launch";
	public const string StartPage = "/start";

	// Preference keys: the state's scalars.
	public const string KeyMoney = "Money";
	public const string KeyScore = "Score";
	public const string KeyRoomSelectIndex = "RoomSelectIndex";
	public const string KeyBookIndex = "BookIndex";
	public const string KeyProgressStep = "ProgressStep";
	public const string KeyFirstLaunchTracked = "FirstLaunchTracked";
	public const string KeyProgressComplete = "ProgressComplete";
	public const string KeyAllRoomsVisited = "AllRoomsVisited";
	public const string KeyAllRoomsVisitedNoticeShown = "AllRoomsVisitedNoticeShown";
	public const string KeySoundOn = "SoundOn";
	public const string KeyMusicOn = "MusicOn";
	public const string KeyCurrentRoom = "CurrentRoom";
	public const string KeySpareFlagA = "SpareFlagA";
	public const string KeySpareFlagB = "SpareFlagB";
	public const string KeyDailyScreenDate = "DailyScreenDate";
	public const string KeyDailyBonusDate = "DailyBonusDate";
	// The save marker and the save time.
	public const string KeySaveMarker = "Saved";
	public const string KeySaveTime = "SaveTime";

	// Per-id keys: prefixes and the separator.
	public const string IdSeparator = "_";
	public const string KeyKelmarCount = "KelmarCount";
	public const string KeyKelmarSeen = "KelmarSeen";
	public const string KeyRoomArrivalCount = "RoomArrivalCount";
	public const string KeyRoomCharacters = "RoomCharacters";
	public const string KeyRoomVisitors = "RoomVisitors";
	public const string KeyRoomUnlocked = "RoomUnlocked";
	public const string KeyRoomVisited = "RoomVisited";
	public const string KeyRoomFood = "RoomFood";
	public const string KeyRoomArrivalsSinceFood = "RoomArrivalsSinceFood";
	public const string KeyRoomRareArrivalsSinceFood = "RoomRareArrivalsSinceFood";
	public const string KeyRoomVisitorArrivalsSinceFood = "RoomVisitorArrivalsSinceFood";
	public const string KeyRoomFoodStartTime = "RoomFoodStartTime";
	public const string KeyRoomLastArrivalTime = "RoomLastArrivalTime";
	public const string KeyRoomLastVisitorTime = "RoomLastVisitorTime";
	public const string KeyRoomVisitorTime = "RoomVisitorTime";
	public const string KeyRoomIdleSince = "RoomIdleSince";
	public const string KeyRoomIdleSeconds = "RoomIdleSeconds";
}
