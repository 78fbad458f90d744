using OrvexEngine;

// Makes the contents of the clipped panel on its object scrollable: dragged, coasting with
// momentum, moved by the wheel, sprung back inside the clip area and shown by optional
// scroll bars. Scrolling moves the panel's transform and shifts its clip area back by the
// same amount, so the window stays put on screen while the contents move under it.
public class UIScrollPanel : UIRealTimeBehaviour
{
	public enum DragMode
	{
		None = 0,
		Momentum = 1,
		MomentumAndSpring = 2,
	}

	public enum BarVisibility
	{
		Always = 0,
		WhileContentsDoNotFit = 1,
		WhileMoving = 2,
	}

	const int noPointer = -10;

	public UIScrollBar horizontalBar;
	public UIScrollBar verticalBar;
	public UIFinishedCallback onDragEnded;
	Transform ownTransform;
	UIRenderPanel ownPanel;
	public bool keepInsideClip = true;
	public bool lockWhenFits;
	public DragMode dragMode = DragMode.MomentumAndSpring;
	public Vector3 scale = new Vector3(1, 1, 1);
	public float wheelFactor;
	public float momentumGain = 35;
	public Vector2 homePosition = Vector2.zero;
	public bool homeRequested;
	public BarVisibility barVisibility = BarVisibility.WhileContentsDoNotFit;
	Plane plane;
	Vector3 lastPoint;
	bool pressed;
	Vector3 momentum = Vector3.zero;
	float scroll;
	Bounds cachedBounds;
	bool boundsValid;
	bool lastCanMove;
	bool settingBars;
	int dragPointer = noPointer;

	public UIRenderPanel panel { get { return ownPanel; } }

	public Bounds bounds
	{
		get
		{
			if (!boundsValid)
			{
				boundsValid = true;
				cachedBounds = UIKitTools.LocalWidgetBounds(ownTransform, ownTransform);
			}
			return cachedBounds;
		}
	}

	bool softClip { get { return ownPanel.clipMode == (int)UIClipMode.ClipFeathered; } }

	public bool canMoveHorizontally
	{
		get
		{
			float width = bounds.size.x;
			if (softClip)
				width += ownPanel.clipFeather.x * 2;
			return width > ownPanel.clipRect.z;
		}
	}

	public bool canMoveVertically
	{
		get
		{
			float height = bounds.size.y;
			if (softClip)
				height += ownPanel.clipFeather.y * 2;
			return height > ownPanel.clipRect.w;
		}
	}

	public bool canMove { get { return TestCanMove(); } }

	public Vector3 carriedMomentum
	{
		get { return momentum; }
		set
		{
			momentum = value;
			lastCanMove = true;
		}
	}

	bool TestCanMove()
	{
		if (!lockWhenFits)
			return true;
		Vector4 clip = ownPanel.clipRect;
		float hx = clip.z == 0 ? Screen.width : clip.z * 0.5f;
		float hy = clip.w == 0 ? Screen.height : clip.w * 0.5f;
		Bounds b = bounds;
		if (!Mathf.NearlyEqual(scale.x, 0) && (b.min.x < clip.x - hx || b.max.x > clip.x + hx))
			return true;
		return !Mathf.NearlyEqual(scale.y, 0) && (b.min.y < clip.y - hy || b.max.y > clip.y + hy);
	}

	bool clips { get { return ownPanel != null && ownPanel.clipMode != (int)UIClipMode.Unclipped; } }

	bool Listening() { return enabled && UIKitTools.IsActiveTree(gameObject); }

	public void Awake()
	{
		ownTransform = transform;
		ownPanel = GetComponent<UIRenderPanel>();
	}

	public void Start()
	{
		RefreshBars(true);
		if (horizontalBar != null)
		{
			horizontalBar.onChange += OnHorizontalBarChanged;
			horizontalBar.SetAlpha(barVisibility == BarVisibility.Always || canMoveHorizontally ? 1 : 0);
		}
		if (verticalBar != null)
		{
			verticalBar.onChange += OnVerticalBarChanged;
			verticalBar.SetAlpha(barVisibility == BarVisibility.Always || canMoveVertically ? 1 : 0);
		}
	}

	void StopSpring()
	{
		PanelSpring spring = GetComponent<PanelSpring>();
		if (spring != null)
			spring.enabled = false;
	}

