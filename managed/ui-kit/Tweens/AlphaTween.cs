using OrvexEngine;

// Fades a render panel on the object, or else a widget found from the object.
public class AlphaTween : UITweener
{
	UIWidget widget;
	UIRenderPanel panel;
	public float from = 1;
	public float to = 1;

	public void Awake()
	{
		panel = GetComponent<UIRenderPanel>();
		if (panel == null)
			widget = FindWidget(gameObject);
	}

	public float GetAlpha()
	{
		if (widget != null)
			return widget.GetAlpha();
		return panel != null ? panel.opacity : 0;
	}

	public void SetAlpha(float value)
	{
		if (widget != null)
			widget.SetAlpha(value);
		else if (panel != null)
			panel.opacity = value;
	}

	public override void ApplyFactor(float factor, bool finished) { SetAlpha(Mathf.Lerp(from, to, factor)); }

	public static AlphaTween Begin(GameObject go, float duration, float alpha)
	{
		AlphaTween tween = Begin<AlphaTween>(go, duration);
		tween.from = tween.GetAlpha();
		tween.to = alpha;
		FinishIfInstant(tween, duration);
		return tween;
	}
}
