using OrvexEngine;

public delegate void UIScrollBarChanged(UIScrollBar bar);

// A track sprite and a thumb sprite, horizontal or vertical. The value (0..1) places the
// thumb and the bar size (0..1) is its share of the track; a press or drag on the track
// jumps the value to the pointer, a drag on the thumb moves it by the pointer's movement.
public class UIScrollBar : MonoBehaviour
{
	public const int Horizontal = 0;
	public const int Vertical = 1;

	[SerializeField] UISprite m_Background;
	[SerializeField] UISprite m_Foreground;
	Transform cachedTransform;
	public Camera eventCamera;
	public UIScrollBarChanged onChange;
	public UIFinishedCallback onDragFinished;
	[SerializeField] int m_Direction = Horizontal;
	[SerializeField] bool m_Inverted;
	[SerializeField] float m_Value;
	[SerializeField] float m_BarSize = 1;
	bool changed;
	Vector2 pressPosition = Vector2.zero;

	Transform ownTransform
	{
		get
		{
			if (cachedTransform == null)
				cachedTransform = transform;
			return cachedTransform;
		}
	}

	public UISprite background
	{
		get { return m_Background; }
		set { SetSprite(ref m_Background, value); }
	}

	public UISprite foreground
	{
		get { return m_Foreground; }
		set { SetSprite(ref m_Foreground, value); }
	}

	public int direction
	{
		get { return m_Direction; }
		set
		{
			if (m_Direction == value)
				return;
			m_Direction = value;
			changed = true;
			if (m_Background != null)
			{
				Transform t = m_Background.GetOwnTransform();
				Vector3 s = t.localScale;
				if ((value == Vertical && s.y < s.x) || (value != Vertical && s.x < s.y))
					t.localScale = new Vector3(s.y, s.x, s.z);
			}
			ForceUpdate();
			RefitCollider(m_Background);
			RefitCollider(m_Foreground);
		}
	}

	static void RefitCollider(UISprite sprite)
	{
		if (sprite != null && sprite.collider != null)
			UIKitTools.FitWidgetCollider(sprite.gameObject);
	}

	public bool inverted
	{
		get { return m_Inverted; }
		set
		{
			if (m_Inverted != value)
			{
				m_Inverted = value;
				changed = true;
			}
		}
	}

	public float GetScrollValue() { return m_Value; }

	public void SetScrollValue(float value)
	{
		SetFraction(ref m_Value, value);
	}

	public float GetBarSize() { return m_BarSize; }

	public void SetBarSize(float size)
	{
		SetFraction(ref m_BarSize, size);
	}

	void SetSprite(ref UISprite field, UISprite sprite)
	{
		if (field != sprite)
		{
			field = sprite;
			changed = true;
		}
	}

	// The value and the bar size are fractions; a change is redrawn and told to the listener.
	void SetFraction(ref float field, float fraction)
	{
		float v = Mathf.Clamp01(fraction);
		if (v == field)
			return;
		field = v;
		changed = true;
		if (onChange != null)
			onChange(this);
	}

	public float GetAlpha()
	{
		if (m_Foreground != null)
			return m_Foreground.GetAlpha();
		return m_Background != null ? m_Background.GetAlpha() : 0;
	}

	public void SetAlpha(float alpha)
	{
		ApplyAlpha(m_Foreground, alpha);
		ApplyAlpha(m_Background, alpha);
	}

	static void ApplyAlpha(UISprite sprite, float alpha)
	{
		if (sprite == null)
			return;
		sprite.SetAlpha(alpha);
		UIKitTools.SetObjectActive(sprite.gameObject, sprite.GetAlpha() > 0.001f);
	}

	// A point in the bar's own space: vertical bars count from the top.
	public void SetValueFromLocal(Vector2 p)
	{
		if (m_Background == null || m_Foreground == null)
			return;
		Bounds bb = UIKitTools.LocalInnerBounds(ownTransform, m_Background);
		Bounds fb = UIKitTools.LocalInnerBounds(ownTransform, m_Foreground);
		float v;
		if (m_Direction == Vertical)
		{
			float d = bb.size.y - fb.size.y;
			float start = bb.center.y - d / 2;
			v = d > 0 ? 1 - (p.y - start) / d : 0;
		}
		else
		{
			float d = bb.size.x - fb.size.x;
			float start = bb.center.x - d / 2;
			v = d > 0 ? (p.x - start) / d : 0;
		}
		if (m_Inverted)
			v = 1 - v;
		SetScrollValue(v);
	}

