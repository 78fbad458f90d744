using System.Collections.Generic;
using OrvexEngine;

public enum UIScreenHeightMode
{
	MatchScreen = 0,
	FixedDesign = 1,
	FixedDesignAlt = 2,
}

// The top of a screen's widget hierarchy: scales it so that one local unit is one virtual
// pixel of a screen of the chosen height, shown by an orthographic camera of size 1.
public class UIScreenRoot : MonoBehaviour
{
	public Transform rootTransform;
	public UIScreenHeightMode heightMode = UIScreenHeightMode.FixedDesign;
	public bool legacyScreenFlag;
	public int designHeight = 720;
	public int minHeight = 320;
	public int maxHeight = 1536;

	static List<UIScreenRoot> roots = new List<UIScreenRoot>();

	public static List<UIScreenRoot> rootList { get { return roots; } }

	public int EffectiveHeight
	{
		get
		{
			int h = Mathf.Max(2, Screen.height);
			if (heightMode != UIScreenHeightMode.MatchScreen)
				return designHeight;
			if (h < minHeight)
				return minHeight;
			return h > maxHeight ? maxHeight : h;
		}
	}

	public float PixelScale { get { return PixelScaleFor(Screen.height); } }

	public float PixelScaleFor(int height)
	{
		int h = Mathf.Max(2, height);
		if (heightMode != UIScreenHeightMode.MatchScreen)
			return (float)designHeight / h;
		if (h < minHeight)
			return (float)minHeight / h;
		return h > maxHeight ? (float)maxHeight / h : 1f;
	}

	public static float PixelScaleFor(GameObject go)
	{
		UIScreenRoot root = UIKitTools.FindUpwards<UIScreenRoot>(go);
		return root != null ? root.PixelScale : 1f;
	}

	public static void BroadcastToRoots(string message)
	{
		foreach (UIScreenRoot root in roots.ToArray())
			if (root != null)
				root.gameObject.BroadcastMessage(message, SendMessageOptions.DontRequireReceiver);
	}

	public static void BroadcastToRoots(string message, object value)
	{
		if (value == null)
			return;
		foreach (UIScreenRoot root in roots.ToArray())
			if (root != null)
				root.gameObject.BroadcastMessage(message, value, SendMessageOptions.DontRequireReceiver);
	}

	public void Awake()
	{
		rootTransform = transform;
		roots.Add(this);
		if (legacyScreenFlag)
		{
			heightMode = UIScreenHeightMode.MatchScreen;
			legacyScreenFlag = false;
		}
	}

	public void OnDestroy() { roots.Remove(this); }

	public void Start()
	{
		UIOrthoSizer sizer = gameObject.GetComponentInChildren<UIOrthoSizer>();
		if (sizer == null)
			return;
		Camera sizerCamera = sizer.GetComponent<Camera>();
		sizer.enabled = false;
		if (sizerCamera != null)
			sizerCamera.orthographicSize = 1f;
	}

	public void Update()
	{
		if (rootTransform == null)
			return;
		float e = EffectiveHeight;
		if (e <= 0)
			return;
		float s = 2f / e;
		Vector3 scale = rootTransform.localScale;
		if (Mathf.Abs(scale.x - s) > float.Epsilon || Mathf.Abs(scale.y - s) > float.Epsilon || Mathf.Abs(scale.z - s) > float.Epsilon)
			rootTransform.localScale = new Vector3(s, s, s);
	}
}

// For hierarchies without a screen root: keeps an orthographic camera's size at half its
// pixel height, so that one world unit is one real pixel.
public class UIOrthoSizer : MonoBehaviour
{
	public Camera sizerCamera;
	public Transform sizerTransform;

	public void Awake()
	{
		sizerCamera = GetComponent<Camera>();
		sizerTransform = transform;
		if (sizerCamera != null)
			sizerCamera.orthographic = true;
	}

	public void Update()
	{
		if (sizerCamera == null)
			return;
		Rect r = sizerCamera.rect;
		float height = Screen.height;
		float bottom = r.y * height;
		float top = (r.y + r.height) * height;
		float size = (top - bottom) * 0.5f * sizerTransform.lossyScale.y;
		if (!Mathf.NearlyEqual(sizerCamera.orthographicSize, size))
			sizerCamera.orthographicSize = size;
	}
}
