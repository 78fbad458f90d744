using System;
using System.Text;
using OrvexEngine;

// A bitmap font: its glyph data and where the glyph image lives (its own material, or one
// sprite of an atlas). It measures, wraps and prints texts with colour codes and symbols.
// Every text query is answered by the end of the substitute chain, so a whole screen switches
// fonts through one reference.
public class UIBitmapFont : MonoBehaviour
{
	public enum LineAlignment
	{
		Left = 0,
		Center = 1,
		Right = 2,
	}

	public enum SymbolMode
	{
		Off = 0,
		Plain = 1,
		Tinted = 2,
	}

	// Longer chains are treated as broken: stored data can hold a loop the setter never made.
	const int longestChain = 64;

	[SerializeField] Material material;
	[SerializeField] UIBitmapFontData fontData = new UIBitmapFontData();
	[SerializeField] UISpriteAtlas atlas;
	[SerializeField] UIBitmapFont substitute;
	[NonSerialized] UIAtlasSprite imageSprite;
	[NonSerialized] UIKitList<Color> colorStack = new UIKitList<Color>();
	[SerializeField] Rect imageRect = new Rect(0, 0, 1, 1);
	[SerializeField] int letterSpacing;
	[SerializeField] int lineSpacing;
	[SerializeField] float pixelScale = 1;
	[NonSerialized] int premultipliedState = -1;
	[NonSerialized] bool imageSpriteChecked;

	// The font that answers for this one.
	UIBitmapFont Target()
	{
		UIBitmapFont font = this;
		for (int i = 0; i < longestChain && font.substitute != null; ++i)
			font = font.substitute;
		return font;
	}

	// ---- Data and image ----

	public UIBitmapFontData GetFontData() { return Target().fontData; }

	public void SetFontData(UIBitmapFontData value)
	{
		UIBitmapFont f = Target();
		f.fontData = value;
		f.NotifyLabels();
	}

	public int GetImageWidth()
	{
		UIBitmapFontData data = GetFontData();
		return data != null ? data.imageWidth : 1;
	}

	public int GetImageHeight()
	{
		UIBitmapFontData data = GetFontData();
		return data != null ? data.imageHeight : 1;
	}

	public UISpriteAtlas GetAtlas() { return Target().atlas; }

	public void SetAtlas(UISpriteAtlas value) { Target().SetOwnAtlas(value); }

	void SetOwnAtlas(UISpriteAtlas value)
	{
		if (atlas == value)
			return;
		if (value == null && atlas != null)
		{
			// Keep drawing from the same image once the atlas is gone.
			material = atlas.GetAtlasMaterial();
			if (OwnImageSprite() != null)
				imageRect = OwnImageRect();
		}
		premultipliedState = -1;
		atlas = value;
		NotifyLabels();
	}

	public Material GetMaterial()
	{
		UIBitmapFont f = Target();
		return f.atlas != null ? f.atlas.GetAtlasMaterial() : f.material;
	}

	public void SetMaterial(Material value)
	{
		UIBitmapFont f = Target();
		if (f.atlas != null || f.material == value)
			return;
		f.premultipliedState = -1;
		f.material = value;
		f.NotifyLabels();
	}

	public float GetPixelScale()
	{
		UIBitmapFont f = Target();
		return f.atlas != null ? f.atlas.GetPixelSize() : f.pixelScale;
	}

	public void SetPixelScale(float value)
	{
		UIBitmapFont f = Target();
		if (f.atlas != null)
		{
			f.atlas.SetPixelSize(value);
			return;
		}
		value = Mathf.Clamp(value, 0.25f, 4);
		if (f.pixelScale == value)
			return;
		f.pixelScale = value;
		f.NotifyLabels();
	}

