using System;
using System.Collections.Generic;
using System.Text;
using OrvexEngine;

// One entry of a log view: the text as added and its wrapped lines.
public class UILineLogEntry
{
	public string text;
	public string[] lines;
}

// A growing list of entries shown in one label: each entry is wrapped once, and the label gets
// the window of lines that fits, counted from the first line or from the last.
public class UILineLogView : MonoBehaviour
{
	public enum LineOrder
	{
		TopDown = 0,
		BottomUp = 1,
	}

	public UITextWidget label;
	[NonSerialized] char[] splitChars = { '\n' };
	[NonSerialized] List<UILineLogEntry> entries = new List<UILineLogEntry>();
	public LineOrder order = LineOrder.TopDown;
	public float wrapWidth;
	public float windowHeight;
	public int entryLimit = 50;
	public bool wheelScrolls = true;
	public float scrollOffset;
	[NonSerialized] bool selected;
	[NonSerialized] int totalLines;

	public List<UILineLogEntry> GetEntries() { return entries; }

	public int GetTotalLines() { return totalLines; }

	public void Clear()
	{
		entries.Clear();
		RefreshWindow();
	}

	public void Add(string text) { AddEntry(text, true); }

	public void AddEntry(string text, bool updateVisible)
	{
		UILineLogEntry entry;
		if (entries.Count < entryLimit)
			entry = new UILineLogEntry();
		else
		{
			entry = entries[0];
			entries.RemoveAt(0);
		}
		entry.text = text;
		entry.lines = null;
		entries.Add(entry);
		if (HasFont())
		{
			Wrap(entry);
			CountLines();
		}
		if (updateVisible)
			RefreshWindow();
	}

	bool HasFont() { return label != null && label.GetFont() != null; }

	void Wrap(UILineLogEntry entry)
	{
		string text = entry.text ?? "";
		string wrapped = label.GetFont().BreakLines(text, wrapWidth / label.transform.localScale.y, label.GetLineLimit(), label.GetEncoding(),
			label.GetSymbolMode());
		entry.lines = (wrapped ?? "").Split(splitChars);
	}

	void CountLines()
	{
		totalLines = 0;
		foreach (UILineLogEntry e in entries)
			if (e.lines != null)
				totalLines += e.lines.Length;
	}

	public void RefreshWindow()
	{
		if (!HasFont())
			return;
		// Entries added before the label had a font are wrapped by the first refresh that has one.
		bool wrappedLate = false;
		foreach (UILineLogEntry e in entries)
			if (e.lines == null)
			{
				Wrap(e);
				wrappedLate = true;
			}
		if (wrappedLate)
			CountLines();
		float lineHeight = label.transform.localScale.y;
		int visible = windowHeight > 0 ? Mathf.FloorToInt(windowHeight / lineHeight) : 100000;
		int skip = Mathf.RoundToInt(scrollOffset);
		if (totalLines < visible + skip)
		{
			skip = Math.Max(0, totalLines - visible);
			scrollOffset = skip;
		}
		if (order == LineOrder.BottomUp)
			skip = Math.Max(0, totalLines - visible - skip);
		StringBuilder output = new StringBuilder();
		int shown = 0;
		foreach (UILineLogEntry e in entries)
		{
			foreach (string line in e.lines)
			{
				if (shown >= visible)
					break;
				if (skip > 0)
				{
					--skip;
					continue;
				}
				if (output.Length > 0 || shown > 0)
					output.Append('\n');
				output.Append(line);
				++shown;
			}
			if (shown >= visible)
				break;
		}
		label.SetText(output.ToString());
	}

	public void Awake()
	{
		if (label == null)
			label = GetComponentInChildren<UITextWidget>();
		if (label != null)
			label.SetWrapWidth(0);
		Collider c = collider;
		if (c != null)
		{
			Vector3 size = c.bounds.size;
			Vector3 lossy = transform.lossyScale;
			if (windowHeight <= 0)
				windowHeight = size.y / lossy.y;
			if (wrapWidth <= 0)
				wrapWidth = size.x / lossy.x;
		}
	}

	public void OnSelectChange(bool isSelected) { selected = isSelected; }

	public void OnWheelScroll(float amount)
	{
		if (!selected || !wheelScrolls)
			return;
		amount *= order == LineOrder.BottomUp ? 10 : -10;
		scrollOffset = Math.Max(0, scrollOffset + amount);
		RefreshWindow();
	}
}
