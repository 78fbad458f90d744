using System.Collections.Generic;
using OrvexEngine;

public delegate void UITableLayoutHandler();

// Arranges the children in a table whose cells take the size of their widgets: each column
// as wide as its widest cell, each row as tall as its tallest, left to right, row after row.
public class UITableLayout : MonoBehaviour
{
	public const int Down = 0;
	public const int Up = 1;

	public UITableLayoutHandler onReposition;
	UIRenderPanel panel;
	UIScrollPanel scrollPanel;
	List<Transform> children = new List<Transform>();
	public int columns;
	public int direction = Down;
	public Vector2 spacing = Vector2.zero;
	public bool sorted;
	public bool hideInactive = true;
	public bool repositionNow;
	public bool keepWithinPanel;
	bool started;

	static int CompareNames(Transform a, Transform b) { return string.Compare(a.name, b.name); }

	public List<Transform> GetChildList()
	{
		if (children.Count > 0)
			return children;
		Transform own = transform;
		for (int i = 0; i < own.childCount; ++i)
		{
			Transform child = own.GetChild(i);
			if (child != null && child.gameObject != null && (!hideInactive || UIKitTools.IsActiveTree(child.gameObject)))
				children.Add(child);
		}
		if (sorted)
			children.Sort(CompareNames);
		return children;
	}

	// Before Start this only asks for a layout at the next frame.
	public void Relayout()
	{
		if (!started)
		{
			repositionNow = true;
			return;
		}
		children.Clear();
		GetChildList();
		if (children.Count > 0)
			LayOut(children);
		if (scrollPanel != null)
		{
			scrollPanel.RefreshBars(true);
			scrollPanel.PullInside(true);
		}
		else if (panel != null)
			panel.PullIntoClipArea(transform, true);
		if (onReposition != null)
			onReposition();
	}

	public void Start()
	{
		started = true;
		if (keepWithinPanel)
		{
			panel = UIKitTools.FindUpwards<UIRenderPanel>(gameObject);
			scrollPanel = UIKitTools.FindUpwards<UIScrollPanel>(gameObject);
		}
		Relayout();
	}

	public void Update()
	{
		if (!repositionNow)
			return;
		repositionNow = false;
		Relayout();
	}

	static Bounds ScaledCellBounds(Transform child)
	{
		Bounds b = UIKitTools.LocalWidgetBounds(child);
		Vector3 scale = child.localScale;
		b.SetMinMax(Vector3.Scale(b.min, scale), Vector3.Scale(b.max, scale));
		return b;
	}

	public void LayOut(List<Transform> cells)
	{
		int n = cells.Count;
		int rows = columns > 0 ? n / columns + 1 : 1;
		int cols = columns > 0 ? columns : n;
		Bounds[,] boxes = new Bounds[rows, cols];
		Bounds[] columnBoxes = new Bounds[cols];
		Bounds[] rowBoxes = new Bounds[rows];
		int x = 0, y = 0;
		foreach (Transform child in cells)
		{
			Bounds b = ScaledCellBounds(child);
			boxes[y, x] = b;
			columnBoxes[x].GrowToContain(b);
			rowBoxes[y].GrowToContain(b);
			if (++x >= columns && columns > 0)
			{
				x = 0;
				++y;
			}
		}
		x = 0;
		y = 0;
		float xo = 0, yo = 0;
		foreach (Transform child in cells)
		{
			Bounds b = boxes[y, x];
			Bounds c = columnBoxes[x];
			Bounds r = rowBoxes[y];
			Vector3 p = child.localPosition;
			p.x = xo + b.extents.x - b.center.x + (b.min.x - c.min.x) + spacing.x;
			// Centred in its row, spaced from the row's start: upwards mirrors downwards.
			float rowShift = ((b.max.y - b.min.y) - r.max.y + r.min.y) * 0.5f - spacing.y;
			if (direction == Down)
				p.y = -yo - b.extents.y - b.center.y + rowShift;
			else
				p.y = yo + b.extents.y - b.center.y - rowShift;
			child.localPosition = p;
			xo += (c.max.x - c.min.x) + 2 * spacing.x;
			if (++x >= columns && columns > 0)
			{
				x = 0;
				++y;
				xo = 0;
				yo += r.size.y + 2 * spacing.y;
			}
		}
	}
}