	public bool IsPremultiplied()
	{
		UIBitmapFont f = Target();
		if (f.atlas != null)
			return f.atlas.GetPremultipliedAlpha();
		if (f.premultipliedState == -1)
		{
			Material m = f.material;
			f.premultipliedState = m != null && m.shader != null && m.shader.name.Contains(UISpriteAtlas.premultipliedShaderMarker) ? 1 : 0;
		}
		return f.premultipliedState == 1;
	}

	public Texture2D GetTexture()
	{
		Material m = GetMaterial();
		return m != null ? m.mainTexture as Texture2D : null;
	}

	public Rect GetImageRect() { return Target().OwnImageRect(); }

	Rect OwnImageRect()
	{
		if (atlas != null && imageSprite == null)
		{
			UIAtlasSprite record = OwnImageSprite();
			Texture texture = atlas.GetTexture();
			if (record != null && texture != null)
			{
				Rect r = record.outer;
				if (atlas.GetUnits() == UIAtlasUnits.PixelUnits)
					r = UIKitTools.PixelRectToUv(r, texture.width, texture.height);
				if (record.HasAnyPad())
				{
					float x = r.x, y = r.y, w = r.width, h = r.height;
					float xMin = x - record.padLeft * w;
					float yMin = y - record.padBottom * h;
					r = new Rect(xMin, yMin, (x + w + record.padRight * w) - xMin, (y + h + record.padTop * h) - yMin);
				}
				imageRect = r;
				if (record.HasAnyPad())
					TrimGlyphsToSprite();
			}
		}
		return imageRect;
	}

	public void SetImageRect(Rect value)
	{
		UIBitmapFont f = Target();
		if (f.OwnImageSprite() != null || f.imageRect == value)
			return;
		f.imageRect = value;
		f.NotifyLabels();
	}

	public string GetImageSpriteName()
	{
		UIBitmapFontData data = GetFontData();
		return data != null ? data.imageSpriteName : null;
	}

	public void SetImageSpriteName(string value)
	{
		UIBitmapFont f = Target();
		if (f.fontData == null || f.fontData.imageSpriteName == value)
			return;
		f.fontData.imageSpriteName = value;
		f.NotifyLabels();
	}

	public int GetLetterSpacing() { return Target().letterSpacing; }

	public void SetLetterSpacing(int value)
	{
		UIBitmapFont f = Target();
		f.ChangeAndNotify(ref f.letterSpacing, value);
	}

	public int GetLineSpacing() { return Target().lineSpacing; }

	public void SetLineSpacing(int value)
	{
		UIBitmapFont f = Target();
		f.ChangeAndNotify(ref f.lineSpacing, value);
	}

	// A changed spacing reaches every label that shows the font.
	void ChangeAndNotify(ref int field, int value)
	{
		if (field == value)
			return;
		field = value;
		NotifyLabels();
	}

	public int GetSize()
	{
		UIBitmapFontData data = GetFontData();
		return data != null ? data.lineHeight : 0;
	}

	public UIAtlasSprite FindImageSprite() { return Target().OwnImageSprite(); }

	UIAtlasSprite OwnImageSprite()
	{
		if (!imageSpriteChecked)
			imageSprite = null;
		if (imageSprite == null && atlas != null && fontData != null && !string.IsNullOrEmpty(fontData.imageSpriteName))
		{
			imageSprite = atlas.FindSprite(fontData.imageSpriteName);
			if (imageSprite == null)
				imageSprite = atlas.FindSprite(name);
			imageSpriteChecked = true;
			if (imageSprite == null)
				fontData.imageSpriteName = null;
		}
		return imageSprite;
	}

	// Glyphs cut to the sprite's rectangle, for atlases that trimmed the font image's margins.
	void TrimGlyphsToSprite()
	{
		Texture texture = atlas != null ? atlas.GetTexture() : null;
		if (texture == null || imageSprite == null || fontData == null)
			return;
		int tw = texture.width, th = texture.height;
		Rect u = UIKitTools.UvRectToPixels(imageRect, tw, th, true);
		Rect o = imageSprite.outer;
		if (atlas.GetUnits() == UIAtlasUnits.UvUnits)
			o = UIKitTools.UvRectToPixels(o, tw, th, true);
		fontData.Trim(Mathf.RoundToInt(o.x - u.x), Mathf.RoundToInt(o.y - u.y), Mathf.RoundToInt(o.x + o.width - u.x),
			Mathf.RoundToInt(o.y + o.height - u.y));
	}

