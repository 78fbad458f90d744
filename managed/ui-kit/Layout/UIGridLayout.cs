using System.Collections.Generic;
using OrvexEngine;

// Places the direct children on a grid of fixed cells in local space, row by row or column
// by column, wrapping after perLine cells. Local z is kept so that depth set on the
// children survives a layout; a scroll panel above learns the new bounds.
public class UIGridLayout : MonoBehaviour
{
	public enum FillOrder
	{
		Horizontal = 0,
		Vertical = 1,
	}

	public FillOrder fillOrder = FillOrder.Horizontal;
	public int perLine;
	public float columnWidth = 200;
	public float rowHeight = 200;
	public bool layoutRequested;
	public bool sortByName;
	public bool skipInactive = true;
	bool started;

	static int CompareNames(Transform a, Transform b) { return string.CompareOrdinal(a.name, b.name); }

	public void Start()
	{
		started = true;
		LayOutChildren();
	}

	public void Update()
	{
		if (!layoutRequested)
			return;
		layoutRequested = false;
		LayOutChildren();
	}

	List<Transform> ChildrenInOrder()
	{
		Transform own = transform;
		List<Transform> children = new List<Transform>();
		for (int i = 0; i < own.childCount; ++i)
		{
			Transform child = own.GetChild(i);
			if (child != null && (!skipInactive || UIKitTools.IsActiveTree(child.gameObject)))
				children.Add(child);
		}
		if (sortByName)
			children.Sort(CompareNames);
		return children;
	}

	// Before Start this only asks for a layout, so that the first one follows start-up.
	public void LayOutChildren()
	{
		if (!started)
		{
			layoutRequested = true;
			return;
		}
		int x = 0, y = 0;
		foreach (Transform child in ChildrenInOrder())
		{
			float depth = child.localPosition.z;
			child.localPosition = fillOrder == FillOrder.Horizontal ?
				new Vector3(columnWidth * x, -rowHeight * y, depth) : new Vector3(columnWidth * y, -rowHeight * x, depth);
			if (++x >= perLine && perLine > 0)
			{
				x = 0;
				++y;
			}
		}
		UIScrollPanel scroll = UIKitTools.FindUpwards<UIScrollPanel>(gameObject);
		if (scroll != null)
			scroll.RefreshBars(true);
	}
}
