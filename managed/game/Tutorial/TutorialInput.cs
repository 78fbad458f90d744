using OrvexEngine;
using GamePlaceholders;

// Input isolation: while a step waits for one object, every collider of the scene is off
// but that object's. Panels that are hidden when a step starts are shown only while their
// colliders are switched, so they open later with the choice already made.
public partial class TutorialGuide
{
	// The click-forwarding behaviour that turns a touch into the button's message.
	static Behaviour ButtonBehaviour(GameObject go) { return go.GetComponent<UIMessageTrigger>(); }

	// The press feedback, held at rest on a target that must not look like a button.
	static Behaviour SecondaryBehaviour(GameObject go) { return go.GetComponent<UIColorFeedback>(); }

	static void SetEnabled(Behaviour behaviour, bool on)
	{
		if (behaviour != null)
			behaviour.enabled = on;
	}

	public static void EnableTarget(GameObject go, bool keepSecondary)
	{
		if (go == null)
			return;
		Collider c = go.GetComponent<Collider>();
		if (c != null)
			c.enabled = true;
		if (!keepSecondary)
			SetEnabled(SecondaryBehaviour(go), false);
		SetEnabled(ButtonBehaviour(go), true);
	}

	static void SetAllInput(bool on)
	{
		foreach (Object found in FindObjectsOfType(typeof(Collider)))
		{
			Collider c = (Collider)found;
			c.enabled = on;
			SetEnabled(ButtonBehaviour(c.gameObject), on);
		}
	}

	public static void DisableAllInput()
	{
		if (!IsTutorialHere())
			return;
		SetAllInput(false);
		// The guide scene explains the header: its tabs stay usable.
		if (GameBootstrap.IsCurrentScene(GameNames.GuideScene))
			EnableHeaderButtons();
	}

	// The header's own switch leaves the tabs' click forwarders alone, which the isolation
	// switched off with every other button's.
	public static void EnableHeaderButtons()
	{
		HeaderBar.SetButtonsEnabled(true);
		if (HeaderBar.Bar == null)
			return;
		for (int tab = 1; tab <= 3; ++tab)
		{
			Collider c = HeaderBar.TabCollider(tab);
			if (c != null)
				SetEnabled(ButtonBehaviour(c.gameObject), true);
		}
	}

	public static void EnableAllInput()
	{
		SetAllInput(true);
		EnableDoorColliders();
		EnableDialogButtons();
	}

	public static void IsolateInFoodMenu(string name)
	{
		GameObject menuObject = GameObject.Find(GameNames.RoomMenu);
		MenuScreen menu = menuObject != null ? menuObject.GetComponent<MenuScreen>() : null;
		if (menu == null || menu.panel == null)
			return;
		bool hidden = !menu.IsShown();
		if (hidden)
			menu.ShowMenu(false);
		DisableAllInput();
		if (!string.IsNullOrEmpty(name))
			EnableTarget(GameObject.Find(name), false);
		if (hidden)
			menu.HideMenu(false);
	}

	public static void IsolateInDialog(string name)
	{
		if (DialogBox.Instance == null)
			return;
		DialogBox.Open();
		DisableAllInput();
		EnableTarget(GameObject.Find(name), false);
		DialogBox.Close();
	}

	public static void EnableDialogButtons()
	{
		if (DialogBox.Instance == null)
			return;
		DialogBox.Open();
		Transform panel = DialogBox.Panel;
		if (panel != null)
		{
			foreach (UIMessageTrigger button in panel.GetComponentsInChildren<UIMessageTrigger>())
				EnableTarget(button.gameObject, false);
		}
		DialogBox.Close();
	}

	public static void IsolateInPanel()
	{
		GameObject bookObject = GameObject.Find(GameNames.BookScreenObject);
		BookScreen book = bookObject != null ? bookObject.GetComponent<BookScreen>() : null;
		if (book == null || book.detailRoot == null)
			return;
		GameObject detail = book.detailRoot.gameObject;
		bool hidden = !detail.active;
		if (hidden)
			detail.SetActiveRecursively(true);
		DisableAllInput();
		if (hidden)
			detail.SetActiveRecursively(false);
	}

	public static GameFlowController FindFlowController()
	{
		GameObject go = GameObject.Find(GameNames.FlowControllerObject);
		return go != null ? go.GetComponent<GameFlowController>() : null;
	}

	public static void EnableRoomCharacters(GameFlowController flow)
	{
		if (flow == null || flow.characterContainer == null)
			return;
		foreach (KelmarBehaviour character in flow.characterContainer.GetComponentsInChildren<KelmarBehaviour>())
			EnableOwnCollider(character);
		foreach (ObasanBehaviour visitor in flow.characterContainer.GetComponentsInChildren<ObasanBehaviour>())
			EnableOwnCollider(visitor);
	}

	static void EnableOwnCollider(Component component)
	{
		if (component == null || component.gameObject == null)
			return;
		Collider c = component.gameObject.GetComponent<Collider>();
		if (c != null)
			c.enabled = true;
	}

	public static void EnableDoors(GameFlowController flow)
	{
		flow.SetDoorPartsActive(true);
		EnableTarget(GameObject.Find(GameNames.LeftDoorGrip), true);
		EnableTarget(GameObject.Find(GameNames.RightDoorGrip), true);
		EnableDoorCollidersOf(flow);
	}

	public static void EnableDoorColliders()
	{
		GameFlowController flow = FindFlowController();
		if (flow != null)
			EnableDoorCollidersOf(flow);
	}

	static void EnableDoorCollidersOf(GameFlowController flow)
	{
		if (flow.leftDoorCollider == null || flow.rightDoorCollider == null)
			return;
		flow.leftDoorCollider.enabled = true;
		flow.rightDoorCollider.enabled = true;
	}
}