	// ---- The substitute chain ----

	public UIBitmapFont GetSubstitute() { return substitute; }

	// A substitute that would lead back to this font, over any number of steps, is cut where it
	// would close the loop.
	public void SetSubstitute(UIBitmapFont value)
	{
		if (value == this)
			value = null;
		if (value == substitute)
			return;
		if (value != null)
		{
			UIBitmapFont f = value;
			for (int i = 0; i < longestChain && f != null; ++i, f = f.substitute)
				if (f.substitute == this)
				{
					f.SetSubstitute(null);
					break;
				}
		}
		if (substitute != null)
			NotifyLabels();
		substitute = value;
		NotifyLabels();
	}

	public bool IsInChain(UIBitmapFont font)
	{
		if (font == null)
			return false;
		UIBitmapFont f = this;
		for (int i = 0; i <= longestChain && f != null; ++i, f = f.substitute)
			if (f == font)
				return true;
		return false;
	}

	public static bool AreRelated(UIBitmapFont a, UIBitmapFont b)
	{
		if (a == null || b == null)
			return false;
		return a == b || a.IsInChain(b) || b.IsInChain(a);
	}

	public void NotifyLabels() { NotifyLabels(0); }

	void NotifyLabels(int depth)
	{
		if (substitute != null && depth < longestChain)
			substitute.NotifyLabels(depth + 1);
		imageSprite = null;
		foreach (UITextWidget label in UIKitTools.AllSceneComponents<UITextWidget>())
		{
			if (label == null || !label.enabled || !UIKitTools.IsActiveTree(label.gameObject))
				continue;
			UIBitmapFont font = label.GetFont();
			if (!AreRelated(font, this))
				continue;
			label.SetFont(null);
			label.SetFont(font);
		}
	}

	// ---- Text ----

	BMGlyph GlyphOrSymbol(string text, int offset, int length, bool symbols, out UIFontSymbol symbol)
	{
		symbol = symbols ? fontData.MatchSymbol(text, offset, length) : null;
		return symbol == null ? fontData.FindGlyph(text[offset]) : null;
	}

	// Size in lines: font pixels over the line height.
	public Vector2 MeasureText(string text, bool encoding, SymbolMode symbolMode) { return Target().MeasureOwn(text, encoding, symbolMode); }

	Vector2 MeasureOwn(string text, bool encoding, SymbolMode symbolMode)
	{
		if (fontData == null || !fontData.IsValid() || string.IsNullOrEmpty(text))
			return Vector2.zero;
		if (encoding)
			text = UIKitTools.StripColorTags(text);
		bool symbols = encoding && symbolMode != SymbolMode.Off;
		int rowStep = fontData.lineHeight + lineSpacing;
		int x = 0, y = 0, maxX = 0, previous = 0;
		int length = text.Length;
		for (int i = 0; i < length; ++i)
		{
			int c = text[i];
			if (c == '\n')
			{
				maxX = Math.Max(maxX, x);
				x = 0;
				y += rowStep;
				previous = 0;
				continue;
			}
			if (c < 32)
			{
				previous = 0;
				continue;
			}
			UIFontSymbol symbol;
			BMGlyph glyph = GlyphOrSymbol(text, i, length, symbols, out symbol);
			if (symbol != null)
			{
				x += letterSpacing + symbol.width;
				i += symbol.GetLength() - 1;
				previous = 0;
			}
			else if (glyph != null)
			{
				x += letterSpacing + glyph.advance + (previous != 0 ? glyph.KerningFor(previous) : 0);
				previous = c;
			}
		}
		float scale = fontData.lineHeight > 0 ? 1.0f / fontData.lineHeight : 1;
		return new Vector2(scale * Math.Max(maxX, x), scale * (y + rowStep));
	}

