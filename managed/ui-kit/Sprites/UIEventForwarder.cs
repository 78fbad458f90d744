using OrvexEngine;

public delegate void UIEventForwarderVoidHandler(GameObject go);
public delegate void UIEventForwarderBoolHandler(GameObject go, bool state);
public delegate void UIEventForwarderFloatHandler(GameObject go, float delta);
public delegate void UIEventForwarderVectorHandler(GameObject go, Vector2 delta);
public delegate void UIEventForwarderObjectHandler(GameObject go, GameObject other);
public delegate void UIEventForwarderStringHandler(GameObject go, string text);
public delegate void UIEventForwarderKeyCodeHandler(GameObject go, KeyCode key);

// Turns the interaction messages the dispatcher sends to an object into delegate calls, so
// that code elsewhere reacts without a script of its own on that object.
public class UIEventForwarder : MonoBehaviour
{
	[System.NonSerialized] public object parameter;
	public UIEventForwarderVoidHandler onTextSubmit;
	public UIEventForwarderVoidHandler onTapped;
	public UIEventForwarderVoidHandler onDoubleTapped;
	public UIEventForwarderBoolHandler onHoverChange;
	public UIEventForwarderBoolHandler onPressChange;
	public UIEventForwarderBoolHandler onSelectChange;
	public UIEventForwarderFloatHandler onWheelScroll;
	public UIEventForwarderVectorHandler onDragDelta;
	public UIEventForwarderObjectHandler onDropReceived;
	public UIEventForwarderStringHandler onTextTyped;
	public UIEventForwarderKeyCodeHandler onNavigationKey;

	public static UIEventForwarder Get(GameObject go)
	{
		UIEventForwarder forwarder = go.GetComponent<UIEventForwarder>();
		if (forwarder == null)
			forwarder = go.AddComponent<UIEventForwarder>();
		return forwarder;
	}

	public void OnTextSubmit() { if (onTextSubmit != null) onTextSubmit(gameObject); }
	public void OnTapped() { if (onTapped != null) onTapped(gameObject); }
	public void OnDoubleTapped() { if (onDoubleTapped != null) onDoubleTapped(gameObject); }
	public void OnHoverChange(bool state) { if (onHoverChange != null) onHoverChange(gameObject, state); }
	public void OnPressChange(bool state) { if (onPressChange != null) onPressChange(gameObject, state); }
	public void OnSelectChange(bool state) { if (onSelectChange != null) onSelectChange(gameObject, state); }
	public void OnWheelScroll(float delta) { if (onWheelScroll != null) onWheelScroll(gameObject, delta); }
	public void OnDragDelta(Vector2 delta) { if (onDragDelta != null) onDragDelta(gameObject, delta); }
	public void OnDropReceived(GameObject other) { if (onDropReceived != null) onDropReceived(gameObject, other); }
	public void OnTextTyped(string text) { if (onTextTyped != null) onTextTyped(gameObject, text); }
	public void OnNavigationKey(KeyCode key) { if (onNavigationKey != null) onNavigationKey(gameObject, key); }
}
