using OrvexEngine;

// Widens or narrows the object's perspective camera.
public class FieldOfViewTween : UITweener
{
	Camera target;
	public float from;
	public float to;

	Camera Target()
	{
		if (target == null)
			target = camera;
		return target;
	}

	public float GetFieldOfView() { return Target() != null ? target.fieldOfView : 0; }

	public void SetFieldOfView(float value)
	{
		if (Target() != null)
			target.fieldOfView = value;
	}

	public override void ApplyFactor(float factor, bool finished) { SetFieldOfView(from * (1 - factor) + to * factor); }

	public static FieldOfViewTween Begin(GameObject go, float duration, float fieldOfView)
	{
		FieldOfViewTween tween = Begin<FieldOfViewTween>(go, duration);
		tween.from = tween.GetFieldOfView();
		tween.to = fieldOfView;
		FinishIfInstant(tween, duration);
		return tween;
	}
}

// Zooms the object's orthographic camera.
public class OrthoSizeTween : UITweener
{
	Camera target;
	public float from;
	public float to;

	Camera Target()
	{
		if (target == null)
			target = camera;
		return target;
	}

	public float GetOrthoSize() { return Target() != null ? target.orthographicSize : 0; }

	public void SetOrthoSize(float value)
	{
		if (Target() != null)
			target.orthographicSize = value;
	}

	public override void ApplyFactor(float factor, bool finished) { SetOrthoSize(from * (1 - factor) + to * factor); }

	public static OrthoSizeTween Begin(GameObject go, float duration, float size)
	{
		OrthoSizeTween tween = Begin<OrthoSizeTween>(go, duration);
		tween.from = tween.GetOrthoSize();
		tween.to = size;
		FinishIfInstant(tween, duration);
		return tween;
	}
}
