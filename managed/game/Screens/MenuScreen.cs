using System.Globalization;
using OrvexEngine;
using GamePlaceholders;

// The room's food menu: opened from the table, it lists the room's four foods and asks the
// dialog box to confirm a choice before the flow controller places the food.
public class MenuScreen : MonoBehaviour
{
	const float AnimationSeconds = 0.15f;
	static readonly Vector3 Folded = new Vector3(0.01f, 0.01f, 1);
	static readonly Vector3 Unfolded = new Vector3(1, 1, 1);

	const int TableSound = 7;
	const int SpecialTableSound = 18;
	const int ButtonSound = 15;
	const int DoorSound = 5;
	const int TableAction = 4;
	const int SecondFoodAction = 5;

	public GameFlowController flowController;
	public Transform panel;
	public Transform content;
	public Transform busyOverlay;
	public bool registered;
	public int dialogMode;
	// Whether the last request was to open; a close animation that ends after a newer open
	// leaves the panel shown.
	bool openRequested;

	RoomData.RoomID Room { get { return flowController.roomId; } }

	void Awake() { registered = false; }

	void Start()
	{
		flowController = GameObject.Find(GameNames.FlowControllerObject).GetComponent<GameFlowController>();
		GameObject root = GameObject.Find(GameNames.MenuRoot);
		panel = root.transform.Find(GameNames.MenuPanel);
		content = panel.Find(GameNames.MenuContent);
		if (content != null)
		{
			FillLabels();
			ReplaceAtlas();
		}
		HideMenu(true);
		GameObject busy = GameObject.Find(GameNames.MenuBusyOverlay);
		busyOverlay = busy != null ? busy.transform : null;
		if (busyOverlay != null)
			busyOverlay.gameObject.SetActiveRecursively(false);
	}

	// The dialog is the menu's once it is awake in the room: its first button confirms here.
	void Update()
	{
		if (registered)
			return;
		registered = true;
		TakeDialog();
	}

	void TakeDialog()
	{
		DialogBox.SetTarget(gameObject);
		DialogBox.SetMessageA(GameNames.MenuConfirmMessage);
	}

	bool IsSpecial(FoodData.FoodID food) { return FoodData.IsSpecial(Room, food) != 0; }

	string PriceText(FoodData.FoodID food)
	{
		if (IsSpecial(food))
			return GameNames.SpecialPriceText;
		return FoodData.GetPrice(Room, food).ToString(CultureInfo.InvariantCulture) + GameNames.CurrencySuffix;
	}

	void FillLabels()
	{
		for (int f = 1; f <= 4; ++f)
		{
			FoodData.FoodID food = (FoodData.FoodID)f;
			SetLabel(GameNames.MenuPriceLabels[f], PriceText(food));
			SetLabel(GameNames.MenuDurationLabels[f], DurationText(food));
		}
	}

	void SetLabel(string name, string text)
	{
		Transform child = content.Find(name);
		UITextWidget label = child != null ? child.GetComponent<UITextWidget>() : null;
		if (label != null)
			label.SetText(text);
	}

	// The room's own pictures: the menu's atlas answers from the room's atlas resource.
	void ReplaceAtlas()
	{
		GameObject loaded = Resources.Load(GameNames.MenuAtlasPrefix + (int)Room) as GameObject;
		Transform child = content.Find(GameNames.MenuSprite);
		UISprite sprite = child != null ? child.GetComponent<UISprite>() : null;
		if (loaded == null || sprite == null || sprite.GetAtlas() == null)
			return;
		sprite.GetAtlas().SetReplacement(loaded.GetComponent<UISpriteAtlas>());
	}

	public static string DurationText(RoomData.RoomID room, FoodData.FoodID food)
	{
		float minutes = FoodData.GetDuration(room, food) / 60.0f;
		if (minutes < 60)
			return Decimal(NumberUtil.TruncateToDigits(minutes, 1)) + GameNames.MinutesSuffix;
		return Decimal(NumberUtil.TruncateToDigits(minutes / 60, 1)) + GameNames.HoursSuffix;
	}

	public string DurationText(FoodData.FoodID food) { return DurationText(Room, food); }

	static string Decimal(float value) { return value.ToString(CultureInfo.InvariantCulture); }