	public string BreakLines(string text, float maxWidth) { return BreakLines(text, maxWidth, 0, false, SymbolMode.Off); }

	public string BreakLines(string text, float maxWidth, int lineLimit) { return BreakLines(text, maxWidth, lineLimit, false, SymbolMode.Off); }

	public string BreakLines(string text, float maxWidth, int lineLimit, bool encoding)
	{
		return BreakLines(text, maxWidth, lineLimit, encoding, SymbolMode.Off);
	}

	public string BreakLines(string text, float maxWidth, int lineLimit, bool encoding, SymbolMode symbolMode)
	{
		return Target().BreakOwn(text, maxWidth, lineLimit, encoding, symbolMode);
	}

	string BreakOwn(string text, float maxWidth, int lineLimit, bool encoding, SymbolMode symbolMode)
	{
		if (fontData == null || string.IsNullOrEmpty(text))
			return text;
		int lineWidth = Mathf.RoundToInt(maxWidth * fontData.lineHeight);
		if (lineWidth < 1)
			return text;
		StringBuilder builder = new StringBuilder();
		int length = text.Length;
		int remaining = lineWidth;
		int previous = 0;
		int start = 0;
		bool lineIsEmpty = true;
		bool multiline = lineLimit != 1;
		int lineCount = 1;
		bool symbols = encoding && symbolMode != SymbolMode.Off;
		int offset = 0;
		for (; offset < length; ++offset)
		{
			char c = text[offset];
			if (c == '\n')
			{
				if (!multiline || lineCount == lineLimit)
					break;
				remaining = lineWidth;
				if (start < offset)
					builder.Append(text, start, offset - start + 1);
				else
					builder.Append(c);
				lineIsEmpty = true;
				++lineCount;
				start = offset + 1;
				previous = 0;
				continue;
			}
			if (c == ' ' && previous != ' ' && start < offset)
			{
				builder.Append(text, start, offset - start + 1);
				lineIsEmpty = false;
				start = offset + 1;
				previous = c;
			}
			if (encoding && c == '[' && offset + 2 < length)
			{
				if (text[offset + 1] == '-' && text[offset + 2] == ']')
				{
					offset += 2;
					continue;
				}
				if (offset + 7 < length && text[offset + 7] == ']' && IsColourCode(text, offset + 1))
				{
					offset += 7;
					continue;
				}
			}
			UIFontSymbol symbol;
			BMGlyph glyph = GlyphOrSymbol(text, offset, length, symbols, out symbol);
			if (symbol == null && glyph == null)
				continue;
			int w = letterSpacing + (symbol != null ? symbol.width : glyph.advance + (previous != 0 ? glyph.KerningFor(previous) : 0));
			remaining -= w;
			if (remaining < 0 && !lineIsEmpty && multiline && lineCount != lineLimit)
			{
				// The word moves to the next line and is measured again from its first character.
				while (start < length && text[start] == ' ')
					++start;
				lineIsEmpty = true;
				remaining = lineWidth;
				previous = 0;
				offset = start - 1;
				++lineCount;
				FinishLine(builder);
				continue;
			}
			if (remaining < 0)
			{
				if (start < offset)
					builder.Append(text, start, offset - start);
				if (!multiline || lineCount == lineLimit)
				{
					start = offset;
					break;
				}
				FinishLine(builder);
				lineIsEmpty = true;
				++lineCount;
				if (c == ' ')
				{
					start = offset + 1;
					remaining = lineWidth;
				}
				else
				{
					start = offset;
					remaining = lineWidth - w;
				}
				previous = 0;
			}
			else
				previous = c;
			if (symbol != null)
			{
				offset += symbol.GetLength() - 1;
				previous = 0;
			}
		}
		if (start < offset)
			builder.Append(text, start, Math.Min(offset, length) - start);
		return builder.ToString();
	}