	public void RefreshBars(bool recalculateBounds)
	{
		if (ownPanel == null || (horizontalBar == null && verticalBar == null))
			return;
		if (recalculateBounds)
		{
			boundsValid = false;
			lastCanMove = TestCanMove();
		}
		Bounds b = bounds;
		Vector2 bmin = b.min;
		Vector2 bmax = b.max;
		if (softClip)
		{
			bmin = bmin - ownPanel.clipFeather;
			bmax = bmax + ownPanel.clipFeather;
		}
		Vector4 clip = ownPanel.clipRect;
		if (horizontalBar != null && bmax.x > bmin.x)
		{
			float range = bmax.x - bmin.x;
			float min = Mathf.Clamp01((clip.x - clip.z / 2 - b.min.x) / range);
			float max = Mathf.Clamp01((b.max.x - clip.z / 2 - clip.x) / range);
			float sum = min + max;
			SetBar(horizontalBar, 1 - sum, sum > 0.001f ? min / sum : 0);
		}
		if (verticalBar != null && bmax.y > bmin.y)
		{
			float range = bmax.y - bmin.y;
			float min = Mathf.Clamp01((clip.y - clip.w / 2 - bmin.y) / range);
			float max = Mathf.Clamp01((bmax.y - clip.w / 2 - clip.y) / range);
			float sum = min + max;
			SetBar(verticalBar, 1 - sum, sum > 0.001f ? 1 - min / sum : 0);
		}
		if (recalculateBounds)
			boundsValid = false;
	}

	void SetBar(UIScrollBar bar, float size, float value)
	{
		settingBars = true;
		bar.SetBarSize(size);
		bar.SetScrollValue(value);
		settingBars = false;
	}

	// x = 0 shows the left edge of the contents, y = 0 the top.
	public void ScrollTo(float x, float y, bool updateScrollbars)
	{
		StopSpring();
		Bounds b = bounds;
		if (b.size.x == 0 || b.size.y == 0)
			return;
		Vector4 clip = ownPanel.clipRect;
		float left = b.min.x + clip.z / 2, right = b.max.x - clip.z / 2;
		float bottom = b.min.y + clip.w / 2, top = b.max.y - clip.w / 2;
		if (softClip)
		{
			Vector2 feather = ownPanel.clipFeather;
			left -= feather.x;
			right += feather.x;
			bottom -= feather.y;
			top += feather.y;
		}
		float ox = Mathf.Lerp(left, right, x);
		float oy = Mathf.Lerp(top, bottom, y);
		if (!updateScrollbars)
		{
			Vector3 p = ownTransform.localPosition;
			if (scale.x != 0)
				p.x += clip.x - ox;
			if (scale.y != 0)
				p.y += clip.y - oy;
			ownTransform.localPosition = p;
		}
		clip.x = ox;
		clip.y = oy;
		ownPanel.SetClipRange(clip);
		if (updateScrollbars)
			RefreshBars(false);
	}

	public void ReturnHome()
	{
		boundsValid = false;
		ScrollTo(homePosition.x, homePosition.y, false);
		ScrollTo(homePosition.x, homePosition.y, true);
	}

	void OnBarChanged()
	{
		if (settingBars)
			return;
		ScrollTo(horizontalBar != null ? horizontalBar.GetScrollValue() : 0, verticalBar != null ? verticalBar.GetScrollValue() : 0, false);
	}

	public void OnHorizontalBarChanged(UIScrollBar bar) { OnBarChanged(); }

	public void OnVerticalBarChanged(UIScrollBar bar) { OnBarChanged(); }

	public void MoveLocal(Vector3 v)
	{
		ownTransform.localPosition = ownTransform.localPosition + v;
		Vector4 clip = ownPanel.clipRect;
		clip.x -= v.x;
		clip.y -= v.y;
		ownPanel.SetClipRange(clip);
		RefreshBars(false);
	}

	public void MoveWorld(Vector3 v)
	{
		MoveLocal(ownTransform.InverseTransformPoint(v) - ownTransform.InverseTransformPoint(Vector3.zero));
	}

	public bool PullInside(bool instant)
	{
		Bounds b = bounds;
		Vector3 offset = ownPanel.ConstrainOffset(b.min, b.max);
		if (offset.magnitude <= 0.001f)
			return false;
		if (!instant && dragMode == DragMode.MomentumAndSpring)
			PanelSpring.Begin(ownPanel.gameObject, ownTransform.localPosition + offset, 13);
		else
		{
			MoveLocal(offset);
			momentum = Vector3.zero;
			scroll = 0;
		}
		return true;
	}

