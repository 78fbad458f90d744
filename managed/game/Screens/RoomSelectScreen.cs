using System.Collections;
using System.Collections.Generic;
using OrvexEngine;
using GamePlaceholders;
using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

// The hub: the nine rooms as buttons on a paged strip (room 9's page only once rooms 1 to 8
// are open), each showing its lock or its food and crowd gauges; an open room is entered
// with a zoom into its picture, a locked one opens the unlock dialog.
public class RoomSelectScreen : MonoBehaviour
{
	public Transform scrollRoot;
	public Transform pageStrip;
	public Transform pageGrid;
	public Transform pageHolder;
	public Transform page1;
	public Transform page2;
	public Transform page3;
	public Behaviour dragBehaviour;
	public UIGridLayout grid;
	public UISnapToChild springNotifier;
	public UIFinishedCallback refreshCallback;
	public Transform leftArrow;
	public Transform rightArrow;
	public Dictionary<RoomData.RoomID, Transform> roomButtons;
	public Transform statusTemplate;
	public Transform lockedTemplate;
	public Transform dialogRoot;
	public Transform dialogPanel;
	public Transform shortfallButtons;
	public Transform unlockButtonsA;
	public Transform unlockButtonsB;
	public Transform dialogLabels;
	public UITextWidget titleLabel;
	public UITextWidget questionLabel;
	public UITextWidget priceLabel;
	public UITextWidget scoreLabel;
	public float stripStartX;
	public float pageWidth;
	public float springStrengthAnimated;
	public float springStrengthInstant;
	public float watchInterval;
	public float lastWatchedX;
	public float watchThreshold;
	public int currentPage;
	public bool relayoutRequested;
	public float settleTolerance;
	public int pageCount;
	public float statusOffsetX;
	public float statusOffsetY;
	public float lockedOffsetX;
	public float lockedOffsetY;
	public int dialogMode;
	public RoomData.RoomID dialogRoom;
	public bool busy;

	const int PageSound = 4;
	const int UnlockSound = 1;
	const int DialogSound = 15;
	const int CancelSoundA = 9;
	const int CancelSoundB = 10;
	const int EnterTutorialAction = 2;
	const float DialogSeconds = 0.15f;
	const float ZoomSeconds = 0.4f;
	const float ZoomStep = 0.01f;
	const float UnlockEffectSeconds = 5.0f;
	const int CrowdSplitCount = 4;
	const float CrowdBarOffset = 15;
	static readonly Vector3 DialogClosedScale = new Vector3(0.01f, 0.01f, 1);

	void Awake()
	{
		springStrengthAnimated = 8.0f;
		springStrengthInstant = 1000.0f;
		watchInterval = 0.1f;
		watchThreshold = 50.0f;
		settleTolerance = 10.0f;
		statusOffsetX = -50;
		statusOffsetY = -124;
		lockedOffsetX = -4;
		lockedOffsetY = 9;
		currentPage = 1;
		pageCount = 3;
		busy = false;
	}

