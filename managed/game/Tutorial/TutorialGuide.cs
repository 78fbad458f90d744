using System.Collections;
using OrvexEngine;
using GamePlaceholders;
using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

// The guide that walks a new player through hub, room and picture book. The step is the
// saved progress step and nothing else, so every scene and every start shows whatever the
// state says; screens report what the player did as action codes.
public partial class TutorialGuide : MonoBehaviour
{
	public const int LastStep = 27;

	static TutorialGuide instance;

	public UIContainerAnchor anchor;
	public Transform panel;
	public SwfMovieBehaviour guideMovie;
	public Transform pointerRoot;
	public UISprite pointer0;
	public UISprite pointer1;
	public UISprite pointer2;
	public UISprite pointer3;
	public UISprite pointer4;
	public UISprite tapIndicator;
	public Transform messageBox;
	public Transform blocker;
	public Transform messageFrame;
	public UITextWidget messageLabel;
	public bool waitingForTap;
	public float returnTime = 0.6f;
	public float tick = 0.01f;
	public float amplitude = 40;
	public float acceleration = 0.2f;

	public static TutorialGuide Instance { get { return instance; } }

	void Awake()
	{
		if (instance != null)
		{
			Destroy(gameObject);
			return;
		}
		instance = this;
		waitingForTap = false;
		BindUi();
		returnTime = 0.6f;
		tick = 0.01f;
		amplitude = 40;
		acceleration = 0.2f;
		DontDestroyOnLoad(gameObject);
	}

	void Start() { TransformUtil.SetWorldX(pointerRoot, 0); TransformUtil.SetWorldY(pointerRoot, 0); }

	void BindUi()
	{
		Transform root = transform.Find(GameNames.TutorialOverlay);
		anchor = root.GetComponent<UIContainerAnchor>();
		panel = root.Find(GameNames.TutorialPanel);
		guideMovie = panel.Find(GameNames.GuideMovie).GetComponent<SwfMovieBehaviour>();
		pointerRoot = panel.Find(GameNames.PointerRoot);
		pointer0 = PointerSprite(0);
		pointer1 = PointerSprite(1);
		pointer2 = PointerSprite(2);
		pointer3 = PointerSprite(3);
		pointer4 = PointerSprite(4);
		blocker = pointerRoot.Find(GameNames.TapBlocker);
		messageBox = panel.Find(GameNames.MessageBox);
		messageFrame = messageBox.Find(GameNames.MessageFrame);
		messageLabel = messageFrame.Find(GameNames.MessageLabel).GetComponent<UITextWidget>();
		tapIndicator = messageFrame.Find(GameNames.TapIndicator).GetComponent<UISprite>();
		// The overlay's taps must not depend on the button behaviours that the isolation
		// switches off.
		foreach (Component part in new Component[] { blocker, messageFrame, guideMovie })
			UIEventForwarder.Get(part.gameObject).onTapped = OverlayTapped;
		// A run always starts a phase from its beginning: the scenes before an interrupted
		// step may not have happened in this run.
		GameDataManager.SetProgressStep(FirstStepOfPhase(PhaseOfStep(GameDataManager.GetProgressStep())));
	}

	UISprite PointerSprite(int kind)
	{
		return pointerRoot.Find(GameNames.PointerHolders[kind]).Find(GameNames.PointerSprite).GetComponent<UISprite>();
	}

	// Phases and scenes ---------------------------------------------------------------------

	public static int PhaseOfStep(int step)
	{
		if (step < 5)
			return 1;
		if (step < 17)
			return 2;
		if (step < 20)
			return 3;
		return step == 20 ? 4 : 5;
	}

	static readonly int[] FirstSteps = { 0, 1, 5, 17, 20, 21 };

	public static int FirstStepOfPhase(int phase) { return FirstSteps[phase]; }

	public static string SceneOfPhase()
	{
		switch (PhaseOfStep(GameDataManager.GetProgressStep()))
		{
		case 1:
		case 4:
			return GameNames.RoomSelectScene;
		case 3:
			return GameNames.PictureBookScene;
		default:
			return GameNames.RoomScene;
		}
	}

	public static bool IsTutorialHere()
	{
		if (instance == null)
			return false;
		if (GameBootstrap.IsCurrentScene(GameNames.GuideScene))
			return true;
		return GameBootstrap.IsCurrentScene(SceneOfPhase()) && !GameDataManager.GetProgressComplete();
	}

