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

	// Where the panel's last scan read this node's transform, and whether the node is still
	// in the panel's table: they spare the panel a native call or a table lookup per node.
	internal UIRenderPanel owner;
	internal int scanIndex = -1;
	internal bool inTable;
	// The panel's last scanned check of this node compared its readings and found them equal to
	// the recorded ones: the same readings, byte for byte, need no comparison again.
	internal bool quietReading;

	// A flip of visibility, or a visible transform that moved beyond the engine's equality
	// tolerance; a hidden node never reports movement.
	public bool DetectChange()
	{
		bool visible = UIKitTools.IsActiveTree(gameObject) && (widget == null || (widget.enabled && widget.IsVisible()));
		if (visible == lastVisible && !visible)
			return false;
		Vector3 position = watchedTransform.localPosition, scale = watchedTransform.localScale;
		Quaternion rotation = watchedTransform.localRotation;
		return DetectChange(visible, ref position, ref rotation, ref scale);
	}

	// The same check on the visibility and local placement the panel read for many nodes at once
	// (by reference: copies of value arguments are slow ahead of time).
	internal bool DetectChange(bool visible, ref Vector3 position, ref Quaternion rotation, ref Vector3 scale)
	{
		if (visible == lastVisible)
		{
			if (!visible)
				return false;
			if (position == prevPosition && rotation == prevRotation && scale == prevScale)
				return false;
		}
		quietReading = false;
		lastVisible = visible;
		prevPosition = position;
		prevRotation = rotation;
		prevScale = scale;
		return true;
	}
}