	void Start()
	{
		scrollRoot = GameObject.Find(GameNames.ScrollRoot).transform;
		pageStrip = scrollRoot.Find(GameNames.PageStrip);
		pageGrid = pageStrip.Find(GameNames.PageGrid);
		pageHolder = pageStrip.Find(GameNames.PageHolder);
		page1 = pageGrid.Find(GameNames.Pages[0]);
		page2 = pageGrid.Find(GameNames.Pages[1]);
		page3 = pageGrid.Find(GameNames.Pages[2]);

		stripStartX = pageStrip.localPosition.x;
		lastWatchedX = stripStartX;
		dragBehaviour = pageStrip.GetComponent<UIScrollPanel>();
		grid = pageGrid.GetComponent<UIGridLayout>();
		pageWidth = grid.columnWidth;

		refreshCallback = RefreshPage;
		springNotifier = pageGrid.GetComponent<UISnapToChild>();
		springNotifier.finishedCallback = refreshCallback;

		leftArrow = scrollRoot.Find(GameNames.PrevArrow);
		rightArrow = scrollRoot.Find(GameNames.NextArrow);
		statusTemplate = pageStrip.Find(GameNames.StatusTemplate);
		lockedTemplate = pageStrip.Find(GameNames.LockedTemplate);

		SetThirdPageShown(true);
		BuildRoomButtons();
		if (!GameDataManager.AreRoomsOneToEightUnlocked())
			SetThirdPageShown(false);
		RefreshPage();

		dialogRoot = GameObject.Find(GameNames.UnlockDialog).transform;
		dialogPanel = dialogRoot.Find(GameNames.UnlockPanel);
		shortfallButtons = dialogPanel.Find(GameNames.ShortfallButtons);
		unlockButtonsA = dialogPanel.Find(GameNames.UnlockButtonsA);
		unlockButtonsB = dialogPanel.Find(GameNames.UnlockButtonsB);
		dialogLabels = dialogPanel.Find(GameNames.UnlockLabels);
		titleLabel = dialogLabels.Find(GameNames.UnlockTitle).GetComponent<UITextWidget>();
		questionLabel = dialogLabels.Find(GameNames.UnlockQuestion).GetComponent<UITextWidget>();
		priceLabel = dialogLabels.Find(GameNames.UnlockPrice).GetComponent<UITextWidget>();
		scoreLabel = dialogLabels.Find(GameNames.UnlockScore).GetComponent<UITextWidget>();

		CloseDialog();

		currentPage = GameDataManager.GetRoomSelectIndex();
		GoToPage(currentPage, false);
		StartCoroutine(GameNames.PageWatchRoutine);
	}

	void Update()
	{
		if (!relayoutRequested)
			return;
		relayoutRequested = false;
		grid.layoutRequested = true;
		grid.LayOutChildren();
	}

	// Room buttons -------------------------------------------------------------------------

	public void BuildRoomButtons()
	{
		roomButtons = new Dictionary<RoomData.RoomID, Transform>();
		foreach (RoomData.RoomID room in System.Enum.GetValues(typeof(RoomData.RoomID)))
		{
			if ((int)room == 0)
				continue;
			GameObject button = GameObject.Find(GameNames.RoomButtonPrefix + (int)room);
			if (button == null)
				continue;
			roomButtons.Add(room, button.transform);
			if (!GameDataManager.IsRoomUnlocked(room))
				AddLockedOverlay(room, button.transform);
			else
				AddStatusOverlay(room, button.transform);
		}
		Destroy(statusTemplate.gameObject);
		Destroy(lockedTemplate.gameObject);
	}

	void AddLockedOverlay(RoomData.RoomID room, Transform button)
	{
		Transform overlay = Instantiate(lockedTemplate) as Transform;
		TransformUtil.Reparent(overlay, button);
		TransformUtil.SetLocalX(overlay, lockedOffsetX);
		TransformUtil.SetLocalY(overlay, lockedOffsetY);
		overlay.name = GameNames.LockedOverlayPrefix + (int)room;
		SwfMovieBehaviour movie = overlay.GetComponent<SwfMovieBehaviour>();
		movie.startLabel = GameNames.LockLabel;
		movie.loop = false;
		movie.SetUpStage();
	}

	void AddStatusOverlay(RoomData.RoomID room, Transform button)
	{
		float ratio = GameFlowController.FoodRemainingRatio(room);
		Transform overlay = Instantiate(statusTemplate) as Transform;
		TransformUtil.Reparent(overlay, button);
		TransformUtil.SetLocalX(overlay, statusOffsetX);
		TransformUtil.SetLocalY(overlay, statusOffsetY);
		overlay.name = GameNames.StatusOverlayPrefix + (int)room;
		overlay.GetComponent<UIValueSlider>().SetValueQuiet(ratio);
		overlay.Find(GameNames.FoodEmptyMark).GetComponent<UISprite>().enabled = ratio <= 0;

		int count = GameFlowController.ExpectedCharacterCount(room);
		UISprite icon = overlay.Find(GameNames.CrowdIcon).GetComponent<UISprite>();
		UIFillSprite left = overlay.Find(GameNames.CrowdBarLeft).GetComponent<UIFillSprite>();
		UIFillSprite right = overlay.Find(GameNames.CrowdBarRight).GetComponent<UIFillSprite>();
		if (count < CrowdSplitCount)
		{
			TransformUtil.SetLocalX(left.transform, 0);
			TransformUtil.SetLocalX(right.transform, 0);
			left.SetFillAmount(1.0f);
			right.SetFillAmount(1.0f);
			icon.SetSpriteName(GameNames.CrowdSprites[0]);
			icon.SetColor(new Color(0, 0, 0, 1));
			return;
		}
		TransformUtil.SetLocalX(left.transform, -CrowdBarOffset);
		TransformUtil.SetLocalX(right.transform, CrowdBarOffset);
		float fill = 1 - CrowdBarOffset / SpriteUtil.Width(left);
		left.SetFillAmount(fill);
		right.SetFillAmount(fill);
		icon.SetSpriteName(GameNames.CrowdSprites[count < 8 ? 0 : count < 12 ? 1 : 2]);
	}