	public void ShowMenu(bool animate)
	{
		openRequested = true;
		panel.gameObject.SetActiveRecursively(true);
		if (animate && content != null)
			StartCoroutine(CoroutineUtil.ScaleTween(content, Folded, Unfolded, AnimationSeconds, null));
	}

	public void HideMenu(bool animate)
	{
		openRequested = false;
		if (animate && content != null)
			StartCoroutine(CoroutineUtil.ScaleTween(content, Unfolded, Folded, AnimationSeconds, HideIfClosing));
		else
			HidePanel();
	}

	void HideIfClosing()
	{
		if (!openRequested)
			HidePanel();
	}

	void HidePanel() { panel.gameObject.SetActiveRecursively(false); }

	public bool IsShown() { return panel.gameObject.active; }

	// The room's table, reached by message.
	public void OnFoodPlaceTapped()
	{
		GameFlowController c = flowController;
		if (c.foodDropEndTime > 0 && Time.time < c.foodDropEndTime)
			return;
		if (c.AreDoorsClosed())
			return;
		if (c.holdWhileOccupied && c.characterContainer.childCount > 0)
			return;
		TutorialGuide.OnAction(TableAction);
		if (IsSpecial(GameDataManager.GetRoomFood(Room)))
		{
			SoundPlayer.Play(SpecialTableSound);
			if (c.IsFoodRunning())
			{
				ShowDialog(6);
				return;
			}
		}
		else
			SoundPlayer.Play(TableSound);
		ShowMenu(true);
	}

	public void OnDoorButton()
	{
		if (flowController.PeekDoors())
			SoundPlayer.Play(DoorSound);
	}

	public void OnFoodButton1() { OnFoodButton(1); }
	public void OnFoodButton2() { OnFoodButton(2); }
	public void OnFoodButton3() { OnFoodButton(3); }
	public void OnFoodButton4() { OnFoodButton(4); }

	void OnFoodButton(int button)
	{
		if (button == 2)
			TutorialGuide.OnAction(SecondFoodAction);
		SoundPlayer.Play(ButtonSound);
		SelectFood(button >= 1 && button <= 4 ? (FoodData.FoodID)button : FoodData.FoodID.None);
	}

	void SelectFood(FoodData.FoodID food)
	{
		if (GameDataManager.GetMoney() < FoodData.GetPrice(Room, food))
			ShowDialog(5);
		else
			ShowDialog((int)food);
	}

	public void OnCloseButton()
	{
		SoundPlayer.Play(ButtonSound);
		HideMenu(true);
	}

	// The scene's refresh resets the dialog once the scene has started, which can come after the
	// menu's first frame, and another screen may have taken it since: the menu takes it again
	// whenever it asks, so that its answer comes back here.
	public void ShowDialog(int mode)
	{
		TakeDialog();
		DialogBox.Open();
		dialogMode = mode;
		if (mode >= 1 && mode <= 4)
			ShowFood((FoodData.FoodID)mode);
		else if (mode == 6)
			ShowMessage(false, GameNames.SpecialRunningMessage);
		else if (mode == 5)
			ShowMessage(true, GameNames.NoMoneyMessage);
		else if (mode == 7)
			ShowMessage(true, GameNames.OneButtonMessage);
	}

	void ShowFood(FoodData.FoodID food)
	{
		DialogBox.LayoutTwoButtons();
		DialogBox.ShowInfo(true);
		if (IsSpecial(food))
		{
			DialogBox.SetImage(GameNames.SpecialFoodImageName);
			DialogBox.ShowSpecialIcon();
		}
		else
		{
			DialogBox.SetImage(GameNames.FoodImageName);
			DialogBox.ShowPriceIcon();
		}
		DialogBox.SetInfoPrice(PriceText(food));
		DialogBox.SetInfoName(FoodData.GetName(Room, food));
		DialogBox.SetInfoDuration(DurationText(food));
	}

	static void ShowMessage(bool oneButton, string text)
	{
		if (oneButton)
			DialogBox.LayoutOneButton();
		else
			DialogBox.LayoutTwoButtons();
		DialogBox.SetMessage(text);
	}

	// The dialog's first button, reached by message.
	public void OnDialogConfirm()
	{
		if (dialogMode >= 1 && dialogMode <= 4)
		{
			if (flowController.PlaceFood((FoodData.FoodID)dialogMode))
				HideMenu(true);
			GameDataManager.Save();
		}
		else if (dialogMode == 6)
			ShowMenu(true);
		DialogBox.Close();
	}
}
