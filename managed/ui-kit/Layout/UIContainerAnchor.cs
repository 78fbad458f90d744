using OrvexEngine;

public enum UIContainerSide
{
	BottomLeft = 0,
	Left = 1,
	TopLeft = 2,
	Top = 3,
	TopRight = 4,
	Right = 5,
	BottomRight = 6,
	Bottom = 7,
	Center = 8,
}

// Keeps its object on one of nine points of a container (a widget's rectangle, a panel's clip
// area or the screen, a camera's pixel rectangle), moved by a fraction of the container's size.
// While an animation on the object plays, the animation decides where it stands.
public class UIContainerAnchor : MonoBehaviour
{
	public Camera anchorCamera;
	public UIWidget anchorWidget;
	public UIRenderPanel anchorPanel;
	Transform ownTransform;
	Animation anim;
	UIScreenRoot root;
	bool needsHalfPixelShift;
	public UIContainerSide side = UIContainerSide.Center;
	public bool halfPixelShift = true;
	public Vector2 offsetFraction = Vector2.zero;
	Rect rect;

	public Rect GetRect() { return rect; }

	// A panel's clip area, or the whole screen (scaled by `screenScale` per half) when it does
	// not clip, with x and y at the lower-left corner.
	public static Rect PanelArea(UIRenderPanel panel, float screenScale)
	{
		if (panel.clipMode == (int)UIClipMode.Unclipped)
		{
			float x = -Screen.width * screenScale, y = -Screen.height * screenScale;
			return new Rect(x, y, -2 * x, -2 * y);
		}
		Vector4 c = panel.clipRect;
		return new Rect(c.x - c.z * 0.5f, c.y - c.w * 0.5f, c.z, c.w);
	}

	// A widget's rectangle in its parent's space, from its position, size and pivot.
	public static Rect WidgetArea(UIWidget widget)
	{
		Transform t = widget.GetOwnTransform();
		Vector3 p = t.localPosition, s = t.localScale;
		Vector2 r = widget.GetSizeScale();
		Vector2 o = widget.GetPivotShift();
		o.y -= 1;
		return new Rect(p.x + o.x * r.x * s.x, p.y + o.y * r.y * s.y, r.x * s.x, r.y * s.y);
	}

	public void Awake()
	{
		ownTransform = transform;
		anim = animation;
		rect = new Rect(0, 0, 0, 0);
	}

	public void Start()
	{
		root = UIKitTools.FindUpwards<UIScreenRoot>(gameObject);
		int platform = (int)Application.platform;
		needsHalfPixelShift = (platform == 2 || platform == 5 || platform == 7) && SystemInfo.graphicsShaderLevel < 40;
		if (anchorCamera == null)
			anchorCamera = UIKitTools.FirstCameraSeeingLayer(gameObject.layer);
		Update();
	}

	public void Update()
	{
		if (anim != null && anim.enabled && anim.isPlaying)
			return;
		bool cameraMode = false;
		if (anchorPanel != null)
			rect = PanelArea(anchorPanel, root != null ? 0.5f * root.EffectiveHeight / Screen.height : 0.5f);
		else if (anchorWidget != null)
			rect = WidgetArea(anchorWidget);
		else if (anchorCamera != null)
		{
			rect = anchorCamera.pixelRect;
			cameraMode = true;
		}
		else
			return;

		float cx = (rect.x + (rect.width + rect.x)) * 0.5f;
		float cy = (rect.y + (rect.height + rect.y)) * 0.5f;
		Vector3 v = new Vector3(cx, cy, 0);
		int code = (int)side;
		if (code <= 2)
			v.x = rect.x;
		else if (code >= 4 && code <= 6)
			v.x = rect.x + rect.width;
		if (code == 0 || code == 6 || code == 7)
			v.y = rect.y;
		else if (code >= 2 && code <= 4)
			v.y = rect.y + rect.height;
		v.x += offsetFraction.x * rect.width;
		v.y += offsetFraction.y * rect.height;

		if (cameraMode)
		{
			if (anchorCamera.orthographic)
			{
				v.x = Mathf.RoundToInt(v.x);
				v.y = Mathf.RoundToInt(v.y);
				if (halfPixelShift && needsHalfPixelShift)
				{
					v.x -= 0.5f;
					v.y += 0.5f;
				}
			}
			v.z = anchorCamera.WorldToScreenPoint(ownTransform.position).z;
			v = anchorCamera.ScreenToWorldPoint(v);
		}
		else
		{
			v.x = Mathf.RoundToInt(v.x);
			v.y = Mathf.RoundToInt(v.y);
			if (anchorPanel != null)
				v = anchorPanel.panelTransform.TransformPoint(v);
			else
			{
				Transform parent = anchorWidget.GetOwnTransform().parent;
				if (parent != null)
					v = parent.TransformPoint(v);
			}
			v.z = ownTransform.position.z;
		}
		if (v != ownTransform.position)
			ownTransform.position = v;
	}
}
