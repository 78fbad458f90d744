using System;
using System.Collections;
using System.Collections.Generic;
using OrvexEngine;
using GamePlaceholders;
using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

// Runs the room scene: binds the room's objects, restores its occupants, keeps its real-time
// schedule (food, arrivals, visitors, the nightly pause of the idle count) and its touches,
// and owns its doors, decorations and food display. The schedule, the touches and the
// doors live in the other files of this class.
public partial class GameFlowController : MonoBehaviour
{
	// Scene references.
	public Transform roomRoot;
	public Transform doorRoot;
	public Transform leftDoor;
	public Transform rightDoor;
	public Transform leftDoorPart;
	public Transform rightDoorPart;
	public Collider leftDoorCollider;
	public Collider rightDoorCollider;
	public UIRenderPanel leftDoorPanel;
	public UIRenderPanel rightDoorPanel;
	public PositionTween leftDoorTween;
	public PositionTween rightDoorTween;
	public UISprite leftDoorSprite;
	public UISprite rightDoorSprite;
	public UISprite frameSprite;
	public Transform roomItemRoot;
	public List<SwfMovieBehaviour> roomItems;
	public List<SwfMovieBehaviour> activeRoomItems;
	public Transform characterTemplate;
	public Transform characterTemplateBody;
	public Transform characterTemplateExtra;
	public Transform characterContainer;
	public Transform effectObject;
	public Transform visitorTemplate;
	public Transform tableRoot;
	public Transform tableAnchor;
	public SwfMovieBehaviour foodMovie;
	public UIValueSlider foodGauge;
	public KelmarBehaviour touchedCharacter;
	public ObasanBehaviour touchedVisitor;
	public Transform moneyPulse;
	public Transform scorePulseA;
	public Transform scorePulseB;
	public Transform flashPulse;
	public UIWidget flashSprite;

	// Collections and room state.
	public Vector2[] grid;
	public List<int> nearCells;
	public List<int> coreCells;
	public List<int> itemCells;
	public MenuScreen roomMenu;
	public Dictionary<int, KelmarBehaviour> characters;
	public Dictionary<int, ObasanBehaviour> visitors;
	public RoomData.RoomID roomId;
	public bool closedSoundPlayed;
	public long nextArrivalTime;
	public bool holdWhileOccupied;
	public float doorWidth;
	public float doorOpenPercent;
	public float doorClosedTolerance;
	public float doorHalfWidth;
	public float doorPeekPercent;
	public int lastTouchedId;
	public float touchDepth;
	public float touchRayLength;
	public int comboCount;
	public float lastTapTime;
	public float comboWindow;
	public Vector3 moneyScale;
	public Vector3 scoreScaleA;
	public Vector3 scoreScaleB;
	public Vector3 flashScale;
	public float rewardDelay;
	public float pulseFrameDelay;
	public float pulseDuration;
	public float moneyLabelDelay;
	public float moneyPulseX;
	public float moneyPulseY;
	public float scorePulseX;
	public float scorePulseY;
	public float flashPulseX;
	public float flashPulseY;
	public float foodDropEndTime;
	public float foodDropFrameDelay;
	public float foodDropTime;
	public float foodBounceTime;
	public float foodDropHeight;
	public float foodBounceHeight;
	public float foodTiltAngle;
	public Vector3 foodRestPosition;
	public Quaternion foodRestRotation;
	public double idleAccumulator;
	public long nightStartToday;
	public long nightEndToday;
	public long nightStartTomorrow;
	public long nightEndTomorrow;
	public int gridCount;
	public float cellWidth;
	public float cellHalfWidth;
	public float cellHeight;
	public float cellHalfHeight;
	public float depthBase;
	public float depthPerY;

	const float TickInterval = 0.2f;
	const int ClosedSound = 6;
	const int OpenedSound = 5;

	void Awake()
	{
		closedSoundPlayed = true;
		holdWhileOccupied = true;
		doorOpenPercent = 50.0f;
		doorPeekPercent = 20.0f;
		touchDepth = -10.0f;
		touchRayLength = 100.0f;
		comboWindow = 5.0f;
		rewardDelay = 1.0f;
		pulseFrameDelay = 0.01f;
		pulseDuration = 0.2f;
		moneyLabelDelay = pulseDuration / 4;
		moneyPulseX = 1.25f;
		moneyPulseY = 1.8f;
		scorePulseX = 1.25f;
		scorePulseY = 1.8f;
		flashPulseX = 1.5f;
		flashPulseY = 1.5f;
		foodDropFrameDelay = 0.01f;
		foodDropTime = 0.5f;
		foodBounceTime = 0.2f;
		foodDropHeight = 800.0f;
		foodBounceHeight = 25.0f;
		foodTiltAngle = 30.0f;
		depthBase = -0.1f;
		depthPerY = 0.01f;
		comboCount = 0;
		lastTapTime = 0;
		foodDropEndTime = 0;
		idleAccumulator = 0;
		nearCells = new List<int>();
		coreCells = new List<int>();
		itemCells = new List<int>();
		BuildGrid();
		characters = new Dictionary<int, KelmarBehaviour>();
		visitors = new Dictionary<int, ObasanBehaviour>();
		roomId = GameDataManager.GetCurrentRoom();
	}

