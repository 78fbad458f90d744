using OrvexEngine;

// The tweens of the object's own transform, which they look up once.
public abstract class UITransformTweener : UITweener
{
	Transform target;

	protected Transform Target()
	{
		if (target == null)
			target = transform;
		return target;
	}
}

// Moves the object in its parent's space.
public class PositionTween : UITransformTweener
{
	public Vector3 from;
	public Vector3 to;

	public Vector3 GetPosition() { return Target().localPosition; }

	public void SetPosition(Vector3 value) { Target().localPosition = value; }

	public override void ApplyFactor(float factor, bool finished) { SetPosition(from * (1 - factor) + to * factor); }

	public static PositionTween Begin(GameObject go, float duration, Vector3 position)
	{
		PositionTween tween = Begin<PositionTween>(go, duration);
		tween.from = tween.GetPosition();
		tween.to = position;
		FinishIfInstant(tween, duration);
		return tween;
	}
}

// Turns the object between two sets of Euler angles (degrees) along the shortest arc.
public class RotationTween : UITransformTweener
{
	public Vector3 from;
	public Vector3 to;

	public Quaternion GetRotation() { return Target().localRotation; }

	public void SetRotation(Quaternion value) { Target().localRotation = value; }

	public override void ApplyFactor(float factor, bool finished)
	{
		SetRotation(Quaternion.Slerp(Quaternion.FromEulerDegrees(from), Quaternion.FromEulerDegrees(to), factor));
	}

	public static RotationTween Begin(GameObject go, float duration, Quaternion rotation)
	{
		RotationTween tween = Begin<RotationTween>(go, duration);
		tween.from = tween.GetRotation().eulerAngles;
		tween.to = rotation.eulerAngles;
		FinishIfInstant(tween, duration);
		return tween;
	}
}

// Scales the object in its parent's space.
public class ScaleTween : UITransformTweener
{
	UITableLayout table;
	public Vector3 from = Vector3.one;
	public Vector3 to = Vector3.one;
	public bool updateTable;

	public Vector3 GetScale() { return Target().localScale; }

	public void SetScale(Vector3 value) { Target().localScale = value; }

	public override void ApplyFactor(float factor, bool finished)
	{
		SetScale(from * (1 - factor) + to * factor);
		if (!updateTable)
			return;
		if (table == null)
		{
			table = UIKitTools.FindUpwards<UITableLayout>(gameObject);
			if (table == null)
			{
				updateTable = false;
				return;
			}
		}
		table.repositionNow = true;
	}

	public static ScaleTween Begin(GameObject go, float duration, Vector3 scale)
	{
		ScaleTween tween = Begin<ScaleTween>(go, duration);
		tween.from = tween.GetScale();
		tween.to = scale;
		FinishIfInstant(tween, duration);
		return tween;
	}
}

// Carries the object from one transform (or from where it stood) to another: world position
// and rotation, local scale; it can end as the child of its destination.
public class TransformTween : UITweener
{
	public Transform from;
	public Transform to;
	Transform own;
	public bool parentWhenFinished;
	Vector3 startPosition;
	Quaternion startRotation;
	Vector3 startScale;

	public override void ApplyFactor(float factor, bool finished)
	{
		if (to == null)
			return;
		if (own == null)
		{
			own = transform;
			startPosition = own.position;
			startRotation = own.rotation;
			startScale = own.localScale;
		}
		Vector3 p = from != null ? from.position : startPosition;
		Quaternion r = from != null ? from.rotation : startRotation;
		Vector3 s = from != null ? from.localScale : startScale;
		own.position = p * (1 - factor) + to.position * factor;
		own.localScale = s * (1 - factor) + to.localScale * factor;
		own.rotation = Quaternion.Slerp(r, to.rotation, factor);
		if (parentWhenFinished && finished)
			own.parent = to;
	}

	public static TransformTween Begin(GameObject go, float duration, Transform to) { return Begin(go, duration, null, to); }

	public static TransformTween Begin(GameObject go, float duration, Transform from, Transform to)
	{
		TransformTween tween = Begin<TransformTween>(go, duration);
		tween.from = from;
		tween.to = to;
		// A restarted tween measures its start again from where the object stands now.
		tween.own = null;
		FinishIfInstant(tween, duration);
		return tween;
	}
}
