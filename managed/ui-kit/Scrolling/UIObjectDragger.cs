using OrvexEngine;

// Drags a target transform (usually the contents of a clipped panel) on a plane through
// the touched point; the target coasts on after release with a momentum that decays in
// real time, follows the wheel, and stays inside its panel's clip area, either strictly
// or with a spring back after release.
public class UIObjectDragger : UIRealTimeBehaviour
{
	public enum DragMode
	{
		None = 0,
		Momentum = 1,
		MomentumAndSpring = 2,
	}

	public Transform target;
	UIRenderPanel panel;
	public Vector3 scale = new Vector3(1, 1, 1);
	public float wheelFactor;
	public bool keepInsideClip;
	public DragMode dragMode = DragMode.MomentumAndSpring;
	public float momentumGain = 35;
	Plane plane;
	Vector3 lastPoint;
	bool pressed;
	Vector3 momentum = Vector3.zero;
	float scroll;
	Bounds bounds;

	public Vector3 carriedMomentum { get { return momentum; } set { momentum = value; } }

	void LocatePanel()
	{
		panel = target != null ? UIRenderPanel.FindForTransform(target, false) : null;
		if (panel == null)
			keepInsideClip = false;
	}

	bool Listening() { return enabled && UIKitTools.IsActiveTree(gameObject) && target != null; }

	void StopSpring()
	{
		SpringPosition spring = target.GetComponent<SpringPosition>();
		if (spring != null)
			spring.enabled = false;
	}

	public void OnPressChange(bool isPressed)
	{
		if (!Listening())
			return;
		pressed = isPressed;
		if (isPressed)
		{
			if (keepInsideClip && panel == null)
				LocatePanel();
			if (keepInsideClip)
				bounds = UIKitTools.LocalWidgetBounds(panel.panelTransform, target);
			momentum = Vector3.zero;
			scroll = 0;
			StopSpring();
			lastPoint = UICamera.lastHitInfo.point;
			Transform facing = panel != null ? panel.panelTransform : UICamera.activeCamera.transform;
			plane = new Plane(facing.rotation * Vector3.back, lastPoint);
		}
		else if (keepInsideClip && panel != null && panel.clipMode != 0 && dragMode == DragMode.MomentumAndSpring)
			panel.PullIntoClipArea(target, ref bounds, false);
	}

	public void OnDragDelta(Vector2 delta)
	{
		if (!Listening())
			return;
		Vector3 offset;
		if (!UIDragPlane.Follow(plane, ref lastPoint, out offset))
			return;
		offset = UIDragPlane.ScaleInSpace(target, offset, scale);
		if (dragMode != DragMode.None)
			momentum = UIDragPlane.GainMomentum(momentum, offset, momentumGain);
		if (!keepInsideClip || panel == null)
		{
			target.position = target.position + offset;
			return;
		}
		Vector3 before = target.localPosition;
		target.position = target.position + offset;
		bounds.center = bounds.center + (target.localPosition - before);
		if (dragMode != DragMode.MomentumAndSpring && panel.clipMode != 0 && panel.PullIntoClipArea(target, ref bounds, true))
		{
			momentum = Vector3.zero;
			scroll = 0;
		}
	}

	public void OnWheelScroll(float delta)
	{
		if (!enabled || !UIKitTools.IsActiveTree(gameObject))
			return;
		scroll = UIDragPlane.AddWheel(scroll, delta, wheelFactor);
	}

	public void LateUpdate()
	{
		if (target == null)
			return;
		float d = AdvanceRealTime();
		if (pressed)
		{
			StopSpring();
			scroll = 0;
		}
		momentum = momentum + scale * (-scroll * 0.05f);
		scroll = UIKitTools.MillisecondLerp(scroll, 0, 20, d);
		bool moving = momentum.magnitude > 0.0001f;
		if (moving)
		{
			if (panel == null)
				LocatePanel();
			if (panel != null)
			{
				target.position = target.position + UIKitTools.MillisecondDamping(ref momentum, 9, d);
				if (keepInsideClip && panel.clipMode != 0)
				{
					bounds = UIKitTools.LocalWidgetBounds(panel.panelTransform, target);
					if (!panel.PullIntoClipArea(target, ref bounds, dragMode == DragMode.None))
						StopSpring();
				}
				return;
			}
		}
		if (!moving)
			scroll = 0;
		UIKitTools.MillisecondDamping(ref momentum, 9, d);
	}
}