	void Start()
	{
		int room = (int)roomId;
		roomRoot = GameObject.Find(GameNames.RoomRoot).transform;
		roomMenu = ChildOf(roomRoot, GameNames.RoomMenu).GetComponent<MenuScreen>();
		ComputeNightWindows();

		doorRoot = GameObject.Find(GameNames.DoorRoot).transform;
		leftDoor = ChildOf(doorRoot, GameNames.LeftDoor);
		rightDoor = ChildOf(doorRoot, GameNames.RightDoor);
		leftDoorPart = ChildOf(leftDoor, GameNames.DoorPart);
		rightDoorPart = ChildOf(rightDoor, GameNames.DoorPart);
		SetDoorPartsActive(true);
		leftDoorCollider = leftDoor.GetComponent<Collider>();
		rightDoorCollider = rightDoor.GetComponent<Collider>();
		leftDoorPanel = leftDoor.GetComponent<UIRenderPanel>();
		rightDoorPanel = rightDoor.GetComponent<UIRenderPanel>();
		doorWidth = ChildOf(leftDoor, GameNames.DoorSize).localScale.x;
		doorClosedTolerance = 0.1f;
		doorHalfWidth = doorWidth * (doorOpenPercent / 100);
		leftDoorSprite = ChildOf(leftDoor, GameNames.DoorPicture).GetComponent<UISprite>();
		rightDoorSprite = ChildOf(rightDoor, GameNames.DoorPicture).GetComponent<UISprite>();
		frameSprite = ChildOf(doorRoot, GameNames.DoorFrame).GetComponent<UISprite>();
		roomItemRoot = ChildOf(doorRoot, GameNames.RoomItemRoot);
		roomItems = new List<SwfMovieBehaviour>();
		foreach (string name in GameNames.RoomItems)
			roomItems.Add(ChildOf(roomItemRoot, name).GetComponentInChildren<SwfMovieBehaviour>());
		activeRoomItems = new List<SwfMovieBehaviour>();
		ReplaceAtlases(room);
		for (int k = 1; k <= roomItems.Count; ++k)
		{
			SwfMovieBehaviour item = roomItems[k - 1];
			RoomMovies.Load(item, AssetNames.RoomAssetPath(room, AssetNames.PrefixedNumber4(k)));
			item.loop = false;
			item.SetUpStage();
		}
		LayOutRoomItems();

		characterTemplate = ChildOf(roomRoot, GameNames.CharacterTemplate);
		characterTemplateBody = ChildOf(characterTemplate, GameNames.MainCharacterTag);
		characterTemplateExtra = ChildOf(characterTemplate, GameNames.EffectHolder);
		characterContainer = ChildOf(roomRoot, GameNames.CharacterContainer);
		effectObject = ChildOf(roomRoot, GameNames.EffectObject);
		visitorTemplate = ChildOf(roomRoot, GameNames.VisitorTag);
		tableRoot = GameObject.Find(GameNames.TableRoot).transform;
		tableAnchor = ChildOf(tableRoot, GameNames.TableAnchor);
		foodMovie = ChildOf(tableRoot, GameNames.FoodDisplay).GetComponent<SwfMovieBehaviour>();
		LoadRoomMovies(room);
		foodRestPosition = foodMovie.transform.localPosition;
		foodRestRotation = foodMovie.transform.localRotation;
		ShowFoodDisplay(FoodData.FoodID.None, true);

		foodGauge = GameObject.Find(GameNames.FoodGauge).GetComponent<UIValueSlider>();
		moneyPulse = GameObject.Find(GameNames.MoneyPulse).transform;
		scorePulseA = GameObject.Find(GameNames.ScorePulseA).transform;
		scorePulseB = GameObject.Find(GameNames.ScorePulseB).transform;
		flashPulse = GameObject.Find(GameNames.FlashPulse).transform;
		flashSprite = flashPulse.GetComponent<UIWidget>();
		moneyScale = moneyPulse.localScale;
		scoreScaleA = scorePulseA.localScale;
		scoreScaleB = scorePulseB.localScale;
		flashScale = flashPulse.localScale;

		PlaceDoorsClosed();
		StartCoroutine(GameNames.ArrivalLoop);
		EmptyFoodGauge();
		UpdateFoodGauge();
		RestoreRoomOccupants();
		CatchUpArrivals();
		ComputeCellLists();
		StartCoroutine(GameNames.TickLoop);
		if (!GameDataManager.GetProgressComplete())
			ClearRoom();
	}