	public void Press(bool isPressed)
	{
		if (!Listening())
			return;
		if (!isPressed && dragPointer == UICamera.activePointerId)
			dragPointer = noPointer;
		boundsValid = false;
		lastCanMove = TestCanMove();
		if (!lastCanMove)
			return;
		pressed = isPressed;
		if (isPressed)
		{
			momentum = Vector3.zero;
			scroll = 0;
			StopSpring();
			lastPoint = UICamera.lastHitInfo.point;
			plane = new Plane(ownTransform.rotation * Vector3.back, lastPoint);
			return;
		}
		if (keepInsideClip && clips && dragMode == DragMode.MomentumAndSpring)
			PullInside(false);
		if (onDragEnded != null)
			onDragEnded();
	}

	public void Drag(Vector2 delta)
	{
		if (!Listening() || !lastCanMove)
			return;
		if (dragPointer == noPointer)
			dragPointer = UICamera.activePointerId;
		Vector3 offset;
		if (!UIDragPlane.Follow(plane, ref lastPoint, out offset))
			return;
		offset = UIDragPlane.ScaleInSpace(ownTransform, offset, scale);
		momentum = UIDragPlane.GainMomentum(momentum, offset, momentumGain);
		Bounds b = bounds;
		// Contents already past an edge follow the finger at half its speed.
		if (ownPanel.ConstrainOffset(b.min, b.max).magnitude > 0.001f)
		{
			MoveWorld(offset * 0.5f);
			momentum = momentum * 0.5f;
		}
		else
			MoveWorld(offset);
		if (keepInsideClip && clips && dragMode != DragMode.MomentumAndSpring)
			PullInside(true);
	}

	public void Scroll(float delta)
	{
		if (!Listening() || wheelFactor == 0)
			return;
		StopSpring();
		lastCanMove = TestCanMove();
		scroll = UIDragPlane.AddWheel(scroll, delta, wheelFactor);
	}

	public void LateUpdate()
	{
		if (ownPanel != null && ownPanel.materialsChanged)
			RefreshBars(true);
		if (homeRequested)
		{
			homeRequested = false;
			boundsValid = false;
			ScrollTo(homePosition.x, homePosition.y, true);
		}
		if (!Application.isPlaying)
			return;
		float d = AdvanceRealTime();
		if (barVisibility != BarVisibility.Always)
			FadeBars(d);
		if (lastCanMove && !pressed)
		{
			momentum = momentum - scale * (scroll * 0.05f);
			if (momentum.magnitude > 0.0001f)
			{
				scroll = UIKitTools.MillisecondLerp(scroll, 0, 20, d);
				MoveWorld(UIKitTools.MillisecondDamping(ref momentum, 9, d));
				if (keepInsideClip && clips)
					PullInside(false);
			}
			else
			{
				scroll = 0;
				momentum = Vector3.zero;
			}
			return;
		}
		scroll = 0;
		UIKitTools.MillisecondDamping(ref momentum, 9, d);
	}

	void FadeBars(float d)
	{
		bool show = !(barVisibility == BarVisibility.WhileMoving && dragPointer == noPointer && momentum.magnitude <= 0.01f);
		FadeBar(horizontalBar, show && canMoveHorizontally, d);
		FadeBar(verticalBar, show && canMoveVertically, d);
	}

	static void FadeBar(UIScrollBar bar, bool shown, float d)
	{
		if (bar == null)
			return;
		float before = bar.GetAlpha();
		float after = Mathf.Clamp01(before + (shown ? 6 * d : -3 * d));
		if (after != before)
			bar.SetAlpha(after);
	}
}

// Sits on the items inside a scroll panel, which carry the colliders, and hands their
// press, drag and wheel messages to the panel.
public class UIScrollPanelRelay : MonoBehaviour
{
	public UIScrollPanel scrollPanel;
	public Component legacyPanel;

	public void Awake()
	{
		if (legacyPanel == null)
			return;
		if (scrollPanel == null)
		{
			scrollPanel = legacyPanel.GetComponent<UIScrollPanel>();
			if (scrollPanel == null)
				scrollPanel = UIKitTools.FindUpwards<UIScrollPanel>(legacyPanel.gameObject);
		}
		legacyPanel = null;
	}

	public void Start()
	{
		if (scrollPanel == null)
			scrollPanel = UIKitTools.FindUpwards<UIScrollPanel>(gameObject);
	}

	bool Listening() { return enabled && UIKitTools.IsActiveTree(gameObject) && scrollPanel != null; }

	public void OnPressChange(bool pressed)
	{
		if (Listening())
			scrollPanel.Press(pressed);
	}

	public void OnDragDelta(Vector2 delta)
	{
		if (Listening())
			scrollPanel.Drag(delta);
	}

	public void OnWheelScroll(float delta)
	{
		if (Listening())
			scrollPanel.Scroll(delta);
	}
}
