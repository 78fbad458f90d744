using OrvexEngine;

// What the camera tweens share: the object's camera, fetched on first use, and one value
// interpolated without a clamp.
public abstract class UICameraTween : UITweener
{
	Camera target;
	public float from;
	public float to;

	protected abstract float Read(Camera c);

	protected abstract void Write(Camera c, float value);

	protected Camera Target()
	{
		if (target == null)
			target = camera;
		return target;
	}

	protected float Current() { return Target() != null ? Read(target) : 0; }

	protected void Store(float value)
	{
		if (Target() != null)
			Write(target, value);
	}

	public override void ApplyFactor(float factor, bool finished) { Store(from * (1 - factor) + to * factor); }

	protected static T Begin<T>(GameObject go, float duration, float value) where T : UICameraTween
	{
		T tween = UITweener.Begin<T>(go, duration);
		tween.from = tween.Current();
		tween.to = value;
		FinishIfInstant(tween, duration);
		return tween;
	}
}

// Widens or narrows the object's perspective camera.
public class FieldOfViewTween : UICameraTween
{
	protected override float Read(Camera c) { return c.fieldOfView; }

	protected override void Write(Camera c, float value) { c.fieldOfView = value; }

	public float GetFieldOfView() { return Current(); }

	public void SetFieldOfView(float value) { Store(value); }

	public static FieldOfViewTween Begin(GameObject go, float duration, float fieldOfView)
	{
		return Begin<FieldOfViewTween>(go, duration, fieldOfView);
	}
}

// Zooms the object's orthographic camera.
public class OrthoSizeTween : UICameraTween
{
	protected override float Read(Camera c) { return c.orthographicSize; }

	protected override void Write(Camera c, float value) { c.orthographicSize = value; }

	public float GetOrthoSize() { return Current(); }

	public void SetOrthoSize(float value) { Store(value); }

	public static OrthoSizeTween Begin(GameObject go, float duration, float size)
	{
		return Begin<OrthoSizeTween>(go, duration, size);
	}
}