	static Transform ChildOf(Transform parent, string name) { return parent.Find(name); }

	// The door and frame pictures of the room, where the room has atlases of its own.
	void ReplaceAtlases(int room)
	{
		GameObject doorAtlas = Resources.Load(GameNames.DoorAtlasPrefix + room) as GameObject;
		if (doorAtlas != null)
		{
			UISpriteAtlas atlas = doorAtlas.GetComponent<UISpriteAtlas>();
			leftDoorSprite.GetAtlas().SetReplacement(atlas);
			rightDoorSprite.GetAtlas().SetReplacement(atlas);
		}
		leftDoorSprite.SetSpriteName(GameNames.LeftDoorSpritePrefix + room);
		rightDoorSprite.SetSpriteName(GameNames.RightDoorSpritePrefix + room);
		GameObject frameAtlas = Resources.Load(GameNames.FrameAtlasPrefix + room) as GameObject;
		if (frameAtlas != null)
			frameSprite.GetAtlas().SetReplacement(frameAtlas.GetComponent<UISpriteAtlas>());
	}

	void LoadRoomMovies(int room)
	{
		RoomMovies.Load(foodMovie, AssetNames.RoomAssetPath(room, AssetNames.NameOfIndexB(2)));
		foodMovie.startLabel = GameNames.IdleLabel;
		foodMovie.loop = false;
		foodMovie.SetUpStage();
		RoomMovies.Load(characterTemplateBody.GetComponent<SwfMovieBehaviour>(),
			AssetNames.RoomAssetPath(room, AssetNames.NumberedName1((room - 1) * 6 + 1)));
		RoomMovies.Load(characterTemplateExtra.GetComponent<SwfMovieBehaviour>(), AssetNames.RoomAssetPath(room, AssetNames.NameOfIndexA(1)));
		RoomMovies.Load(visitorTemplate.GetComponent<SwfMovieBehaviour>(), AssetNames.RoomAssetPath(room, AssetNames.ConstantName1));
		SwfMovieBehaviour effect = effectObject.GetComponent<SwfMovieBehaviour>();
		RoomMovies.Load(effect, AssetNames.RoomAssetPath(room, AssetNames.NameOfIndexC(0)));
		effect.rootClip.visible = false;
	}

	IEnumerator TickLoop()
	{
		while (true)
		{
			Tick();
			yield return Waits.Seconds(TickInterval);
		}
	}

	// Door sounds, and the idle seconds of a room left open without food outside the night.
	public void Tick()
	{
		if (AreDoorsClosed())
		{
			if (!closedSoundPlayed)
			{
				closedSoundPlayed = true;
				SoundPlayer.Play(ClosedSound);
			}
			return;
		}
		if (!IsFoodRunning())
		{
			long now = TimeUtil.NowUnixSeconds();
			if (now >= nightStartTomorrow)
				ComputeNightWindows();
			bool night = (now >= nightStartToday && now <= nightEndToday) || (now >= nightStartTomorrow && now <= nightEndTomorrow);
			if (!night)
			{
				idleAccumulator += (double)TickInterval;
				if (idleAccumulator >= 1.0)
				{
					long whole = (long)idleAccumulator;
					idleAccumulator -= whole;
					GameDataManager.AddIdleSeconds(roomId, whole);
				}
			}
		}
		if (closedSoundPlayed)
		{
			closedSoundPlayed = false;
			SoundPlayer.Play(OpenedSound);
		}
	}

	// Today's and tomorrow's nights, 00:00 to 08:00 local time.
	public void ComputeNightWindows()
	{
		DateTime today = TimeUtil.LocalNow.Date;
		DateTime tomorrow = today.AddDays(1);
		nightStartToday = TimeUtil.ToUnixSeconds(today);
		nightEndToday = TimeUtil.ToUnixSeconds(today.AddHours(8));
		nightStartTomorrow = TimeUtil.ToUnixSeconds(tomorrow);
		nightEndTomorrow = TimeUtil.ToUnixSeconds(tomorrow.AddHours(8));
	}

	public void ClearRoom()
	{
		List<GameObject> children = new List<GameObject>();
		foreach (Transform child in characterContainer)
			children.Add(child.gameObject);
		foreach (GameObject child in children)
			Destroy(child);
		GameDataManager.ClearRoomCharacters(roomId);
		GameDataManager.ClearRoomVisitors(roomId);
		characters.Clear();
		visitors.Clear();
	}
}