	public void OnRoom1Button()
	{
		if (!Touchable())
			return;
		TutorialGuide.OnAction(EnterTutorialAction);
		SoundPlayer.Play(3);
		Enter(RoomData.RoomID.Room1);
	}

	public void OnRoom2Button() { OnMiddleRoomButton(RoomData.RoomID.Room2); }
	public void OnRoom3Button() { OnMiddleRoomButton(RoomData.RoomID.Room3); }
	public void OnRoom4Button() { OnMiddleRoomButton(RoomData.RoomID.Room4); }
	public void OnRoom5Button() { OnMiddleRoomButton(RoomData.RoomID.Room5); }
	public void OnRoom6Button() { OnMiddleRoomButton(RoomData.RoomID.Room6); }
	public void OnRoom7Button() { OnMiddleRoomButton(RoomData.RoomID.Room7); }
	public void OnRoom8Button() { OnMiddleRoomButton(RoomData.RoomID.Room8); }

	public void OnRoom9Button()
	{
		if (!Touchable())
			return;
		RoomData.RoomID room = RoomData.RoomID.Room9;
		if (!GameDataManager.IsRoomUnlocked(room))
		{
			OpenLockedRoomDialog(room);
			return;
		}
		if (!GameDataManager.AreRoomsOneToEightUnlocked())
			return;
		SoundPlayer.Play(3);
		Enter(room);
	}

	void OnMiddleRoomButton(RoomData.RoomID room)
	{
		if (!Touchable())
			return;
		if (!GameDataManager.IsRoomUnlocked(room))
		{
			OpenLockedRoomDialog(room);
			return;
		}
		SoundPlayer.Play(DoorSound(room));
		Enter(room);
	}

	// The door each room's picture opens with.
	public static int DoorSound(RoomData.RoomID room)
	{
		switch (room)
		{
			case RoomData.RoomID.Room3:
			case RoomData.RoomID.Room4:
			case RoomData.RoomID.Room7:
			case RoomData.RoomID.Room8:
				return 2;
			default:
				return 3;
		}
	}

	bool Touchable() { return !busy && IsSettled(); }

	void Enter(RoomData.RoomID room)
	{
		EnterRoom(room);
		AnalyticsTracker.TrackPageView(GameNames.RoomEnteredPagePrefix + (int)room, false);
	}

	public void EnterRoom(RoomData.RoomID room)
	{
		if (!GameBootstrap.CanLoadScene(GameNames.RoomScene))
			return;
		GameDataManager.SetCurrentRoom(room);
		StartCoroutine(ZoomIntoRoom(room));
		GameBootstrap.LoadScene(GameNames.RoomScene);
	}

