using OrvexEngine;

// Tints a widget found from the object, the object's renderer material and its light; a
// light turned to black is switched off.
public class ColorTween : UITweener
{
	UIWidget widget;
	Material material;
	Light lightSource;
	public Color from = Color.white;
	public Color to = Color.white;

	public void Awake()
	{
		widget = FindWidget(gameObject);
		Renderer r = renderer;
		if (r != null)
			material = r.material;
		lightSource = light;
	}

	public Color GetColor()
	{
		if (widget != null)
			return widget.GetColor();
		if (lightSource != null)
			return lightSource.color;
		if (material != null)
			return material.color;
		return Color.black;
	}

	public void SetColor(Color value)
	{
		if (widget != null)
			widget.SetColor(value);
		if (material != null)
			material.color = value;
		if (lightSource != null)
		{
			lightSource.color = value;
			lightSource.enabled = value.r + value.g + value.b > 0.01f;
		}
	}

	public override void ApplyFactor(float factor, bool finished) { SetColor(Color.Lerp(from, to, factor)); }

	public static ColorTween Begin(GameObject go, float duration, Color color)
	{
		ColorTween tween = Begin<ColorTween>(go, duration);
		tween.from = tween.GetColor();
		tween.to = color;
		FinishIfInstant(tween, duration);
		return tween;
	}
}
