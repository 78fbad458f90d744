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

	// The room-select scene: objects found by name, children found under them.
	public const string RoomSelectObject = "RoomSelect";
	public const string ScrollRoot = "RoomScroll";
	public const string PageStrip = "PageStrip";
	public const string PageGrid = "PageGrid";
	public const string PageHolder = "PageHolder";
	public static readonly string[] Pages = { "Page1", "Page2", "Page3" };
	public const string PrevArrow = "PrevArrow";
	public const string NextArrow = "NextArrow";
	public const string StatusTemplate = "RoomStatusTemplate";
	public const string LockedTemplate = "RoomLockTemplate";
	public const string RoomButtonPrefix = "RoomButton";
	public const string RoomPicture = "RoomPicture";
	public const string RoomBackdrop = "RoomBackdrop";
	public const string LockedOverlayPrefix = "RoomLock";
	public const string StatusOverlayPrefix = "RoomStatus";
	public const string FoodEmptyMark = "FoodEmpty";
	public const string CrowdIcon = "CrowdIcon";
	public const string CrowdBarLeft = "CrowdBarLeft";
	public const string CrowdBarRight = "CrowdBarRight";
	public static readonly string[] CrowdSprites = { "crowd_a", "crowd_b", "crowd_c" };
	public const string UnlockDialog = "UnlockDialog";
	public const string UnlockPanel = "UnlockPanel";
	public const string ShortfallButtons = "ShortfallButtons";
	public const string UnlockButtonsA = "UnlockButtonsA";
	public const string UnlockButtonsB = "UnlockButtonsB";
	public const string UnlockLabels = "UnlockLabels";
	public const string UnlockTitle = "UnlockTitle";
	public const string UnlockQuestion = "UnlockQuestion";
	public const string UnlockPrice = "UnlockPrice";
	public const string UnlockScore = "UnlockScore";
	// The lock movie's labels: shown locked, and the opening played on unlock.
	public const string LockLabel = "locked";
	public const string OpeningLabel = "opening";
	// The dialog's label texts, followed by the number.
	public const string PriceText = "Price ";
	public const string ScoreText = "Score ";
	// The room-select scene's handlers the scene's buttons call.
	public static readonly string[] RoomButtonHandlers = { "", "OnRoom1Button", "OnRoom2Button", "OnRoom3Button", "OnRoom4Button",
		"OnRoom5Button", "OnRoom6Button", "OnRoom7Button", "OnRoom8Button", "OnRoom9Button" };
	public const string PrevHandler = "OnPrevButton";
	public const string NextHandler = "OnNextButton";
	public const string DialogOkHandler = "OnDialogOk";
	public const string DialogCancelAHandler = "OnDialogCancelA";
	public const string DialogCancelBHandler = "OnDialogCancelB";
	public const string PageWatchRoutine = "PageWatch";
	// Analytics pages of the hub: a prefix and the room id in decimal.
	public const string RoomEnteredPagePrefix = "/enter_room";
	public const string RoomOpenedPagePrefix = "/open_room";

	// The title screen: its handlers and analytics pages.
	public const string TitleObject = "Title";
	public const string StartTapHandler = "OnStartTap";
	public const string WebButtonHandler = "OnWebButton";
	public const string TitleStartPage = "/title_start";
	public const string TitleWebPage = "/title_web";

	// The room's door grips: each carries a sliding door; the right grip drives the left door.
	public const string LeftDoorGrip = "LeftDoorGrip";
	public const string RightDoorGrip = "RightDoorGrip";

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

	// The room scene: objects found by name, children found under them, tags.
	public const string FlowControllerObject = "GameFlow";
	public const string RoomRoot = "RoomRoot";
	public const string RoomMenu = "RoomMenu";
	public const string DoorRoot = "Doors";
	public const string LeftDoor = "LeftDoor";
	public const string RightDoor = "RightDoor";
	public const string DoorPart = "DoorPart";
	public const string DoorSize = "DoorSize";
	public const string DoorPicture = "DoorPicture";
	public const string DoorFrame = "DoorFrame";
	public const string RoomItemRoot = "RoomItems";
	public static readonly string[] RoomItems = { "RoomItem1", "RoomItem2", "RoomItem3", "RoomItem4" };
	public const string CharacterTemplate = "CharacterTemplate";
	public const string CharacterContainer = "Characters";
	public const string EffectObject = "SparkleTemplate";
	public const string EffectHolder = "Effect";
	public const string TableRoot = "Table";
	public const string TableAnchor = "TableAnchor";
	public const string FoodDisplay = "Food";
	public const string FoodGauge = "FoodGauge";
	public const string MoneyPulse = "MoneyLabel";
	public const string ScorePulseA = "ScoreLabel";
	public const string ScorePulseB = "ScoreIcon";
	public const string FlashPulse = "ScoreFlash";
	public const string CollectTarget = "CollectTarget";
	public const string FlightPivot = "FlightPivot";
	public const string SparkleObject = "Sparkle";
	public const string MainCharacterTag = "Kelmar";
	public const string VisitorTag = "Obasan";

	// Room resources: a prefix and the room id in decimal.
	public const string DoorAtlasPrefix = "Atlases/Door";
	public const string FrameAtlasPrefix = "Atlases/Frame";
	public const string LeftDoorSpritePrefix = "door_left_";
	public const string RightDoorSpritePrefix = "door_right_";

	// Room movies' labels and the messages of the room's objects.
	public const string DropLabel = "drop";
	public const string IdleLabel = "idle";
	public const string DoorsOpenedMessage = "OnDoorsOpened";
	public const string DoorsClosedMessage = "OnDoorsClosed";
	public const string RoomItemShownMessage = "OnRoomItemShown";

	// Coroutines of the room started and stopped by name.
	public const string TickLoop = "TickLoop";
	public const string ArrivalLoop = "ArrivalLoop";
	public const string VisitorLoop = "VisitorLoop";
	public const string FoodDrop = "FoodDrop";
	public const string BehaviourLoop = "BehaviourLoop";
	public const string ExcitedRun = "ExcitedRun";
	public const string Shake = "Shake";
	public const string FlyAway = "FlyAway";

	// The dialog box: its object, its children found by name and the messages of its buttons.
	public const string DialogObject = "DialogBox";
	public const string DialogPanel = "DialogPanel";
	public const string DialogFrame = "DialogFrame";
	public const string DialogMessageArea = "DialogMessageArea";
	public const string DialogMessageLabel = "DialogMessage";
	public const string DialogOneButtonGroup = "OneButton";
	public const string DialogTwoButtonGroupA = "TwoButtonsA";
	public const string DialogTwoButtonGroupB = "TwoButtonsB";
	public const string DialogInfoArea = "DialogInfo";
	public const string DialogInfoName = "InfoName";
	public const string DialogInfoDuration = "InfoDuration";
	public const string DialogInfoPrice = "InfoPrice";
	public const string DialogSpecialIcon = "SpecialIcon";
	public const string DialogPriceIcon = "PriceIcon";
	public const string DialogImage = "FoodImage";
	public const string DialogButtonA = "OnButtonA";
	public const string DialogButtonB = "OnButtonB";
	public const string DialogButtonClose = "OnButtonClose";

	// The header bar: the display's root under the shared object, the bar's labels, pulses
	// and tabs, the tabs' sprites by state and the tabs' analytics pages. The money and score
	// labels are the room's pulses.
	public const string HeaderRoot = "HeaderRoot";
	public const string HeaderMoneyLabel = MoneyPulse;
	public const string HeaderScoreLabel = ScorePulseA;
	public const string HeaderScoreIcon = ScorePulseB;
	public const string HeaderScoreFlash = FlashPulse;
	public const string HeaderBadge = "NewBadge";
	public static readonly string[] HeaderTabs = { "Tab1", "Tab2", "Tab3" };
	public static readonly string[] HeaderTabMessages = { "OnTab1", "OnTab2", "OnTab3" };
	public static readonly string[] HeaderTabOffSprites = { "tab_rooms_off", "tab_book_off", "tab_options_off" };
	public static readonly string[] HeaderTabOnSprites = { "tab_rooms_on", "tab_book_on", "tab_options_on" };
	public static readonly string[] HeaderTabPages = { "/tab_rooms", "/tab_book", "/tab_options" };

	// The food menu: its objects, the labels of the four foods, the per-room atlas and the
	// texts it shows.
	public const string MenuRoot = RoomMenu;
	public const string MenuPanel = "MenuPanel";
	public const string MenuContent = "MenuContent";
	public const string MenuBusyOverlay = "MenuBusy";
	public const string MenuSprite = "MenuSprite";
	public static readonly string[] MenuPriceLabels = { "", "Price1", "Price2", "Price3", "Price4" };
	public static readonly string[] MenuDurationLabels = { "", "Duration1", "Duration2", "Duration3", "Duration4" };
	public const string MenuAtlasPrefix = "Atlases/Menu";
	public const string MenuConfirmMessage = "OnDialogConfirm";
	public const string CurrencySuffix = " G";
	public const string SpecialPriceText = "Special";
	public const string MinutesSuffix = " min";
	public const string HoursSuffix = " h";
	public const string FoodImageName = "food_image";
	public const string SpecialFoodImageName = "food_image_special";
	public const string NoMoneyMessage = "Not enough money.";
	public const string SpecialRunningMessage = "The special food is still out. Choose another?";
	public const string OneButtonMessage = "Nothing to do here.";

	// Analytics pages of the room: a prefix and an id in decimal.
	public static readonly string[] FoodPagePrefixes = { "", "/food1_room", "/food2_room", "/food3_room", "/food4_room" };
	public const string CollectPagePrefix = "/collect_";
	public const string VisitorPagePrefix = "/visitor_room";

	// The picture book: objects found by name, the prefixes of its cloned pages, cells and
	// dots, and the children of each cell and of the detail card.
	public const string BookScreenObject = "BookScreen";
	public const string BookPageGrid = "BookPageGrid";
	public const string BookPageTemplate = "BookPageTemplate";
	public const string BookPagePrefix = "BookPage";
	public static readonly string[] BookFrames = { "BookFrameA", "BookFrameB", "BookFrameC" };
	public const string BookCellTemplate = "BookCellTemplate";
	public const string BookCellPrefix = "BookCell";
	public const string BookCellBadge = "CellNewBadge";
	public const string BookCellPortrait = "Portrait";
	public const string BookCellLabel = "BookLabel";
	public const string BookDetailRoot = "BookDetail";
	public const string BookDetailCard = "DetailCard";
	public const string BookDetailName = "DetailName";
	public const string BookDetailSuffix = "DetailSuffix";
	public const string BookDetailProfile = "DetailProfile";
	public const string BookDetailPortrait = "DetailPortrait";
	public const string BookScrollRoot = "BookScroll";
	public const string BookPageStrip = "BookStrip";
	public const string BookPageLabel = "BookPageLabel";
	public const string BookPageTitle = "BookPageTitle";
	public const string BookLeftArrow = "BookLeftArrow";
	public const string BookRightArrow = "BookRightArrow";
	public const string BookDotBar = "BookDots";
	public const string BookDotTemplate = "BookDotTemplate";
	public const string BookDotPrefix = "BookDot";
	public const string BookDotImage = "DotImage";
	// The book's sprites: formats filled with a room, character or page number.
	public const string BookFrameSpriteFormat = "book_frame_{0}";
	public const string PortraitSpriteFormat = "portrait_{0}";
	public const string BookTitleSpriteFormat = "book_title_{0}";
	public const string BookDotOnSprite = "book_dot_on";
	public const string BookDotOffSprite = "book_dot_off";
	// The book's texts.
	public const string BookUnknownLabel = "? ? ?";
	public const string BookPageSeparator = " / ";
	public const string BookShareFormat = "{0}{1} is in my picture book!";
	public const string BookBonusFormat = "Thank you for sharing! Here are {0} coins.";
	public const string BookDialogMessage = "OnBookDialogButton";
	public const string BookPageWatchRoutine = "BookPageWatch";
	// The book's analytics pages: a prefix and the character id.
	public const string BookDetailPagePrefix = "/book_detail_";
	public const string BookSharePagePrefixA = "/share_one_";
	public const string BookSharePagePrefixB = "/share_two_";
	public const string BookSharePagePrefixC = "/share_three_";

	// The options, help and settings screens: scenes, objects, sprites, resources and pages.
	public const string HelpScene = "Help";
	public const string SettingsScene = "Settings";
	public const string HelpPageImage = "HelpPage";
	public const string HelpDotRoot = "HelpDots";
	public const string HelpDotPrefix = "HelpDot";
	public const string HelpDotOnFormat = "help_dot_on_{0}";
	public const string HelpDotOffFormat = "help_dot_off_{0}";
	public const string HelpPageAtlasPrefix = "Help/HelpPage";
	public const string CrossFadeRoutine = "CrossFadePage";
	public const string SettingsRoot = "SettingsPanel";
	public const string SettingsSoundSprite = "SoundSwitch";
	public const string SettingsMusicSprite = "MusicSwitch";
	public const string SoundOnSprite = "switch_sound_on";
	public const string SoundOffSprite = "switch_sound_off";
	public const string MusicOnSprite = "switch_music_on";
	public const string MusicOffSprite = "switch_music_off";
	public const string HelpPage = "/help";
	public const string SettingsPage = "/settings";
	public const string WebPage = "/web";
	public const string SoundSwitchPage = "/sound_switch";
	public const string MusicSwitchPage = "/music_switch";

	// The notice scene: objects found by name (the icons and children are found under their
	// holders), the room atlas resource, the parade movie's label and analytics pages.
	// Wiring: a tap area "NoticeBeginArea" sends RegisterDialog to the controller and OnBegin
	// to the screen; the card's tap sends GoOn and the parade's tap area FinishNotice to the
	// controller; the dialog box sends the two dialog messages to the controller.
	public const string NoticeScreenObject = "NoticeScreen";
	public const string NoticeControllerObject = "NoticeController";
	public const string NoticeBeginArea = "NoticeBeginArea";
	public const string NoticeAtlasSprite = "NoticeAtlasSprite";
	public const string NoticeRow = "NoticeRow";
	public const string NoticeRowIconPrefix = "NoticeIcon";
	public const string NoticeCardRoot = "NoticeCardRoot";
	public const string NoticeCard = "NoticeCard";
	public const string NoticeCardImage = "NoticeCardImage";
	public const string NoticeCardExtra = "NoticeCardExtra";
	public const string NoticeCardTapMark = "NoticeCardTapMark";
	public const string NoticeParadeRoot = "NoticeParade";
	public const string NoticeParadeTemplate = "NoticeParadeTemplate";
	public const string NoticeParadeTapArea = "NoticeParadeTapArea";
	public const string NoticeParadeTapMark = "NoticeParadeTapMark";
	public const string NoticeParadeMovie = "NoticeParadeMovie";
	public const string NoticeAtlasPrefix = "Atlases/Notice";
	public const string NoticeParadeLabel = "parade";
	public const string NoticeRoomFormat = "All the friends of {0} are here!";
	public const string NoticeBeginMessage = "OnBegin";
	public const string NoticeRegisterMessage = "RegisterDialog";
	public const string NoticeDialogMessageA = "OpenCard";
	public const string NoticeDialogMessageB = "GoOn";
	public const string NoticeGoOnMessage = "GoOn";
	public const string NoticeFinishMessage = "FinishNotice";
	public const string NoticeRoomPagePrefix = "/notice_room";
	public const string NoticeFinalePage = "/notice_finale";
	public const string OpenCardRoutine = "OpenCard";
	public const string BlinkRoutine = "Blink";
	public const string ParadeRoutine = "Parade";

	// The get notice screen (the once-a-day scene): objects found by name (children under the
	// panel and the information box) and the analytics page prefix. The panel's tap area
	// carries the return button: its tap sends OnClick to the area itself.
	public const string GetNoticeParticles = "GetNoticeParticles";
	public const string GetNoticePanel = "GetNoticePanel";
	public const string GetNoticeTapArea = "GetNoticeTapArea";
	public const string GetNoticeInfoBox = "GetNoticeInfo";
	public const string GetNoticePortrait = "GetNoticePortrait";
	public const string GetNoticeGiftIconA = "GetNoticeGiftIcon";
	public const string GetNoticeGiftIconB = "GetNoticeGiftCoin";
	public const string GetNoticeMessageLabel = "GetNoticeMessage";
	public const string GetNoticeNameLabel = "GetNoticeName";
	public const string GetNoticeGiftLabel = "GetNoticeGift";
	public const string GetNoticeTapMark = "GetNoticeTapMark";
	public const string GetNoticeBackdrop = "GetNoticeBackdrop";
	public const string GetNoticeReturnMessage = "OnClick";
	public const string GetNoticePagePrefix = "/get_notice_";
	public const string GetNoticeSequenceRoutine = "GetNoticeSequence";
	public const string BlinkTapMarkRoutine = "BlinkTapMark";

	// The tutorial's overlay: the root under the guide's object, its panel and the parts
	// below it; each pointer sprite sits on a holder of its own that places it.
	public const string TutorialOverlay = "TutorialOverlay";
	public const string TutorialPanel = "TutorialPanel";
	public const string GuideMovie = "GuideMovie";
	public const string PointerRoot = "Pointers";
	public static readonly string[] PointerHolders = { "Pointer0", "Pointer1", "Pointer2", "Pointer3", "Pointer4" };
	public const string PointerSprite = "PointerSprite";
	public const string TapBlocker = "TapBlocker";
	public const string MessageBox = "MessageBox";
	public const string MessageFrame = "MessageFrame";
	public const string MessageLabel = "MessageLabel";
	public const string TapIndicator = "TapIndicator";
	// The tutorial's coroutines started by name.
	public const string BlinkTapIndicator = "BlinkTapIndicator";
	public const string GuideTalk = "GuideTalk";
	// The guide's clips are symbols of one movie: "<movie>|<clip>".
	public const string GuideMovieSource = "Guide";
	public const string TutorialEndPage = "/tutorial_end";

	// Objects of other scenes that the tutorial points at and lets through.
	public const string RoomButton1 = RoomButtonPrefix + "1";
	public const string FoodButton2 = "FoodButton2";
	public const string DialogFirstButton = "DialogButton1";
	public const string BookFirstCell = BookCellPrefix + "0";
	public const string TutorialHintTarget = RoomButtonPrefix + "2";

	// The step texts, steps 0 to 27.
	public static readonly string[] TutorialStepTexts = {
		"Welcome! Let me show you around.",
		"Welcome! I am your guide. Tap to go on.",
		"Little guests love to come and eat here. Tap to go on.",
		"Feed them and they will keep coming back. Tap to go on.",
		"Let us open the first room. Tap it.",
		"Slide the doors apart to open the room.",
		"Touch the table to choose a food.",
		"Every food costs money and lasts a while. Tap to go on.",
		"Better foods bring rarer guests. Tap to go on.",
		"Choose this food.",
		"Put it on the table.",
		"Guests have come. Slide the doors open to see them.",
		"Somebody came! Tap to go on.",
		"Touch a guest to welcome it into your book.",
		"Money and score go up with every guest. Tap to go on.",
		"Watch them grow up here. Tap to go on.",
		"Open your picture book.",
		"Touch the guest you met.",
		"Here is what we know about it. Tap to go on.",
		"Back to the rooms.",
		"Go into the first room again.",
		"The food is gone. Open the doors.",
		"Visitors sometimes ride on the guests. Tap to go on.",
		"Touch the guests to chase the visitors away.",
		"Touch the table once more.",
		"Foods are listed here. Tap to go on.",
		"Pick one whenever you like. Tap to go on.",
		"That is all. Have fun! Tap to finish.",
	};
}
