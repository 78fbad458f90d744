using System;
using System.Text;
using OrvexEngine;

// The kit's label: a text drawn with a bitmap font, processed (escapes, password mask, wrapping
// to a width and a line count) only when something it depends on changed, with an optional
// drop shadow or four-way outline.
public class UITextWidget : UIWidget
{
	public enum TextEffectKind
	{
		NoEffect = 0,
		DropShadow = 1,
		FourWayOutline = 2,
	}

	public const char MaskCharacter = '*';

	[SerializeField] UIBitmapFont font;
	[SerializeField] string text = "";
	[NonSerialized] string displayText;
	[NonSerialized] string lastText = "";
	[SerializeField] int wrapWidth;
	[SerializeField] bool encoding = true;
	[SerializeField] int lineLimit;
	[SerializeField] bool password;
	[SerializeField] bool revealLastChar;
	[SerializeField] TextEffectKind effectKind = TextEffectKind.NoEffect;
	[SerializeField] Color effectTint = Color.black;
	[SerializeField] UIBitmapFont.SymbolMode symbolMode = UIBitmapFont.SymbolMode.Plain;
	[SerializeField] Vector2 effectOffset = Vector2.one;
	[SerializeField] float legacyLineWidth;
	[SerializeField] bool legacyMultiline = true;
	// The label's own "processing pending" flag, beside the widget's geometry flag.
	[NonSerialized] bool textChanged = true;
	[NonSerialized] Vector3 lastScale = Vector3.one;
	[NonSerialized] int lastWrapWidth;
	[NonSerialized] bool lastEncoding = true;
	[NonSerialized] int lastLineLimit;
	[NonSerialized] bool lastPassword;
	[NonSerialized] bool lastRevealLastChar;
	[NonSerialized] TextEffectKind lastEffectKind = TextEffectKind.NoEffect;
	[NonSerialized] Vector3 relativeSize = Vector3.zero;
	[NonSerialized] bool premultiplied;

	// ---- Accessors ----

	public UIBitmapFont GetFont() { return font; }

	public void SetFont(UIBitmapFont value)
	{
		if (font == value)
			return;
		font = value;
		SetMaterial(value != null ? value.GetMaterial() : null);
		SetChangedFlag();
		SetChanged(true);
		MarkChanged();
	}

	public string GetText() { return text; }

	public void SetText(string value)
	{
		if (string.IsNullOrEmpty(value))
		{
			if (!string.IsNullOrEmpty(text))
				text = "";
			SetChanged(true);
			return;
		}
		if (text == value)
			return;
		text = value;
		SetChanged(true);
	}

	public bool GetEncoding() { return encoding; }

	public void SetEncoding(bool value)
	{
		if (encoding == value)
			return;
		encoding = value;
		if (value)
			password = false;
		SetChanged(true);
	}

	public UIBitmapFont.SymbolMode GetSymbolMode() { return symbolMode; }

	public void SetSymbolMode(UIBitmapFont.SymbolMode value)
	{
		if (symbolMode == value)
			return;
		symbolMode = value;
		SetChanged(true);
	}

	public int GetWrapWidth() { return wrapWidth; }

	public void SetWrapWidth(int value)
	{
		if (wrapWidth == value)
			return;
		wrapWidth = value;
		SetChanged(true);
	}

	public bool GetRevealLastChar() { return revealLastChar; }

	public void SetRevealLastChar(bool value)
	{
		if (revealLastChar == value)
			return;
		revealLastChar = value;
		SetChanged(true);
	}

	public TextEffectKind GetEffectKind() { return effectKind; }

	public void SetEffectKind(TextEffectKind value)
	{
		if (effectKind == value)
			return;
		effectKind = value;
		SetChanged(true);
	}

	public Vector2 GetEffectOffset() { return effectOffset; }

	public void SetEffectOffset(Vector2 value)
	{
		if (effectOffset == value)
			return;
		effectOffset = value;
		SetChanged(true);
	}

	public Color GetEffectTint() { return effectTint; }

	public void SetEffectTint(Color value)
	{
		if (effectTint == value)
			return;
		effectTint = value;
		if (effectKind != TextEffectKind.NoEffect)
			SetChanged(true);
	}

	public bool IsMultiLine() { return lineLimit != 1; }

	public void SetMultiLineMode(bool value)
	{
		if (IsMultiLine() == value)
			return;
		lineLimit = value ? 0 : 1;
		if (value)
			password = false;
		SetChanged(true);
	}

	public int GetLineLimit() { return lineLimit; }

	public void SetLineLimit(int value)
	{
		int stored = Math.Max(value, 0);
		if (lineLimit == stored)
			return;
		lineLimit = stored;
		if (value == 1)
			password = false;
		SetChanged(true);
	}

