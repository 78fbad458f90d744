using OrvexEngine;

// Which interaction message plays an animation or a group of tweens, and in which direction.
public enum PlayTrigger
{
	OnClick = 0,
	OnHover = 1,
	OnPress = 2,
	OnHoverTrue = 3,
	OnHoverFalse = 4,
	OnPressTrue = 5,
	OnPressFalse = 6,
	OnToggle = 7,
	OnToggleTrue = 8,
	OnToggleFalse = 9,
	OnDoubleClick = 10,
	OnSelect = 11,
	OnSelectTrue = 12,
	OnSelectFalse = 13,
}

// The rules of the play-trigger table: whether a message plays, and the direction it passes.
public static class UIPlayTriggerRules
{
	// A message with a state: the trigger that plays on both states passes the state on,
	// the one for true plays forward, the one for false backward.
	static bool Stated(PlayTrigger trigger, bool state, PlayTrigger both, PlayTrigger onTrue, PlayTrigger onFalse, out bool forward)
	{
		forward = state;
		if (trigger == both)
			return true;
		return (trigger == onTrue && state) || (trigger == onFalse && !state);
	}

	public static bool Hover(PlayTrigger trigger, bool over, out bool forward)
	{
		return Stated(trigger, over, PlayTrigger.OnHover, PlayTrigger.OnHoverTrue, PlayTrigger.OnHoverFalse, out forward);
	}

	public static bool Press(PlayTrigger trigger, bool pressed, out bool forward)
	{
		return Stated(trigger, pressed, PlayTrigger.OnPress, PlayTrigger.OnPressTrue, PlayTrigger.OnPressFalse, out forward);
	}

	public static bool Toggle(PlayTrigger trigger, bool state, out bool forward)
	{
		return Stated(trigger, state, PlayTrigger.OnToggle, PlayTrigger.OnToggleTrue, PlayTrigger.OnToggleFalse, out forward);
	}

	// Focus changes always play forward, also when the selection is lost.
	public static bool Focus(PlayTrigger trigger, bool selected)
	{
		return trigger == PlayTrigger.OnSelect || (trigger == PlayTrigger.OnSelectTrue && selected) ||
			(trigger == PlayTrigger.OnSelectFalse && !selected);
	}
}

// The interaction handlers that the animation and tween triggers share: each message of the
// play-trigger table plays in its direction, and a trigger disabled while hovered asks the
// dispatcher again when it is enabled.
public abstract class UIPlayTriggerHandlers : MonoBehaviour
{
	bool started;
	bool lastHover;

	protected abstract PlayTrigger playTrigger { get; }

	public abstract void Play(bool forward);

	protected void MarkStarted() { started = true; }

	public void OnEnable()
	{
		if (started && lastHover)
			OnHoverChange(UICamera.HasHighlight(gameObject));
	}

	public void OnHoverChange(bool over)
	{
		if (!enabled)
			return;
		bool forward;
		if (UIPlayTriggerRules.Hover(playTrigger, over, out forward))
			Play(forward);
		lastHover = over;
	}

	public void OnPressChange(bool pressed)
	{
		bool forward;
		if (enabled && UIPlayTriggerRules.Press(playTrigger, pressed, out forward))
			Play(forward);
	}

	public void OnToggleChanged(bool state)
	{
		bool forward;
		if (enabled && UIPlayTriggerRules.Toggle(playTrigger, state, out forward))
			Play(forward);
	}

	public void OnSelectChange(bool selected)
	{
		if (enabled && UIPlayTriggerRules.Focus(playTrigger, selected))
			Play(true);
	}

	public void OnTapped()
	{
		if (enabled && playTrigger == PlayTrigger.OnClick)
			Play(true);
	}

	public void OnDoubleTapped()
	{
		if (enabled && playTrigger == PlayTrigger.OnDoubleClick)
			Play(true);
	}
}
