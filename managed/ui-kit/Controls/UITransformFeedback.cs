using OrvexEngine;

// Moves, turns or scales a target transform while its object is hovered or pressed; every
// change eases through a tween on the target's object.
public abstract class UITransformFeedback : MonoBehaviour
{
	protected const int atRest = 0, hovered = 1, held = 2;

	public Transform feedbackTarget;
	public Vector3 hover;
	public Vector3 pressed;
	public float duration = 0.2f;
	bool started;
	bool lastHover;

	// The target's value at rest, read once.
	protected abstract void CaptureRest();

	// Starts the tween towards the rest, hovered or held value.
	protected abstract UITweener BeginTowards(int state);

	// Puts the target back at rest at once and stops its tween.
	protected abstract void RestoreRest();

	public void Start()
	{
		if (feedbackTarget == null)
			feedbackTarget = transform;
		CaptureRest();
		started = true;
	}

	public void OnEnable()
	{
		if (started && lastHover)
			OnHoverChange(UICamera.HasHighlight(gameObject));
	}

	public void OnDisable()
	{
		if (feedbackTarget != null)
			RestoreRest();
	}

	void Ease(int state)
	{
		UITweener tween = BeginTowards(state);
		tween.method = UITweenerMethod.SlowStartEnd;
	}

	public void OnPressChange(bool isPressed)
	{
		if (enabled)
			Ease(isPressed ? held : UICamera.HasHighlight(gameObject) ? hovered : atRest);
	}

	public void OnHoverChange(bool over)
	{
		if (!enabled)
			return;
		Ease(over ? hovered : atRest);
		lastHover = over;
	}
}

public class UIOffsetFeedback : UITransformFeedback
{
	Vector3 rest;

	public UIOffsetFeedback() { pressed = new Vector3(2, -2, 0); }

	protected override void CaptureRest() { rest = feedbackTarget.localPosition; }

	protected override UITweener BeginTowards(int state)
	{
		Vector3 to = state == held ? rest + pressed : state == hovered ? rest + hover : rest;
		return PositionTween.Begin(feedbackTarget.gameObject, duration, to);
	}

	protected override void RestoreRest()
	{
		PositionTween tween = feedbackTarget.GetComponent<PositionTween>();
		if (tween == null)
			return;
		tween.SetPosition(rest);
		tween.enabled = false;
	}
}

public class UIRotationFeedback : UITransformFeedback
{
	Quaternion rest = Quaternion.identity;

	protected override void CaptureRest() { rest = feedbackTarget.localRotation; }

	protected override UITweener BeginTowards(int state)
	{
		Quaternion to = state == held ? rest * Quaternion.FromEulerDegrees(pressed) :
			state == hovered ? rest * Quaternion.FromEulerDegrees(hover) : rest;
		return RotationTween.Begin(feedbackTarget.gameObject, duration, to);
	}

	protected override void RestoreRest()
	{
		RotationTween tween = feedbackTarget.GetComponent<RotationTween>();
		if (tween == null)
			return;
		tween.SetRotation(rest);
		tween.enabled = false;
	}
}

public class UIScaleFeedback : UITransformFeedback
{
	Vector3 rest = Vector3.one;

	public UIScaleFeedback()
	{
		hover = new Vector3(1.1f, 1.1f, 1.1f);
		pressed = new Vector3(1.05f, 1.05f, 1.05f);
	}

	protected override void CaptureRest() { rest = feedbackTarget.localScale; }

	protected override UITweener BeginTowards(int state)
	{
		Vector3 to = state == held ? Vector3.Scale(rest, pressed) : state == hovered ? Vector3.Scale(rest, hover) : rest;
		return ScaleTween.Begin(feedbackTarget.gameObject, duration, to);
	}

	protected override void RestoreRest()
	{
		ScaleTween tween = feedbackTarget.GetComponent<ScaleTween>();
		if (tween == null)
			return;
		tween.SetScale(rest);
		tween.enabled = false;
	}
}