	static bool IsQuietScene()
	{
		return GameBootstrap.IsCurrentScene(GameNames.ExemptScene) || GameBootstrap.IsCurrentScene(GameNames.DailyScene)
			|| GameBootstrap.IsCurrentScene(GameNames.NoticeScene);
	}

	// Actions --------------------------------------------------------------------------------

	// The steps that wait for each action code; codes from 10 up are taken at every step.
	static readonly int[][] AcceptingSteps = {
		new int[0],
		new int[] { 17 },
		new int[] { 4, 20 },
		new int[] { 13, 23 },
		new int[] { 6, 24 },
		new int[] { 9 },
		new int[] { 10 },
		new int[] { 19 },
		new int[] { 16 },
		new int[] { 5, 11, 21 },
	};

	// Steps whose action also changes the scene: the next scene shows the new step.
	static readonly int[] AdvanceOnlySteps = { 4, 16, 19, 20 };
	static readonly int[] AdvanceAndShowSteps = { 5, 6, 9, 10, 11, 13, 17, 21, 23, 24 };

	public static bool Accepts(int code, int step)
	{
		if (code < 0)
			return false;
		if (code >= AcceptingSteps.Length)
			return true;
		return System.Array.IndexOf(AcceptingSteps[code], step) >= 0;
	}

	// Hears every reported action, taken or not; the screens' tests listen here.
	public static System.Action<int> ActionReported;

	public static void OnAction(int code)
	{
		if (ActionReported != null)
			ActionReported(code);
		if (!IsTutorialHere())
			return;
		int step = GameDataManager.GetProgressStep();
		if (!Accepts(code, step))
			return;
		if (System.Array.IndexOf(AdvanceOnlySteps, step) >= 0)
			Advance();
		else if (System.Array.IndexOf(AdvanceAndShowSteps, step) >= 0)
		{
			Advance();
			ShowCurrentStep();
		}
	}

	public static void Advance()
	{
		int step = GameDataManager.GetProgressStep();
		if (step != LastStep)
		{
			GameDataManager.SetProgressStep(step == 0 ? 2 : step + 1);
			return;
		}
		if (!GameDataManager.GetProgressComplete())
			AnalyticsTracker.TrackPageView(GameNames.TutorialEndPage, false);
		GameDataManager.SetProgressComplete(true);
		EnableHeaderButtons();
		EnableDialogButtons();
		ShowOverlay(false);
		// The once-a-day screen greets the player right after the tutorial.
		GameDataManager.SetDailyScreenDate("");
		GameBootstrap.LoadScene(GameNames.RoomSelectScene);
	}

	public static void RefreshForScene()
	{
		if (instance == null)
			return;
		if (GameDataManager.GetProgressComplete())
			Destroy(instance.gameObject);
		else if (IsQuietScene())
			ShowOverlay(false);
		else
			ShowCurrentStep();
	}

	void OverlayTapped(GameObject source) { OnOverlayTapped(); }

	public void OnOverlayTapped()
	{
		if (!IsTutorialHere() || !waitingForTap)
			return;
		Advance();
		ShowCurrentStep();
	}

	// Steps ----------------------------------------------------------------------------------

	public static void ShowCurrentStep()
	{
		if (!IsTutorialHere())
		{
			if (!GameDataManager.GetProgressComplete())
				ShowOverlay(false);
			return;
		}
		ShowOverlay(true);
		int step = GameDataManager.GetProgressStep();
		instance.waitingForTap = false;
		PanelToTop();
		SetPointersVisible(false);
		ShowTapIndicator(false);
		if (step != 11)
			SetStepMessage();
		DisableAllInput();
		RunStep(step);
	}