	public bool GetPassword() { return password; }

	public void SetPassword(bool value)
	{
		if (password == value)
			return;
		password = value;
		if (value)
		{
			lineLimit = 1;
			encoding = false;
		}
		SetChanged(true);
	}

	public Vector3 GetRelativeSize() { return relativeSize; }

	public bool NeedsRefresh()
	{
		return textChanged || text != lastText || lastWrapWidth != wrapWidth || lastEncoding != encoding || lastLineLimit != lineLimit ||
			lastPassword != password || lastRevealLastChar != revealLastChar || lastEffectKind != effectKind;
	}

	public void SetChanged(bool flag)
	{
		if (flag)
		{
			SetChangedFlag();
			textChanged = true;
			return;
		}
		textChanged = false;
		lastText = text;
		lastWrapWidth = wrapWidth;
		lastEncoding = encoding;
		lastLineLimit = lineLimit;
		lastPassword = password;
		lastRevealLastChar = revealLastChar;
		lastEffectKind = effectKind;
	}

	public string GetDisplayText()
	{
		Vector3 scale = GetOwnTransform().localScale;
		if (scale != lastScale)
		{
			lastScale = scale;
			textChanged = true;
		}
		if (NeedsRefresh())
			RefreshDisplayText();
		return displayText;
	}

	// ---- Processing ----

	void RefreshDisplayText()
	{
		SetChangedFlag();
		SetChanged(false);
		lastText = text;
		string processed = text != null ? text.Replace(UIKitTools.TagEscapeFrom, UIKitTools.TagEscapeTo) : null;
		displayText = processed;
		Vector3 scale = GetOwnTransform().localScale;
		if (font != null)
		{
			if (password)
				displayText = font.BreakLines(Mask(processed), wrapWidth / scale.x, lineLimit, false, UIBitmapFont.SymbolMode.Off);
			else if (wrapWidth > 0)
				displayText = font.BreakLines(processed, wrapWidth / scale.x, lineLimit, encoding, symbolMode);
			else if (lineLimit > 0)
				displayText = font.BreakLines(processed, 100000, lineLimit, encoding, symbolMode);
		}
		Vector2 size = string.IsNullOrEmpty(displayText) || font == null ? Vector2.one : font.MeasureText(displayText, encoding, symbolMode);
		relativeSize = new Vector3(size.x, size.y, 0);
		float least = font != null && scale.x > 1 ? wrapWidth / scale.x : 1;
		relativeSize.x = Math.Max(relativeSize.x, least);
		relativeSize.y = Math.Max(relativeSize.y, 1);
	}

	string Mask(string processed)
	{
		if (string.IsNullOrEmpty(processed))
			return "";
		if (revealLastChar)
			return new string(MaskCharacter, processed.Length - 1) + processed[processed.Length - 1];
		return new string(MaskCharacter, processed.Length);
	}

	// ---- Widget overrides ----

	public override Material GetMaterial()
	{
		Material m = base.GetMaterial();
		if (m == null && font != null)
		{
			SetMaterial(font.GetMaterial());
			m = base.GetMaterial();
		}
		return m;
	}

	public override void MarkChanged()
	{
		SetChanged(true);
		base.MarkChanged();
	}

	public override Vector2 GetSizeScale()
	{
		if (font == null)
			return Vector2.one;
		if (NeedsRefresh())
			RefreshDisplayText();
		return new Vector2(relativeSize.x, relativeSize.y);
	}

	public override void OnStart()
	{
		if (legacyLineWidth > 0)
		{
			wrapWidth = Mathf.RoundToInt(legacyLineWidth);
			legacyLineWidth = 0;
		}
		if (!legacyMultiline)
		{
			lineLimit = 1;
			legacyMultiline = true;
		}
		Material m = font != null ? font.GetMaterial() : null;
		premultiplied = m != null && m.shader != null && m.shader.name.Contains(UISpriteAtlas.premultipliedShaderMarker);
	}

	static bool CentredColumn(UIWidgetPivot p) { return p == UIWidgetPivot.Top || p == UIWidgetPivot.Center || p == UIWidgetPivot.Bottom; }

	static bool CentredRow(UIWidgetPivot p) { return p == UIWidgetPivot.Left || p == UIWidgetPivot.Center || p == UIWidgetPivot.Right; }