	static bool IsColourCode(string text, int offset)
	{
		string digits = text.Substring(offset, 6);
		return UIKitTools.EncodeHexColor(UIKitTools.ParseHexColor(text, offset)) == digits.ToUpperInvariant();
	}

	public void FinishLine(StringBuilder builder)
	{
		int n = builder.Length;
		if (n >= 2 && builder[n - 1] == ' ')
			builder[n - 1] = '\n';
		else
			builder.Append('\n');
	}

	public string TailThatFits(string text, float maxWidth, bool encoding, SymbolMode symbolMode)
	{
		return Target().TailOwn(text, maxWidth, encoding, symbolMode);
	}

	string TailOwn(string text, float maxWidth, bool encoding, SymbolMode symbolMode)
	{
		if (fontData == null || string.IsNullOrEmpty(text))
			return text;
		int lineWidth = Mathf.RoundToInt(maxWidth * fontData.lineHeight);
		if (lineWidth < 1)
			return text;
		bool symbols = encoding && symbolMode != SymbolMode.Off;
		int remaining = lineWidth;
		BMGlyph following = null;
		int length = text.Length;
		int offset = length;
		while (offset > 0 && remaining > 0)
		{
			--offset;
			char c = text[offset];
			UIFontSymbol symbol;
			BMGlyph glyph = GlyphOrSymbol(text, offset, length, symbols, out symbol);
			int w = 0;
			if (symbol != null)
				w = letterSpacing + symbol.width;
			else if (glyph != null)
			{
				w = letterSpacing + glyph.advance + (following != null ? following.KerningFor(c) : 0);
				following = glyph;
			}
			else
				following = null;
			remaining -= w;
		}
		if (remaining < 0)
			++offset;
		return text.Substring(offset);
	}

	// Appends the text's quads in font lines (y downwards, negative); colour codes change the
	// colour, symbols draw as one quad each.
	public void EmitTextQuads(string text, Color color, UIKitList<Vector3> verts, UIKitList<Vector2> uvs, UIKitList<Color32> cols,
		bool encoding, SymbolMode symbolMode, LineAlignment alignment, int lineWidth, bool premultiply)
	{
		Target().EmitOwn(text, color, verts, uvs, cols, encoding, symbolMode, alignment, lineWidth, premultiply);
	}