	static void RunStep(int step)
	{
		int phase = PhaseOfStep(step);
		GameFlowController flow = null;
		if (phase == 2 || phase == 5)
		{
			flow = FindFlowController();
			if (flow == null)
				return;
		}
		float s = HeaderBar.ScreenScale();
		switch (step)
		{
		case 0:
		case 1:
		case 2:
		case 3:
		case 7:
		case 8:
		case 12:
		case 22:
		case 27:
			WaitForTap(true);
			break;
		case 4:
			ShowPointer(2, -111, 281, 3, 0);
			EnableTarget(GameObject.Find(GameNames.RoomButton1), false);
			break;
		case 5:
			ShowDoorPointers();
			EnableDoors(flow);
			break;
		case 6:
		case 24:
			ShowPointer(2, 0, -20, 3, 0);
			EnableTarget(flow.tableRoot.gameObject, false);
			break;
		case 9:
			ShowPointer(2, 120, 350, 3, 0);
			IsolateInFoodMenu(GameNames.FoodButton2);
			break;
		case 10:
			IsolateInDialog(GameNames.DialogFirstButton);
			ShowPointer(2, 120, -70, 3, 0);
			break;
		case 11:
			instance.StartCoroutine(instance.DoorSequence(flow));
			break;
		case 13:
			EnableRoomCharacters(flow);
			instance.StartCoroutine(CoroutineUtil.DelayedAction(1.0f, () => EnableRoomCharacters(flow)));
			break;
		case 14:
		case 15:
			ShowPointer(0, 250, 270 * s, 0, 3);
			WaitForTap(true);
			break;
		case 16:
			ShowPointer(0, -143, 315 * s, 3, 0);
			EnableTarget(GameObject.Find(GameNames.HeaderTabs[1]), false);
			break;
		case 17:
			ShowPointer(3, -60, 66, 3, 0);
			EnableTarget(GameObject.Find(GameNames.BookFirstCell), false);
			break;
		case 18:
			IsolateInPanel();
			WaitForTap(true);
			break;
		case 19:
			ShowPointer(0, -260, 315 * s, 3, 0);
			EnableTarget(GameObject.Find(GameNames.HeaderTabs[0]), false);
			break;
		case 20:
			ShowPointer(2, -111, 281, 3, 0);
			EnableTarget(GameObject.Find(GameNames.RoomButton1), false);
			GameFlowController.SetFoodRemaining(RoomData.RoomID.Room1, 0);
			break;
		case 21:
			instance.StartCoroutine(instance.ReturnSequence(flow));
			break;
		case 23:
			EnableRoomCharacters(flow);
			// With nobody left to touch the step would wait for ever.
			if (!(flow.characters.Count > 0 && flow.CharacterObjectCount() > 0))
				OnAction(3);
			break;
		case 25:
			IsolateInFoodMenu("");
			ShowPointer(2, 120, 55, 0, 3);
			WaitForTap(true);
			break;
		case 26:
			ShowPointer(2, 120, 55, 0, 3);
			WaitForTap(true);
			break;
		}
	}

	static void ShowDoorPointers()
	{
		ShowPointer(3, -160, 33, 3, 0);
		ShowPointer(1, 160, 33, 4, 0);
	}

	// Step 11: the food drops first; then the doors are to be opened on three guests.
	IEnumerator DoorSequence(GameFlowController flow)
	{
		yield return new WaitForSeconds(flow.FoodDropDuration());
		yield return new WaitForSeconds(1.0f);
		SetStepMessage();
		ShowDoorPointers();
		EnableDoors(flow);
		for (int i = 0; i < 3; ++i)
			flow.CharacterArrives(false, 1);
		yield return null;
	}

	// Step 21: back in the room after the food ran out, with guests and visitors on them.
	IEnumerator ReturnSequence(GameFlowController flow)
	{
		float end = Time.time + 20;
		while (Time.time < end)
		{
			if (flow.leftDoorCollider != null && flow.rightDoorCollider != null)
			{
				flow.leftDoorCollider.enabled = false;
				flow.rightDoorCollider.enabled = false;
				break;
			}
			yield return new WaitForSeconds(0.01f);
		}
		ShowDoorPointers();
		EnableDoors(flow);
		for (int i = 0; i < 3; ++i)
			flow.CharacterArrives(false, 1);
		for (int i = 0; i < 3; ++i)
			flow.VisitorArrives(TimeUtil.NowUnixSeconds());
		yield return null;
	}

	// Three pointers at once, then one at a named object.
	IEnumerator ThreePointerHint()
	{
		ShowPointer(2, -130, -200, 0, 3);
		ShowPointer(2, 0, -200, 1, 3);
		ShowPointer(2, 130, -200, 2, 3);
		yield return new WaitForSeconds(3);
		yield return null;
		SetPointersVisible(false);
		PanelToTop();
		SetStepMessage();
		ShowPointer(0, 244, 200, 3, 0);
		EnableTarget(GameObject.Find(GameNames.TutorialHintTarget), false);
	}
}