	// Keeps a pixel-perfect label on whole pixels (half pixels for odd sizes about a centre).
	void SnapPosition()
	{
		Transform t = GetOwnTransform();
		float p = font.GetPixelScale();
		Vector3 s = t.localScale;
		int size = font.GetSize();
		if (Mathf.RoundToInt(s.x / p) != size || Mathf.RoundToInt(s.y / p) != size || t.localRotation != Quaternion.identity)
			return;
		Vector2 actual = GetSizeScale() * s.x;
		int w = Mathf.RoundToInt(actual.x / p);
		int h = Mathf.RoundToInt(actual.y / p);
		Vector3 pos = t.localPosition;
		Vector3 snapped = new Vector3(Mathf.Floor(pos.x / p), Mathf.Ceil(pos.y / p), Mathf.RoundToInt(pos.z));
		if (w % 2 == 1 && CentredColumn(pivot))
			snapped.x += 0.5f;
		if (h % 2 == 1 && CentredRow(pivot))
			snapped.y -= 0.5f;
		snapped.x *= p;
		snapped.y *= p;
		if (snapped != pos)
			t.localPosition = snapped;
	}

	public override void SnapToPixels()
	{
		if (font == null)
		{
			base.SnapToPixels();
			return;
		}
		Transform t = GetOwnTransform();
		float p = font.GetPixelScale();
		int size = font.GetSize();
		Vector3 scale = new Vector3(size * p, size * p, 1);
		Vector2 actual = GetSizeScale() * scale.x;
		int w = Mathf.RoundToInt(actual.x / p);
		int h = Mathf.RoundToInt(actual.y / p);
		Vector3 pos = t.localPosition;
		pos.x = Mathf.CeilToInt(pos.x / p * 4) >> 2;
		pos.y = Mathf.CeilToInt(pos.y / p * 4) >> 2;
		pos.z = Mathf.RoundToInt(pos.z);
		if (t.localRotation == Quaternion.identity)
		{
			if (w % 2 == 1 && CentredColumn(pivot))
				pos.x += 0.5f;
			if (h % 2 == 1 && CentredRow(pivot))
				pos.y -= 0.5f;
		}
		pos.x *= p;
		pos.y *= p;
		t.localPosition = pos;
		t.localScale = scale;
	}

	public override void FillGeometry(UIKitList<Vector3> verts, UIKitList<Vector2> uvs, UIKitList<Color32> cols)
	{
		if (font == null)
			return;
		SnapPosition();
		int offset = verts.size;
		Color c = color;
		c.a *= PanelOpacity();
		if (font.IsPremultiplied())
			c = UIKitTools.PremultiplyAlpha(c);
		string shown = GetDisplayText();
		int size = font.GetSize();
		int code = (int)pivot;
		if (code == 0 || code == 3 || code == 6)
			font.EmitTextQuads(shown, (Color32)c, verts, uvs, cols, encoding, symbolMode, UIBitmapFont.LineAlignment.Left, 0, premultiplied);
		else
		{
			UIBitmapFont.LineAlignment alignment = code == 2 || code == 5 || code == 8 ? UIBitmapFont.LineAlignment.Right : UIBitmapFont.LineAlignment.Center;
			font.EmitTextQuads(shown, (Color32)c, verts, uvs, cols, encoding, symbolMode, alignment, Mathf.RoundToInt(GetSizeScale().x * size),
				premultiplied);
		}
		if (effectKind == TextEffectKind.NoEffect)
			return;
		Vector3 scale = GetOwnTransform().localScale;
		if (scale.x == 0 || scale.y == 0)
			return;
		float pixel = 1.0f / size;
		float dx = pixel * effectOffset.x;
		float dy = pixel * effectOffset.y;
		int end = verts.size;
		AddEffectCopy(verts, uvs, cols, offset, end, dx, -dy);
		if (effectKind != TextEffectKind.FourWayOutline)
			return;
		float[] rounds = { -dx, dy, dx, dy, -dx, -dy };
		for (int r = 0; r < rounds.Length; r += 2)
		{
			offset = end;
			end = verts.size;
			AddEffectCopy(verts, uvs, cols, offset, end, rounds[r], rounds[r + 1]);
		}
	}

	float PanelOpacity()
	{
		UIRenderPanel p = GetPanel();
		return p != null ? p.opacity : 1;
	}

	// The quads in [start, end) stay where they are as the effect copy; their untouched copies
	// go to the end of the lists and so draw on top.
	void AddEffectCopy(UIKitList<Vector3> verts, UIKitList<Vector2> uvs, UIKitList<Color32> cols, int start, int end, float x, float y)
	{
		Color e = effectTint;
		e.a *= color.a * PanelOpacity();
		if (font.IsPremultiplied())
			e = UIKitTools.PremultiplyAlpha(e);
		Color32 e32 = e;
		for (int i = start; i < end; ++i)
		{
			verts.Add(verts.buffer[i]);
			uvs.Add(uvs.buffer[i]);
			cols.Add(cols.buffer[i]);
			Vector3 v = verts.buffer[i];
			v.x += x;
			v.y += y;
			verts.buffer[i] = v;
			cols.buffer[i] = e32;
		}
	}
}