	void EmitOwn(string text, Color color, UIKitList<Vector3> verts, UIKitList<Vector2> uvs, UIKitList<Color32> cols,
		bool encoding, SymbolMode symbolMode, LineAlignment alignment, int lineWidth, bool premultiply)
	{
		if (fontData == null || text == null || !fontData.IsValid())
			return;
		colorStack.Clear();
		colorStack.Add(color);
		Color32 current = color;
		int lineHeight = fontData.lineHeight;
		Vector2 scale = lineHeight > 0 ? new Vector2(1.0f / lineHeight, 1.0f / lineHeight) : Vector2.one;
		Rect uv = OwnImageRect();
		float invX = uv.width / fontData.imageWidth;
		float invY = uv.height / fontData.imageHeight;
		float uvLeft = uv.x, uvTop = uv.y + uv.height;
		int indexOffset = verts.size;
		int x = 0, y = 0, previous = 0, maxX = 0;
		int rowStep = lineHeight + lineSpacing;
		bool symbols = encoding && symbolMode != SymbolMode.Off;
		int length = text.Length;
		for (int i = 0; i < length; ++i)
		{
			int c = text[i];
			if (c == '\n')
			{
				maxX = Math.Max(maxX, x);
				if (alignment != LineAlignment.Left)
				{
					AlignLine(verts, indexOffset, alignment, x, lineWidth);
					indexOffset = verts.size;
				}
				x = 0;
				y += rowStep;
				previous = 0;
				continue;
			}
			if (c < 32)
			{
				previous = 0;
				continue;
			}
			if (encoding && c == '[')
			{
				int n = UIKitTools.ParseColorTag(text, i, colorStack, premultiply);
				if (n > 0)
				{
					current = colorStack[colorStack.size - 1];
					i += n - 1;
					continue;
				}
			}
			UIFontSymbol symbol;
			BMGlyph glyph = GlyphOrSymbol(text, i, length, symbols, out symbol);
			float x0, y0, x1, y1, u0, v0, u1, v1;
			Color32 quadColor;
			if (symbol == null)
			{
				if (glyph == null)
					continue;
				if (previous != 0)
					x += glyph.KerningFor(previous);
				if (c == ' ')
				{
					x += letterSpacing + glyph.advance;
					previous = c;
					continue;
				}
				x0 = scale.x * (x + glyph.xOffset);
				y0 = -scale.y * (y + glyph.yOffset);
				x1 = x0 + scale.x * glyph.width;
				y1 = y0 - scale.y * glyph.height;
				QuadUvs(uvLeft, uvTop, invX, invY, glyph.x, glyph.y, glyph.width, glyph.height, out u0, out v0, out u1, out v1);
				x += letterSpacing + glyph.advance;
				previous = c;
				quadColor = ChannelColour(current, glyph.channel);
			}
			else
			{
				x0 = scale.x * x;
				y0 = -scale.y * y;
				x1 = x0 + scale.x * symbol.width;
				y1 = y0 - scale.y * symbol.height;
				QuadUvs(uvLeft, uvTop, invX, invY, symbol.x, symbol.y, symbol.width, symbol.height, out u0, out v0, out u1, out v1);
				x += letterSpacing + symbol.width;
				i += symbol.GetLength() - 1;
				previous = 0;
				if (symbolMode == SymbolMode.Tinted)
					quadColor = current;
				else
				{
					Color32 white = new Color32(255, 255, 255, current.a);
					quadColor = white;
				}
			}
			UIWidgetGeometry.AppendQuad(verts, uvs, cols, x0, y0, x1, y1, u0, v0, u1, v1, quadColor);
		}
		if (alignment != LineAlignment.Left && indexOffset < verts.size)
			AlignLine(verts, indexOffset, alignment, x, lineWidth);
	}

	// uvTop is the image rectangle's y + height; glyph rows count downwards from it.
	static void QuadUvs(float uvLeft, float uvTop, float invX, float invY, int x, int y, int width, int height,
		out float u0, out float v0, out float u1, out float v1)
	{
		u0 = uvLeft + invX * x;
		v0 = uvTop - invY * y;
		u1 = u0 + invX * width;
		v1 = v0 - invY * height;
	}

	// A packed texture's glyph sits in one channel: that component of the colour goes above one
	// half for the shader to pick it.
	static Color32 ChannelColour(Color32 current, int channel)
	{
		if (channel == 0 || channel == 15)
			return current;
		Color k = (Color)current * 0.49f;
		switch (channel)
		{
			case 1: k.b += 0.51f; break;
			case 2: k.g += 0.51f; break;
			case 4: k.r += 0.51f; break;
			case 8: k.a += 0.51f; break;
		}
		return k;
	}

	public void AlignLine(UIKitList<Vector3> verts, int indexOffset, LineAlignment alignment, int x, int lineWidth)
	{
		int lineHeight = fontData != null ? fontData.lineHeight : 0;
		if (alignment == LineAlignment.Left || lineHeight <= 0)
			return;
		float offset = alignment == LineAlignment.Right ? lineWidth - x : (lineWidth - x) * 0.5f;
		offset = Math.Max(Mathf.RoundToInt(offset), 0);
		offset /= lineHeight;
		Vector3[] buffer = verts.buffer;
		for (int i = indexOffset; i < verts.size; ++i)
			buffer[i].x += offset;
	}
}
