using System;
using System.Collections.Generic;
using OrvexEngine;

// One glyph of a bitmap font: where it lies in the glyph image, how it sits on the pen and how
// far it moves it, with its kerning against the characters before it.
[Serializable]
public class BMGlyph
{
	// Pairs of (previous character, amount); an unpaired last element is ignored.
	public List<int> kerning;
	public int index;
	public int x;
	public int y;
	public int width;
	public int height;
	public int xOffset;
	public int yOffset;
	public int advance;
	public int channel;

	public int KerningFor(int previous)
	{
		if (kerning == null)
			return 0;
		for (int i = 0; i + 1 < kerning.Count; i += 2)
			if (kerning[i] == previous)
				return kerning[i + 1];
		return 0;
	}

	public void StoreKerning(int previous, int amount)
	{
		if (kerning == null)
			kerning = new List<int>();
		for (int i = 0; i + 1 < kerning.Count; i += 2)
		{
			if (kerning[i] == previous)
			{
				kerning[i + 1] = amount;
				return;
			}
		}
		if (kerning.Count % 2 == 1)
			kerning.RemoveAt(kerning.Count - 1);
		kerning.Add(previous);
		kerning.Add(amount);
	}

	// What is cut from the left or top moves the offset by as much, so the glyph keeps its place.
	public void Trim(int xMin, int yMin, int xMax, int yMax)
	{
		int right = x + width;
		int bottom = y + height;
		if (x < xMin)
		{
			int d = xMin - x;
			x += d;
			width -= d;
			xOffset += d;
		}
		if (y < yMin)
		{
			int d = yMin - y;
			y += d;
			height -= d;
			yOffset += d;
		}
		if (right > xMax)
			width -= right - xMax;
		if (bottom > yMax)
			height -= bottom - yMax;
	}
}

// A character sequence drawn as one picture from the font's image.
[Serializable]
public class UIFontSymbol
{
	public string sequence;
	public int x;
	public int y;
	public int width;
	public int height;
	public int length;

	public int GetLength()
	{
		if (length == 0)
			length = sequence != null ? sequence.Length : 0;
		return length;
	}
}

// The glyphs and symbols of one bitmap font, with the lookup table that is filled on first use.
[Serializable]
public class UIBitmapFontData
{
	public BMGlyph[] legacyGlyphs;
	public string imageSpriteName;
	public List<BMGlyph> glyphs = new List<BMGlyph>();
	public List<UIFontSymbol> symbols = new List<UIFontSymbol>();
	[NonSerialized] Dictionary<int, BMGlyph> glyphTable = new Dictionary<int, BMGlyph>();
	// The table's entries for codes below 256, looked up by index: text is mostly such codes,
	// and the dictionary's generic lookup is slow ahead of time.
	[NonSerialized] BMGlyph[] lowGlyphs;
	public int lineHeight;
	public int baseline;
	public int imageWidth;
	public int imageHeight;

	public int GetSize() { return lineHeight; }
	public void SetSize(int value) { lineHeight = value; }
	public int GetBaseline() { return baseline; }
	public void SetBaseline(int value) { baseline = value; }
	public int GetTextureWidth() { return imageWidth; }
	public void SetTextureWidth(int value) { imageWidth = value; }
	public int GetTextureHeight() { return imageHeight; }
	public void SetTextureHeight(int value) { imageHeight = value; }
	public string GetSpriteName() { return imageSpriteName; }
	public void SetSpriteName(string value) { imageSpriteName = value; }
	public List<UIFontSymbol> GetSymbols() { return symbols; }
	public void SetSymbols(List<UIFontSymbol> value) { symbols = value; }

	Dictionary<int, BMGlyph> Table()
	{
		// A loaded record skips its constructor's initialisers for fields it does not store.
		if (glyphTable == null)
		{
			glyphTable = new Dictionary<int, BMGlyph>();
			lowGlyphs = null;
		}
		return glyphTable;
	}