	IEnumerator ZoomIntoRoom(RoomData.RoomID room)
	{
		if (busy)
			yield break;
		busy = true;
		Transform button;
		if (!roomButtons.TryGetValue(room, out button) || button == null)
			yield break;
		Transform picture = button.Find(GameNames.RoomPicture);
		Vector3 buttonAt = button.localPosition;
		BoxCollider box = picture.GetComponent<BoxCollider>();
		Vector3 scale = picture.localScale;
		Vector3 targetScale = new Vector3(scale.x * 1013 / box.size.x, scale.y * 1136 / box.size.y, scale.z);
		picture.GetComponent<UIColorFeedback>().enabled = false;
		dragBehaviour.enabled = false;
		TransformUtil.SetLocalZ(picture, -3000);
		foreach (UIWidget widget in picture.GetComponentsInChildren<UIWidget>())
			widget.SetDepth(widget.gameObject.name == GameNames.RoomBackdrop ? 199 : 200);

		Vector3 startPosition = picture.localPosition;
		Vector3 startScale = picture.localScale;
		Vector3 targetPosition = new Vector3(-buttonAt.x, -buttonAt.y, picture.localPosition.z);
		float end = Time.time + ZoomSeconds;
		while (Time.time < end && picture != null)
		{
			float t = Mathf.Clamp01((ZoomSeconds - (end - Time.time)) / ZoomSeconds);
			picture.localPosition = Vector3.Lerp(startPosition, targetPosition, t);
			picture.localScale = Vector3.Lerp(startScale, targetScale, t);
			yield return new WaitForSeconds(ZoomStep);
		}
		yield return null;
	}

	IEnumerator UnlockEffect(RoomData.RoomID room)
	{
		Transform button;
		SwfMovieBehaviour movie = roomButtons.TryGetValue(room, out button) && button != null ?
			button.GetComponentInChildren<SwfMovieBehaviour>() : null;
		if (movie == null)
			yield break;
		movie.startLabel = "";
		movie.rootClip.PlayFrom(GameNames.OpeningLabel);
		movie.loop = false;
		movie.SetUpStage();
		SoundPlayer.Play(UnlockSound);
		yield return new WaitForSeconds(UnlockEffectSeconds);
		Destroy(movie.gameObject);
	}

	// Pages --------------------------------------------------------------------------------

	public int GetCurrentPage() { return PageStrip.PageAt(pageStrip.localPosition.x, stripStartX, pageWidth, pageCount); }

	int ClampPage(int page) { return PageStrip.Clamp(page, pageCount); }

	public bool IsSettled() { return PageStrip.RestsOnAPage(pageStrip.localPosition.x, stripStartX, pageWidth, pageCount, settleTolerance); }

	public void GoToPage(int page, bool animated)
	{
		if (busy)
			return;
		page = ClampPage(page);
		Vector3 at = pageStrip.localPosition;
		Vector3 target = new Vector3(PageStrip.RestX(stripStartX, pageWidth, page), at.y, at.z);
		PanelSpring spring = PanelSpring.Begin(pageStrip.gameObject, target, animated ? springStrengthAnimated : springStrengthInstant);
		spring.onFinished = refreshCallback;
	}

	public void RefreshPage()
	{
		int page = GetCurrentPage();
		if (page != currentPage)
		{
			currentPage = page;
			SoundPlayer.PlayIfIdle(PageSound);
			GameDataManager.SetRoomSelectIndex(page);
		}
		GameObject left = leftArrow.gameObject;
		if (left.active && page <= 1)
			left.SetActiveRecursively(false);
		else if (!left.active && page > 1)
			left.SetActiveRecursively(true);
		GameObject right = rightArrow.gameObject;
		if (right.active && page >= pageCount)
			right.SetActiveRecursively(false);
		else if (!right.active && page < pageCount)
			right.SetActiveRecursively(true);
	}

	public void OnPrevButton()
	{
		RefreshPage();
		GoToPage(GetCurrentPage() - 1, true);
	}

	public void OnNextButton()
	{
		RefreshPage();
		GoToPage(GetCurrentPage() + 1, true);
	}

	public int SetThirdPageShown(bool shown)
	{
		GameObject page = page3.gameObject;
		if (page.active != shown)
			page.SetActiveRecursively(shown);
		Behaviour button = page3.GetComponent<UIColorFeedback>();
		if (button != null && button.enabled != shown)
			button.enabled = shown;
		Collider collider = page3.GetComponent<Collider>();
		if (collider != null && collider.enabled != shown)
			collider.enabled = shown;
		Transform parent = shown ? pageGrid : pageHolder;
		if (page3.parent != parent)
			page3.parent = parent;
		pageCount = shown ? 3 : 2;
		return pageCount;
	}

