using OrvexEngine;

// Re-sends the chosen interaction messages, with their arguments, to another object.
public class UIEventRelay : MonoBehaviour
{
	public GameObject target;
	public bool hover;
	public bool press;
	public bool click;
	public bool doubleClick;
	public bool focus;
	public bool drag;
	public bool drop;
	public bool input;
	public bool submit;
	public bool scroll;

	void Relay(bool wanted, string message, object argument)
	{
		if (wanted && target != null)
			target.SendMessage(message, argument, SendMessageOptions.DontRequireReceiver);
	}

	public void OnHoverChange(bool over) { Relay(hover, "OnHoverChange", over); }
	public void OnPressChange(bool pressed) { Relay(press, "OnPressChange", pressed); }
	public void OnTapped() { Relay(click, "OnTapped", null); }
	public void OnDoubleTapped() { Relay(doubleClick, "OnDoubleTapped", null); }
	public void OnSelectChange(bool selected) { Relay(focus, "OnSelectChange", selected); }
	public void OnDragDelta(Vector2 delta) { Relay(drag, "OnDragDelta", delta); }
	public void OnDropReceived(GameObject other) { Relay(drop, "OnDropReceived", other); }
	public void OnTextTyped(string text) { Relay(input, "OnTextTyped", text); }
	public void OnTextSubmit() { Relay(submit, "OnTextSubmit", null); }
	public void OnWheelScroll(float delta) { Relay(scroll, "OnWheelScroll", delta); }
}
