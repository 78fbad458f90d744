using OrvexEngine;

public delegate void UIToggleChanged(bool state);

// The kit's two-state control: a check box, or a radio button when it has a group root
// (at most one box below the root with the same root is on). A tap flips it; the check
// widget fades in or out, an optional animation plays, and the new state goes out through
// the callback, the static current box and a message.
public class UIToggleBox : MonoBehaviour
{
	public const string defaultMessage = "OnToggleChanged";
	const float fadeSeconds = 0.15f;

	// The box whose change is being reported; null at all other times.
	public static UIToggleBox current;

	public UIWidget checkMark;
	public Animation flipAnimation;
	public Transform groupRoot;
	public GameObject stateReceiver;
	public string messageName = defaultMessage;
	public UIToggleChanged onChanged;
	Transform ownTransform;
	public bool initiallyOn = true;
	public bool allowAllOff;
	public bool legacyRadio;
	bool isOn = true;
	bool started;

	public bool ticked
	{
		get { return isOn; }
		set { SetTicked(value); }
	}

	public void Awake()
	{
		ownTransform = transform;
		if (checkMark != null)
			checkMark.SetAlpha(initiallyOn ? 1 : 0);
		if (legacyRadio)
		{
			legacyRadio = false;
			if (groupRoot == null)
				groupRoot = ownTransform.parent;
		}
	}

	// The opposite state first, so that the initial state is reported once.
	public void Start()
	{
		if (stateReceiver == null)
			stateReceiver = gameObject;
		isOn = !initiallyOn;
		started = true;
		Set(initiallyOn);
	}

	public void OnTapped()
	{
		if (enabled)
			ticked = !ticked;
	}

	// A user cannot switch off the radio box that is on, unless all may be off.
	public void SetTicked(bool state)
	{
		if (groupRoot == null || state || allowAllOff || !started)
			Set(state);
	}

	void Set(bool state)
	{
		if (!started)
		{
			isOn = initiallyOn = state;
			if (checkMark != null)
				checkMark.SetAlpha(state ? 1 : 0);
			return;
		}
		if (state == isOn)
			return;
		if (groupRoot != null && state)
			foreach (UIToggleBox other in groupRoot.gameObject.GetComponentsInChildren<UIToggleBox>(true))
				if (other != this && other.groupRoot == groupRoot)
					other.Set(false);
		isOn = state;
		if (checkMark != null)
			AlphaTween.Begin(checkMark.gameObject, fadeSeconds, isOn ? 1 : 0);
		current = this;
		if (onChanged != null)
			onChanged(isOn);
		if (stateReceiver != null && !string.IsNullOrEmpty(messageName))
			stateReceiver.SendMessage(messageName, isOn, SendMessageOptions.DontRequireReceiver);
		current = null;
		if (flipAnimation != null)
			ActiveAnimation.PlayDirection(flipAnimation, state ? PlayDirection.Forward : PlayDirection.Reverse);
	}
}
