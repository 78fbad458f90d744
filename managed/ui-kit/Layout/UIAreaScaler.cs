using OrvexEngine;

// Scales its own transform every frame to the clip area of a panel (the screen when the
// panel does not clip), the rectangle of a widget or the pixel rectangle of a camera. It never
// moves the object, and leaves the scale alone while an animation on the object plays.
public class UIAreaScaler : MonoBehaviour
{
	public enum StretchMode
	{
		None = 0,
		Horizontal = 1,
		Vertical = 2,
		Both = 3,
		ByHeight = 4,
	}

	public Camera viewCamera;
	public UIWidget sizeWidget;
	public UIRenderPanel sizePanel;
	Transform ownTransform;
	UIScreenRoot screenRoot;
	Animation animationComponent;
	public StretchMode mode = StretchMode.None;
	public Vector2 sizeFactor = Vector2.one;
	Rect rect;

	public Rect GetRect() { return rect; }

	public void Awake()
	{
		animationComponent = animation;
		rect = new Rect(0, 0, 0, 0);
		ownTransform = transform;
	}

	public void Start()
	{
		if (viewCamera == null)
			viewCamera = UIKitTools.FirstCameraSeeingLayer(gameObject.layer);
		screenRoot = UIKitTools.FindUpwards<UIScreenRoot>(gameObject);
	}

	public void Update()
	{
		if ((animationComponent != null && animationComponent.isPlaying) || mode == StretchMode.None)
			return;
		float adjustment = 1;
		if (sizePanel != null)
			rect = UIContainerAnchor.PanelArea(sizePanel, 0.5f);
		else if (sizeWidget != null)
			rect = UIContainerAnchor.WidgetArea(sizeWidget);
		else if (viewCamera != null)
		{
			rect = viewCamera.pixelRect;
			if (screenRoot != null)
				adjustment = screenRoot.PixelScaleFor(Screen.height);
		}
		else
			return;
		float w = rect.width, h = rect.height;
		// The rectangle measured in the screen root's virtual pixels.
		if (adjustment != 1 && h > 1)
		{
			float k = screenRoot.EffectiveHeight / h;
			w *= k;
			h *= k;
		}
		Vector3 scale = ownTransform.localScale;
		if (mode == StretchMode.ByHeight)
		{
			scale.x = sizeFactor.x * h;
			scale.y = sizeFactor.y * h;
		}
		else
		{
			if (mode == StretchMode.Horizontal || mode == StretchMode.Both)
				scale.x = sizeFactor.x * w;
			if (mode == StretchMode.Vertical || mode == StretchMode.Both)
				scale.y = sizeFactor.y * h;
		}
		if (ownTransform.localScale != scale)
			ownTransform.localScale = scale;
	}
}

// Fits an orthographic camera's viewport between two markers seen through another camera,
// and its size to the viewport's height.
public class UIOrthoCameraFit : MonoBehaviour
{
	public Camera markerCamera;
	public Transform upperLeftMarker;
	public Transform lowerRightMarker;
	Camera fittedCamera;
	public float heightScale = 1.0f;

	public void Start()
	{
		fittedCamera = camera;
		if (markerCamera == null)
			markerCamera = Camera.main;
	}

	public void Update()
	{
		if (upperLeftMarker == null || lowerRightMarker == null || markerCamera == null || fittedCamera == null)
			return;
		Vector3 a = markerCamera.WorldToScreenPoint(upperLeftMarker.position);
		Vector3 b = markerCamera.WorldToScreenPoint(lowerRightMarker.position);
		float w = Screen.width, h = Screen.height;
		Rect viewport = new Rect(a.x / w, b.y / h, (b.x - a.x) / w, (a.y - b.y) / h);
		float size = heightScale * viewport.height;
		if (fittedCamera.rect != viewport)
			fittedCamera.rect = viewport;
		if (fittedCamera.orthographicSize != size)
			fittedCamera.orthographicSize = size;
	}
}
