using OrvexEngine;

// Sends a configured message to a target (and, if asked, to everything below it) when its
// object is tapped, pressed, released, double-tapped, or hovered.
public class UIMessageTrigger : MonoBehaviour
{
	public enum Trigger
	{
		OnClick = 0,
		OnHoverStart = 1,
		OnHoverEnd = 2,
		OnPress = 3,
		OnRelease = 4,
		OnDoubleClick = 5,
	}

	public GameObject target;
	public string messageName;
	public Trigger trigger = Trigger.OnClick;
	public bool sendToChildren;
	bool started;
	bool lastHover;

	public void Start() { started = true; }

	public void OnEnable()
	{
		if (started && lastHover)
			OnHoverChange(UICamera.HasHighlight(gameObject));
	}

	public void OnHoverChange(bool over)
	{
		if (!enabled)
			return;
		if ((over && trigger == Trigger.OnHoverStart) || (!over && trigger == Trigger.OnHoverEnd))
			Send();
		lastHover = over;
	}

	public void OnPressChange(bool pressed)
	{
		if (enabled && ((pressed && trigger == Trigger.OnPress) || (!pressed && trigger == Trigger.OnRelease)))
			Send();
	}

	public void OnTapped()
	{
		if (enabled && trigger == Trigger.OnClick)
			Send();
	}

	public void OnDoubleTapped()
	{
		if (enabled && trigger == Trigger.OnDoubleClick)
			Send();
	}

	void Send()
	{
		if (string.IsNullOrEmpty(messageName))
			return;
		if (target == null)
			target = gameObject;
		if (!sendToChildren)
		{
			target.SendMessage(messageName, gameObject, SendMessageOptions.DontRequireReceiver);
			return;
		}
		// Every transform below reaches each game object of the hierarchy once.
		foreach (Transform t in target.GetComponentsInChildren<Transform>())
			t.gameObject.SendMessage(messageName, gameObject, SendMessageOptions.DontRequireReceiver);
	}
}
