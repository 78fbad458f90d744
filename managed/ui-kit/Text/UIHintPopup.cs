using System;
using OrvexEngine;

// A tooltip: a label on a background sprite near the pointer, faded (and optionally zoomed) in
// when a text is shown and out when it is hidden. The most recently woken one is current.
public class UIHintPopup : MonoBehaviour
{
	public Camera viewCamera;
	public UITextWidget label;
	public UISprite background;
	[NonSerialized] Transform ownTransform;
	[NonSerialized] UIWidget[] widgets;
	public float fadeSpeed = 10;
	public bool zoomWhileFading = true;
	[NonSerialized] float targetAlpha;
	[NonSerialized] float currentAlpha;
	[NonSerialized] Vector3 restPosition;
	[NonSerialized] Vector3 popupSize;

	public static UIHintPopup current;

	public float GetTargetAlpha() { return targetAlpha; }
	public float GetCurrentAlpha() { return currentAlpha; }
	public Vector3 GetRestPosition() { return restPosition; }
	public Vector3 GetPopupSize() { return popupSize; }

	public static void Show(string text)
	{
		if (current != null)
			current.ApplyText(text);
	}

	public void ApplyText(string text)
	{
		if (label == null || string.IsNullOrEmpty(text))
		{
			targetAlpha = 0;
			return;
		}
		targetAlpha = 1;
		label.SetText(text);
		Vector3 position = Input.mousePosition;
		restPosition = position;
		if (background != null)
		{
			Transform lt = label.transform;
			Vector3 o = lt.localPosition, t = lt.localScale, r = label.GetRelativeSize();
			Vector4 b = background.GetEdgeSizes();
			popupSize = new Vector3(r.x * t.x + b.x + b.z + (o.x - b.x) * 2, r.y * t.y + b.y + b.w + (-o.y - b.y) * 2, 1);
			background.transform.localScale = popupSize;
		}
		float w = Screen.width, h = Screen.height;
		if (ownTransform == null)
			ownTransform = transform;
		if (viewCamera != null)
		{
			position.x = Mathf.Clamp01(position.x / w);
			position.y = Mathf.Clamp01(position.y / h);
			Transform parent = ownTransform.parent;
			float parentScale = parent != null ? parent.lossyScale.y : 1;
			float activeSize = viewCamera.orthographicSize / parentScale;
			float ratio = h * 0.5f / activeSize;
			Vector2 m = new Vector2(ratio * popupSize.x / w, ratio * popupSize.y / h);
			position.x = Math.Min(position.x, 1 - m.x);
			position.y = Math.Max(position.y, m.y);
			ownTransform.position = viewCamera.ViewportToWorldPoint(position);
			Vector3 local = ownTransform.localPosition;
			restPosition = new Vector3(Mathf.RoundToInt(local.x), Mathf.RoundToInt(local.y), local.z);
			ownTransform.localPosition = restPosition;
		}
		else
		{
			if (position.x + popupSize.x > w)
				position.x = w - popupSize.x;
			if (position.y - popupSize.y < 0)
				position.y = popupSize.y;
			position.x -= w * 0.5f;
			position.y -= h * 0.5f;
			restPosition = position;
		}
	}

	public void SetWidgetsAlpha(float alpha)
	{
		if (widgets == null)
			return;
		foreach (UIWidget widget in widgets)
		{
			if (widget == null)
				continue;
			Color c = widget.GetColor();
			c.a = alpha;
			widget.SetColor(c);
		}
	}

	public void Awake() { current = this; }

	public void OnDestroy()
	{
		if (current == this)
			current = null;
	}

	public void Start()
	{
		ownTransform = transform;
		widgets = GetComponentsInChildren<UIWidget>();
		restPosition = ownTransform.localPosition;
		popupSize = ownTransform.localScale;
		if (viewCamera == null)
			viewCamera = UIKitTools.FirstCameraSeeingLayer(gameObject.layer);
		SetWidgetsAlpha(0);
	}

	public void Update()
	{
		if (currentAlpha == targetAlpha)
			return;
		currentAlpha = Mathf.Lerp(currentAlpha, targetAlpha, Time.deltaTime * fadeSpeed);
		if (Math.Abs(currentAlpha - targetAlpha) < 0.001f)
			currentAlpha = targetAlpha;
		SetWidgetsAlpha(currentAlpha * currentAlpha);
		if (zoomWhileFading)
		{
			Vector3 offset = new Vector3(popupSize.x * 0.25f, -popupSize.y * 0.25f, popupSize.z * 0.25f);
			float s = 1.5f - currentAlpha * 0.5f;
			ownTransform.localPosition = Vector3.Lerp(restPosition + offset, restPosition, currentAlpha);
			ownTransform.localScale = new Vector3(s, s, s);
		}
	}
}