	public void SetValueFromScreen(Vector2 s)
	{
		Camera camera = eventCamera != null ? eventCamera : UIKitTools.FirstCameraSeeingLayer(gameObject.layer);
		if (camera == null)
			return;
		Transform t = ownTransform;
		Plane plane = new Plane(t.rotation * Vector3.back, t.position);
		Ray ray = camera.ScreenPointToRay(new Vector3(s.x, s.y, 0));
		float distance;
		if (plane.Raycast(ray, out distance))
			SetValueFromLocal(t.InverseTransformPoint(ray.GetPoint(distance)));
	}

	public void Start()
	{
		Listen(m_Background, OnPressBackground, OnDragBackground);
		Listen(m_Foreground, OnPressForeground, OnDragForeground);
		ForceUpdate();
	}

	static void Listen(UISprite sprite, UIEventForwarderBoolHandler press, UIEventForwarderVectorHandler drag)
	{
		if (sprite == null || sprite.collider == null)
			return;
		UIEventForwarder forwarder = UIEventForwarder.Get(sprite.gameObject);
		forwarder.onPressChange += press;
		forwarder.onDragDelta += drag;
	}

	public void Update()
	{
		if (changed)
			ForceUpdate();
	}

	public void OnPressBackground(GameObject go, bool pressed)
	{
		eventCamera = UICamera.activeCamera;
		SetValueFromScreen(UICamera.previousPointerPosition);
		if (!pressed && onDragFinished != null)
			onDragFinished();
	}

	public void OnDragBackground(GameObject go, Vector2 delta)
	{
		eventCamera = UICamera.activeCamera;
		SetValueFromScreen(UICamera.previousPointerPosition);
	}

	public void OnPressForeground(GameObject go, bool pressed)
	{
		if (pressed)
		{
			eventCamera = UICamera.activeCamera;
			if (eventCamera == null || m_Foreground == null)
				return;
			Bounds b = UIKitTools.WorldWidgetBounds(m_Foreground.GetOwnTransform());
			pressPosition = eventCamera.WorldToScreenPoint(b.center);
		}
		else if (onDragFinished != null)
			onDragFinished();
	}

	public void OnDragForeground(GameObject go, Vector2 delta)
	{
		eventCamera = UICamera.activeCamera;
		if (UICamera.activePointer != null)
			SetValueFromScreen(pressPosition + UICamera.activePointer.totalMove);
	}

	public void ForceUpdate()
	{
		changed = false;
		if (m_Background == null || m_Foreground == null)
			return;
		m_BarSize = Mathf.Clamp01(m_BarSize);
		m_Value = Mathf.Clamp01(m_Value);
		Vector4 bb = m_Background.GetEdgeSizes();
		Vector4 fb = m_Foreground.GetEdgeSizes();
		Transform bt = m_Background.GetOwnTransform();
		Transform ft = m_Foreground.GetOwnTransform();
		Vector3 bs = bt.localScale;
		float trackWidth = Mathf.Max(0, bs.x - bb.x - bb.z);
		float trackHeight = Mathf.Max(0, bs.y - bb.y - bb.w);
		float v = m_Inverted ? 1 - m_Value : m_Value;
		Vector2 thumb;
		UIWidgetPivot pivot;
		Vector3 position;
		if (m_Direction == Vertical)
		{
			thumb = new Vector2(trackWidth, trackHeight * m_BarSize);
			pivot = UIWidgetPivot.Top;
			position = new Vector3(0, fb.y - bb.y - (trackHeight - thumb.y) * v, 0);
		}
		else
		{
			thumb = new Vector2(trackWidth * m_BarSize, trackHeight);
			pivot = UIWidgetPivot.Left;
			position = new Vector3(bb.x - fb.x + (trackWidth - thumb.x) * v, 0, 0);
		}
		m_Background.SetPivot(pivot);
		m_Foreground.SetPivot(pivot);
		bt.localPosition = Vector3.zero;
		ft.localPosition = position;
		ft.localScale = new Vector3(thumb.x + fb.x + fb.z, thumb.y + fb.y + fb.w, 1);
		// At the ends the thumb keeps its exact layout; rounding would pull it off the edge.
		if (v > 0.001f && v < 0.999f)
			m_Foreground.SnapToPixels();
	}
}
