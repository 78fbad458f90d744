using OrvexEngine;

// What the draggers share: following the pointer on the drag plane fixed at the press,
// the per-axis factor in a transform's own space, the wheel, and the momentum a movement
// builds.
public static class UIDragPlane
{
	// The movement since the last hit on the plane; false when the event camera's ray
	// through the pointer misses it. A drag also keeps the click only until it moves far.
	public static bool Follow(Plane plane, ref Vector3 lastPoint, out Vector3 offset)
	{
		offset = Vector3.zero;
		if (UICamera.activePointer != null)
			UICamera.activePointer.clickMode = UIClickMode.UntilMoved;
		Camera camera = UICamera.activeCamera;
		if (camera == null)
			return false;
		Vector2 p = UICamera.previousPointerPosition;
		Ray ray = camera.ScreenPointToRay(new Vector3(p.x, p.y, 0));
		float distance;
		if (!plane.Raycast(ray, out distance))
			return false;
		Vector3 hit = ray.GetPoint(distance);
		offset = hit - lastPoint;
		lastPoint = hit;
		return true;
	}

	public static Vector3 ScaleInSpace(Transform space, Vector3 offset, Vector3 scale)
	{
		if (offset.x == 0 && offset.y == 0)
			return offset;
		Vector3 local = space.InverseTransformDirection(offset);
		local.Scale(scale);
		return space.TransformDirection(local);
	}

	// Wheel turns add up; a turn the other way drops what was still pending first.
	public static float AddWheel(float pending, float delta, float factor)
	{
		if (Mathf.Sign(pending) != Mathf.Sign(delta))
			pending = 0;
		return pending + delta * factor;
	}

	public static Vector3 GainMomentum(Vector3 momentum, Vector3 offset, float gain)
	{
		return Vector3.Lerp(momentum, momentum + offset * (0.01f * gain), 0.67f);
	}
}
