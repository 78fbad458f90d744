using OrvexEngine;

// Pans the camera it sits on when the user drags over the screen, with momentum, the
// wheel, and a spring that keeps the camera's view inside the widgets below a root. It
// hears no pointer messages itself: drag relays on the touched objects forward them.
public class UICameraDragger : UIRealTimeBehaviour
{
	public Transform boundsRoot;
	Camera cam;
	Transform ownTransform;
	UIScreenRoot screenRoot;
	public Vector2 scale = new Vector2(1, 1);
	public float wheelFactor;
	public UIObjectDragger.DragMode dragMode = UIObjectDragger.DragMode.MomentumAndSpring;
	public float momentumGain = 35;
	bool pressed;
	Vector2 momentum = Vector2.zero;
	Bounds bounds;
	float scroll;

	public Vector2 carriedMomentum
	{
		get { return momentum; }
		set { momentum = value; }
	}

	public void Awake()
	{
		cam = GetComponent<Camera>();
		ownTransform = transform;
		if (boundsRoot != null)
			return;
		LogStub.LogThirdWithContext(UIKitTools.GetHierarchyPath(gameObject) + " needs a boundsRoot to keep its view inside", this);
		enabled = false;
	}

	public void Start() { screenRoot = UIKitTools.FindUpwards<UIScreenRoot>(gameObject); }

	void StopSpring()
	{
		SpringPosition spring = GetComponent<SpringPosition>();
		if (spring != null)
			spring.enabled = false;
	}

	// How far the view's corners, as world points, lie outside the bounds' area.
	public Vector3 ComputeViewOffset()
	{
		if (boundsRoot == null || boundsRoot.childCount == 0 || cam == null)
			return Vector3.zero;
		Rect r = cam.rect;
		float w = Screen.width, h = Screen.height;
		Vector3 min = cam.ScreenToWorldPoint(new Vector3(r.x * w, r.y * h, 0));
		Vector3 max = cam.ScreenToWorldPoint(new Vector3((r.x + r.width) * w, (r.y + r.height) * h, 0));
		Vector2 offset = UIKitTools.ConstrainOffset(bounds.min, bounds.max, min, max);
		return new Vector3(offset.x, offset.y, 0);
	}

	public bool KeepViewInside(bool immediate)
	{
		if (ownTransform == null || boundsRoot == null)
			return false;
		Vector3 offset = ComputeViewOffset();
		if (!(offset.magnitude > 0))
			return false;
		if (immediate)
		{
			ownTransform.position = ownTransform.position - offset;
			return true;
		}
		SpringPosition spring = SpringPosition.Begin(gameObject, ownTransform.position - offset, 13);
		spring.inWorldSpace = true;
		spring.useRealTime = true;
		return true;
	}

	public void Press(bool isPressed)
	{
		if (boundsRoot == null)
			return;
		pressed = isPressed;
		if (isPressed)
		{
			bounds = UIKitTools.WorldWidgetBounds(boundsRoot);
			momentum = Vector2.zero;
			scroll = 0;
			StopSpring();
		}
		else if (dragMode == UIObjectDragger.DragMode.MomentumAndSpring)
			KeepViewInside(false);
	}

	// A drag to the right moves the camera to the left.
	public void Drag(Vector2 delta)
	{
		if (UICamera.activePointer != null)
			UICamera.activePointer.clickMode = UIClickMode.UntilMoved;
		if (screenRoot != null)
			delta = delta * screenRoot.PixelScale;
		Vector2 offset = Vector2.Scale(delta, -scale);
		ownTransform.localPosition = ownTransform.localPosition + new Vector3(offset.x, offset.y, 0);
		momentum = Vector2.Lerp(momentum, momentum + offset * (0.01f * momentumGain), 0.67f);
		if (dragMode != UIObjectDragger.DragMode.MomentumAndSpring && KeepViewInside(true))
		{
			momentum = Vector2.zero;
			scroll = 0;
		}
	}

	public void Scroll(float delta)
	{
		if (!enabled || !UIKitTools.IsActiveTree(gameObject))
			return;
		scroll = UIDragPlane.AddWheel(scroll, delta, wheelFactor);
	}

	public void LateUpdate()
	{
		float d = AdvanceRealTime();
		if (pressed)
		{
			StopSpring();
			scroll = 0;
		}
		momentum = momentum + scale * (scroll * 20);
		scroll = UIKitTools.MillisecondLerp(scroll, 0, 20, d);
		if (momentum.magnitude > 0.01f)
		{
			Vector2 move = UIKitTools.MillisecondDamping2D(ref momentum, 9, d);
			ownTransform.localPosition = ownTransform.localPosition + new Vector3(move.x, move.y, 0);
			if (boundsRoot != null)
				bounds = UIKitTools.WorldWidgetBounds(boundsRoot);
			if (!KeepViewInside(dragMode == UIObjectDragger.DragMode.None))
				StopSpring();
			return;
		}
		scroll = 0;
		UIKitTools.MillisecondDamping2D(ref momentum, 9, d);
	}
}

// Sits on the objects the user touches (a full-screen background, say) and forwards their
// press, drag and wheel messages to a camera dragger.
public class UICameraDragRelay : MonoBehaviour
{
	public UICameraDragger cameraDragger;
	public Component legacyTarget;

	public void Awake()
	{
		if (legacyTarget != null)
		{
			if (cameraDragger == null)
			{
				cameraDragger = legacyTarget.GetComponent<UICameraDragger>();
				if (cameraDragger == null)
					cameraDragger = UIKitTools.FindUpwards<UICameraDragger>(legacyTarget.gameObject);
			}
			legacyTarget = null;
		}
		if (cameraDragger == null)
			cameraDragger = UIKitTools.FindUpwards<UICameraDragger>(gameObject);
	}

	bool Listening() { return enabled && UIKitTools.IsActiveTree(gameObject) && cameraDragger != null; }

	public void OnPressChange(bool pressed)
	{
		if (Listening())
			cameraDragger.Press(pressed);
	}

	public void OnDragDelta(Vector2 delta)
	{
		if (Listening())
			cameraDragger.Drag(delta);
	}

	public void OnWheelScroll(float delta)
	{
		if (Listening())
			cameraDragger.Scroll(delta);
	}
}