	void Enter(Dictionary<int, BMGlyph> table, int code, BMGlyph glyph)
	{
		table[code] = glyph;
		if (code < 0 || code >= 256)
			return;
		if (lowGlyphs == null)
			lowGlyphs = new BMGlyph[256];
		lowGlyphs[code] = glyph;
	}

	public bool IsValid()
	{
		if (glyphs != null && glyphs.Count > 0)
			return true;
		return ConvertLegacyGlyphs();
	}

	bool ConvertLegacyGlyphs()
	{
		if (legacyGlyphs == null || legacyGlyphs.Length == 0)
			return false;
		if (glyphs == null)
			glyphs = new List<BMGlyph>();
		Dictionary<int, BMGlyph> table = Table();
		for (int i = 0; i < legacyGlyphs.Length; ++i)
		{
			BMGlyph glyph = legacyGlyphs[i];
			if (glyph == null)
				continue;
			glyph.index = i;
			glyphs.Add(glyph);
			Enter(table, i, glyph);
		}
		legacyGlyphs = null;
		return true;
	}

	public int GetGlyphCount() { return IsValid() ? glyphs.Count : 0; }

	public BMGlyph FindGlyph(int code) { return FindGlyph(code, false); }

	public BMGlyph FindGlyph(int code, bool create)
	{
		// An entry here is the table's own, and a filled table is not filled again.
		if (lowGlyphs != null && code >= 0 && code < 256 && glyphTable != null)
		{
			BMGlyph low = lowGlyphs[code];
			if (low != null)
				return low;
		}
		Dictionary<int, BMGlyph> table = Table();
		if (table.Count == 0)
		{
			if (glyphs != null && glyphs.Count > 0)
			{
				foreach (BMGlyph g in glyphs)
					if (g != null)
						Enter(table, g.index, g);
			}
			else
				ConvertLegacyGlyphs();
		}
		BMGlyph found;
		if (table.TryGetValue(code, out found))
			return found;
		if (!create)
			return null;
		BMGlyph glyph = new BMGlyph();
		glyph.index = code;
		if (glyphs == null)
			glyphs = new List<BMGlyph>();
		glyphs.Add(glyph);
		Enter(table, code, glyph);
		return glyph;
	}

	public UIFontSymbol GetSymbol(string sequence, bool create)
	{
		if (symbols == null)
			symbols = new List<UIFontSymbol>();
		foreach (UIFontSymbol s in symbols)
			if (s != null && string.Equals(s.sequence, sequence, StringComparison.Ordinal))
				return s;
		if (!create)
			return null;
		UIFontSymbol symbol = new UIFontSymbol();
		symbol.sequence = sequence;
		symbols.Add(symbol);
		return symbol;
	}

	// The first symbol in list order whose sequence stands at the offset, not the longest.
	public UIFontSymbol MatchSymbol(string text, int offset, int textLength)
	{
		if (symbols == null || symbols.Count == 0)
			return null;
		int remaining = textLength - offset;
		foreach (UIFontSymbol s in symbols)
		{
			if (s == null)
				continue;
			int n = s.GetLength();
			// A stored length longer than the sequence itself is not trusted.
			if (n == 0 || n > remaining || s.sequence == null || n > s.sequence.Length)
				continue;
			bool all = true;
			for (int i = 0; i < n && all; ++i)
				all = s.sequence[i] == text[offset + i];
			if (all)
				return s;
		}
		return null;
	}

	public void Trim(int xMin, int yMin, int xMax, int yMax)
	{
		if (!IsValid())
			return;
		foreach (BMGlyph g in glyphs)
			if (g != null)
				g.Trim(xMin, yMin, xMax, yMax);
	}

	public void Clear()
	{
		legacyGlyphs = null;
		Table().Clear();
		lowGlyphs = null;
		if (glyphs != null)
			glyphs.Clear();
	}

	public static int GetTableSize(int code)
	{
		if (code < 256)
			return 256;
		if (code < 65536)
			return 65536;
		return code < 262144 ? 262144 : 0;
	}
}
