using OrvexEngine;

// Tints a target while its object is hovered or pressed; every change fades through a
// colour tween.
public class UIColorFeedback : MonoBehaviour
{
	public GameObject feedbackTarget;
	public Color hoverColor = new Color(0.6f, 1.0f, 0.2f, 1.0f);
	public Color pressedColor = new Color(0.5f, 0.5f, 0.5f, 1.0f);
	public float duration = 0.2f;
	Color restColour;
	bool started;
	bool lastHover;

	public Color restColor
	{
		get { return restColour; }
		set { restColour = value; }
	}

	public void Start()
	{
		Init();
		started = true;
		OnEnable();
	}

	// The rest colour comes from the target's widget, else its renderer's material, else its
	// light; a target with none of them cannot be tinted.
	void Init()
	{
		if (feedbackTarget == null)
			feedbackTarget = gameObject;
		UIWidget widget = feedbackTarget.GetComponent<UIWidget>();
		if (widget != null)
		{
			restColour = widget.GetColor();
			return;
		}
		Renderer renderer = feedbackTarget.renderer;
		if (renderer != null)
		{
			restColour = renderer.material.color;
			return;
		}
		Light light = feedbackTarget.light;
		if (light != null)
		{
			restColour = light.color;
			return;
		}
		LogStub.LogSecondWithContext(UIKitTools.GetHierarchyPath(feedbackTarget) + " has no widget, renderer or light to tint", this);
		enabled = false;
	}

	public virtual void OnEnable()
	{
		if (started && lastHover)
			OnHoverChange(UICamera.HasHighlight(gameObject));
	}

	public void OnDisable()
	{
		if (feedbackTarget == null)
			return;
		ColorTween tween = feedbackTarget.GetComponent<ColorTween>();
		if (tween != null)
		{
			tween.SetColor(restColour);
			tween.enabled = false;
		}
	}

	public virtual void OnPressChange(bool pressed)
	{
		if (!enabled)
			return;
		Color colour = pressed ? pressedColor : UICamera.HasHighlight(gameObject) ? hoverColor : restColour;
		ColorTween.Begin(feedbackTarget, duration, colour);
	}

	public virtual void OnHoverChange(bool over)
	{
		if (!enabled)
			return;
		ColorTween.Begin(feedbackTarget, duration, over ? hoverColor : restColour);
		lastHover = over;
	}
}

// A colour feedback that can be switched off through its collider; switched off it
// ignores the pointer and shows its disabled colour.
public class UIPushButton : UIColorFeedback
{
	const float fadeSeconds = 0.15f;

	public Color disabledColor = new Color(0.5f, 0.5f, 0.5f, 1.0f);

	public bool isEnabled
	{
		get
		{
			Collider c = collider;
			return c != null && c.enabled;
		}
		set
		{
			Collider c = collider;
			if (c == null || c.enabled == value)
				return;
			c.enabled = value;
			ApplyEnabledColor(value, false);
		}
	}

	void ApplyEnabledColor(bool shouldBeEnabled, bool immediate)
	{
		if (feedbackTarget == null)
			return;
		Color colour = shouldBeEnabled ? restColor : disabledColor;
		ColorTween tween = ColorTween.Begin(feedbackTarget, fadeSeconds, colour);
		if (!immediate)
			return;
		tween.SetColor(colour);
		tween.enabled = false;
	}

	public override void OnEnable()
	{
		if (isEnabled)
			base.OnEnable();
		else
			ApplyEnabledColor(false, true);
	}

	public override void OnHoverChange(bool over)
	{
		if (isEnabled)
			base.OnHoverChange(over);
	}

	public override void OnPressChange(bool pressed)
	{
		if (isEnabled)
			base.OnPressChange(pressed);
	}
}
