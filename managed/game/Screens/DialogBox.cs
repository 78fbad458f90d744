using OrvexEngine;
using GamePlaceholders;

// The game's one modal dialog: a message or a food's information with one or two buttons.
// The buttons never call the game: each sends its message name to the target, so every
// screen reuses the same dialog by setting the target and the names before opening it.
public class DialogBox : MonoBehaviour
{
	const int ButtonSound = 9;
	const int CloseSound = 10;
	const int ConfirmAction = 6;

	static DialogBox instance;

	public GameObject target;
	public string messageA = "";
	public string messageB = "";
	public Transform panel;
	public Transform frame;
	public Transform messageArea;
	public Transform oneButtonGroup;
	public Transform twoButtonGroupA;
	public Transform twoButtonGroupB;
	public UITextWidget messageLabel;
	public Transform infoArea;
	public UITextWidget infoLabel1;
	public UITextWidget infoLabel2;
	public UITextWidget infoLabel3;
	public UISprite specialIcon;
	public UISprite priceIcon;
	public UISprite image;

	public static DialogBox Instance { get { return instance; } }
	public static GameObject Target { get { return instance.target; } }
	public static string MessageA { get { return instance.messageA; } }
	public static string MessageB { get { return instance.messageB; } }
	public static Transform Panel { get { return instance.panel; } }
	public static Transform Frame { get { return instance.frame; } }
	public static Transform MessageArea { get { return instance.messageArea; } }
	public static Transform OneButtonGroup { get { return instance.oneButtonGroup; } }
	public static Transform TwoButtonGroupA { get { return instance.twoButtonGroupA; } }
	public static Transform TwoButtonGroupB { get { return instance.twoButtonGroupB; } }
	public static UITextWidget MessageLabel { get { return instance.messageLabel; } }
	public static Transform InfoArea { get { return instance.infoArea; } }
	public static UITextWidget InfoLabel1 { get { return instance.infoLabel1; } }
	public static UITextWidget InfoLabel2 { get { return instance.infoLabel2; } }
	public static UITextWidget InfoLabel3 { get { return instance.infoLabel3; } }
	public static UISprite SpecialIcon { get { return instance.specialIcon; } }
	public static UISprite PriceIcon { get { return instance.priceIcon; } }
	public static UISprite Image { get { return instance.image; } }

	void Awake()
	{
		if (instance == null)
		{
			instance = this;
			Bind();
			DontDestroyOnLoad(gameObject);
		}
		else
			Destroy(gameObject);
		Reset();
	}

	public void Bind()
	{
		panel = transform.Find(GameNames.DialogPanel);
		frame = Child(panel, GameNames.DialogFrame);
		messageArea = Child(frame, GameNames.DialogMessageArea);
		oneButtonGroup = Child(frame, GameNames.DialogOneButtonGroup);
		twoButtonGroupA = Child(frame, GameNames.DialogTwoButtonGroupA);
		twoButtonGroupB = Child(frame, GameNames.DialogTwoButtonGroupB);
		messageLabel = Widget<UITextWidget>(messageArea, GameNames.DialogMessageLabel);
		infoArea = Child(frame, GameNames.DialogInfoArea);
		infoLabel1 = Widget<UITextWidget>(infoArea, GameNames.DialogInfoName);
		infoLabel2 = Widget<UITextWidget>(infoArea, GameNames.DialogInfoDuration);
		infoLabel3 = Widget<UITextWidget>(infoArea, GameNames.DialogInfoPrice);
		specialIcon = Widget<UISprite>(infoArea, GameNames.DialogSpecialIcon);
		priceIcon = Widget<UISprite>(infoArea, GameNames.DialogPriceIcon);
		image = Widget<UISprite>(infoArea, GameNames.DialogImage);
	}

	static Transform Child(Transform parent, string name) { return parent != null ? parent.Find(name) : null; }

	static T Widget<T>(Transform parent, string name) where T : Component
	{
		Transform child = Child(parent, name);
		return child != null ? child.GetComponent<T>() : null;
	}

	static void Show(Component component, bool on)
	{
		if (component != null)
			component.gameObject.SetActiveRecursively(on);
	}

	// A scene built without the dialog has nothing to show: every operation then does nothing.
	static bool Missing { get { return instance == null; } }

	public static void Open()
	{
		if (Missing)
			return;
		Show(instance.panel, true);
		ShowInfo(false);
	}

	public static void Close()
	{
		if (!Missing)
			Show(instance.panel, false);
	}

	public static bool IsOpen()
	{
		return instance != null && instance.panel != null && instance.panel.gameObject.active;
	}

	public static void Reset()
	{
		if (Missing)
			return;
		instance.target = null;
		instance.messageA = "";
		instance.messageB = "";
		if (instance.panel != null)
			Close();
	}

	public static void SetTarget(GameObject target)
	{
		if (!Missing)
			instance.target = target;
	}

	public static void SetMessageA(string name)
	{
		if (!Missing)
			instance.messageA = name;
	}

	public static void SetMessageB(string name)
	{
		if (!Missing)
			instance.messageB = name;
	}

	static void SetText(UITextWidget label, string text)
	{
		if (label != null)
			label.SetText(text);
	}

	public static void SetMessage(string text) { if (!Missing) SetText(instance.messageLabel, text); }
	public static void SetInfoName(string text) { if (!Missing) SetText(instance.infoLabel1, text); }
	public static void SetInfoDuration(string text) { if (!Missing) SetText(instance.infoLabel2, text); }
	public static void SetInfoPrice(string text) { if (!Missing) SetText(instance.infoLabel3, text); }

	public static void LayoutOneButton() { LayOut(true); }
	public static void LayoutTwoButtons() { LayOut(false); }

	static void LayOut(bool one)
	{
		if (Missing)
			return;
		Show(instance.oneButtonGroup, one);
		Show(instance.twoButtonGroupA, !one);
		Show(instance.twoButtonGroupB, !one);
	}

	public static void ShowSpecialIcon() { ShowIcons(true); }
	public static void ShowPriceIcon() { ShowIcons(false); }

	static void ShowIcons(bool special)
	{
		if (Missing)
			return;
		Show(instance.specialIcon, special);
		Show(instance.priceIcon, !special);
	}

	public static void ShowInfo(bool on)
	{
		if (Missing)
			return;
		Show(instance.infoArea, on);
		if (instance.messageLabel != null)
			instance.messageLabel.enabled = !on;
	}

	public static void SetImage(string spriteName)
	{
		if (Missing)
			return;
		UISprite sprite = instance.image;
		if (sprite == null)
			return;
		sprite.SetSpriteName(spriteName);
		if (sprite.GetSpriteData() == null)
			return;
		TransformUtil.SetScaleX(sprite.transform, SpriteUtil.Width(sprite));
		TransformUtil.SetScaleY(sprite.transform, SpriteUtil.Height(sprite));
	}

	// Reached by message from the dialog's own buttons.
	public void OnButtonA()
	{
		TutorialGuide.OnAction(ConfirmAction);
		SoundPlayer.Play(ButtonSound);
		Send(messageA);
	}

	public void OnButtonB()
	{
		SoundPlayer.Play(ButtonSound);
		Close();
		Send(messageB);
	}

	public void OnButtonClose()
	{
		SoundPlayer.Play(CloseSound);
		Close();
	}

	// Two further handlers the scene's buttons may be wired to; they do nothing.
	public void OnButtonIdle() { }
	public void OnButtonIgnored() { }

	void Send(string message)
	{
		if (target != null && !string.IsNullOrEmpty(message))
			target.SendMessage(message, SendMessageOptions.DontRequireReceiver);
	}
}
