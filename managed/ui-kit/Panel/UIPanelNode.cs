using OrvexEngine;

// One transform a panel watches, with or without a widget on it: the panel learns from it
// which widgets moved, appeared or disappeared since the last check.
public class UIPanelNode
{
	public Transform watchedTransform;
	public UIWidget widget;
	public GameObject gameObject;
	public int visibility = -1;
	public bool lastVisible;
	public Vector3 prevPosition;
	public Quaternion prevRotation;
	public Vector3 prevScale;
	public int changeState = -1;

	public UIPanelNode(Transform t)
	{
		watchedTransform = t;
		prevPosition = t.localPosition;
		prevRotation = t.localRotation;
		prevScale = t.localScale;
		gameObject = t.gameObject;
	}

	public int GetVisibility() { return widget != null ? widget.GetVisibility() : visibility; }

	public void SetVisibility(int value)
	{
		if (widget != null)
			widget.SetVisibility(value);
		else
			visibility = value;
	}

	// A flip of visibility, or a visible transform that moved beyond the engine's equality
	// tolerance; a hidden node never reports movement.
	public bool DetectChange()
	{
		bool visible = UIKitTools.IsActiveTree(gameObject) && (widget == null || (widget.enabled && widget.IsVisible()));
		if (visible == lastVisible)
		{
			if (!visible)
				return false;
			if (watchedTransform.localPosition == prevPosition && watchedTransform.localRotation == prevRotation &&
				watchedTransform.localScale == prevScale)
				return false;
		}
		lastVisible = visible;
		prevPosition = watchedTransform.localPosition;
		prevRotation = watchedTransform.localRotation;
		prevScale = watchedTransform.localScale;
		return true;
	}
}