	IEnumerator PageWatch()
	{
		while (true)
		{
			yield return new WaitForSeconds(watchInterval);
			float x = pageStrip.localPosition.x;
			if (Mathf.Abs(lastWatchedX - x) > watchThreshold)
			{
				lastWatchedX = x;
				RefreshPage();
			}
		}
	}

	// The unlock dialog ----------------------------------------------------------------------

	public void OpenLockedRoomDialog(RoomData.RoomID room)
	{
		SoundPlayer.Play(DialogSound);
		RoomParameters need = MasterData.RoomParameterTable[room];
		dialogMode = MeetsNeeds(need) ? 2 : 1;
		dialogRoom = room;
		OpenDialog();
		priceLabel.SetText(GameNames.PriceText + need.Price);
		scoreLabel.SetText(GameNames.ScoreText + need.RequiredScore);
		titleLabel.gameObject.active = true;
		if (dialogMode == 1)
		{
			ShowShortfallButtons();
			questionLabel.gameObject.active = false;
		}
		else
		{
			ShowUnlockButtons();
			questionLabel.gameObject.active = true;
		}
	}

	static bool MeetsNeeds(RoomParameters need)
	{
		return GameDataManager.GetMoney() >= need.Price && GameDataManager.GetScore() >= need.RequiredScore;
	}

	public void OnDialogOk()
	{
		if (dialogMode == 2)
		{
			if (dialogRoom == RoomData.RoomID.None)
				return;
			RoomParameters need = MasterData.RoomParameterTable[dialogRoom];
			if (!MeetsNeeds(need))
				return;
			GameDataManager.SpendMoney(need.Price);
			if (!GameDataManager.IsRoomUnlocked(dialogRoom))
				AnalyticsTracker.TrackPageView(GameNames.RoomOpenedPagePrefix + (int)dialogRoom, false);
			GameDataManager.SetRoomUnlocked(dialogRoom, true);
			GameDataManager.Save();
			if (GameDataManager.AreRoomsOneToEightUnlocked())
				SetThirdPageShown(true);
			StartCoroutine(UnlockEffect(dialogRoom));
		}
		CloseDialog();
		RefreshPage();
	}

	public void OnDialogCancelA()
	{
		SoundPlayer.Play(CancelSoundA);
		CloseDialog();
	}

	public void OnDialogCancelB()
	{
		SoundPlayer.Play(CancelSoundB);
		CloseDialog();
	}

	public void OpenDialog()
	{
		dialogRoot.gameObject.SetActiveRecursively(true);
		PlayDialogGrow();
	}

	public void CloseDialog() { PlayDialogShrink(OnDialogHidden); }

	public void PlayDialogGrow()
	{
		StartCoroutine(CoroutineUtil.ScaleTween(dialogPanel, DialogClosedScale, Vector3.one, DialogSeconds, null));
	}

	public void PlayDialogShrink(System.Action completion)
	{
		StartCoroutine(CoroutineUtil.ScaleTween(dialogPanel, Vector3.one, DialogClosedScale, DialogSeconds, completion));
	}

	public void OnDialogHidden() { dialogRoot.gameObject.SetActiveRecursively(false); }

	public void HideDialogButtons()
	{
		shortfallButtons.gameObject.SetActiveRecursively(false);
		unlockButtonsA.gameObject.SetActiveRecursively(false);
		unlockButtonsB.gameObject.SetActiveRecursively(false);
	}

	public void ShowShortfallButtons()
	{
		shortfallButtons.gameObject.SetActiveRecursively(true);
		unlockButtonsA.gameObject.SetActiveRecursively(false);
		unlockButtonsB.gameObject.SetActiveRecursively(false);
	}

	public void ShowUnlockButtons()
	{
		shortfallButtons.gameObject.SetActiveRecursively(false);
		unlockButtonsA.gameObject.SetActiveRecursively(true);
		unlockButtonsB.gameObject.SetActiveRecursively(true);
	}
}
