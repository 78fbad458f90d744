using OrvexEngine;

// Sizes the main camera's orthographic view at wake so that the 640 x 960 design always
// fits the screen's width: narrower screens than 2:3 see more height.
public class ScreenFitter : MonoBehaviour
{
	public float width;
	public float height;
	public float aspect;
	public float scale;

	const float DesignAspect = 2.0f / 3.0f;
	const float DesignHalfHeight = 480.0f;
	const float UnitsPerWorldUnit = 100.0f;

	static ScreenFitter instance;
	static Camera fittedCamera;

	public static ScreenFitter Instance { get { return instance; } }
	public static Camera FittedCamera { get { return fittedCamera; } set { fittedCamera = value; } }
	public float Width { get { return width; } set { width = value; } }
	public float Height { get { return height; } set { height = value; } }
	public float Aspect { get { return aspect; } set { aspect = value; } }
	public float Scale { get { return scale; } set { scale = value; } }

	void Awake()
	{
		if (instance == null)
			instance = this;
		fittedCamera = Camera.main;
		width = Screen.width;
		height = Screen.height;
		aspect = width / height;
		scale = aspect >= DesignAspect ? 1.0f : DesignAspect / aspect;
		fittedCamera.orthographicSize = DesignHalfHeight * scale / UnitsPerWorldUnit;
	}
}
