using System;
using OrvexEngine;

// Draws one sprite of an atlas as a single quad, placed inside the widget's rectangle so
// that a sprite whose margins were trimmed keeps its place.
public class UISprite : UIWidget
{
	[SerializeField] protected UISpriteAtlas atlas;
	[SerializeField] protected string spriteName;
	[NonSerialized] protected UIAtlasSprite cachedRecord;
	[NonSerialized] protected string seenSpriteName = "";
	[NonSerialized] protected Rect outerCopy;
	[NonSerialized] protected Rect outerTexRect;
	[NonSerialized] protected bool recordAssigned;

	public Rect GetOuterTexRect()
	{
		RefreshTexRects(false);
		return outerTexRect;
	}

	public UISpriteAtlas GetAtlas() { return atlas; }

	public void SetAtlas(UISpriteAtlas value)
	{
		if (atlas == value)
			return;
		atlas = value;
		recordAssigned = false;
		cachedRecord = null;
		SetMaterial(value != null ? value.GetAtlasMaterial() : null);
		if (string.IsNullOrEmpty(spriteName) && value != null && value.GetSprites().Count > 0)
		{
			AssignRecord(value.GetSprites()[0]);
			spriteName = cachedRecord != null ? cachedRecord.name : spriteName;
		}
		if (!string.IsNullOrEmpty(spriteName))
		{
			string remembered = spriteName;
			spriteName = "";
			SetSpriteName(remembered);
			changed = true;
			RefreshTexRects(true);
		}
	}

	public string GetSpriteName() { return spriteName; }

	public void SetSpriteName(string value)
	{
		if (string.IsNullOrEmpty(value))
		{
			if (!string.IsNullOrEmpty(spriteName))
			{
				spriteName = "";
				cachedRecord = null;
				changed = true;
			}
			return;
		}
		if (string.Equals(value, spriteName, StringComparison.Ordinal))
			return;
		spriteName = value;
		cachedRecord = null;
		changed = true;
		if (isValid)
			RefreshTexRects(true);
	}

	public bool isValid { get { return GetSpriteData() != null; } }

	public UIAtlasSprite GetSpriteData()
	{
		if (!recordAssigned)
			cachedRecord = null;
		if (cachedRecord == null && atlas != null)
		{
			if (!string.IsNullOrEmpty(spriteName))
			{
				UIAtlasSprite found = atlas.FindSprite(spriteName);
				if (found == null)
					return null;
				AssignRecord(found);
			}
			if (cachedRecord == null && atlas.GetSprites().Count > 0)
			{
				AssignRecord(atlas.GetSprites()[0]);
				spriteName = cachedRecord != null ? cachedRecord.name : spriteName;
			}
			if (cachedRecord != null)
				SetMaterial(atlas.GetAtlasMaterial());
		}
		return cachedRecord;
	}

	public void AssignRecord(UIAtlasSprite record)
	{
		changed = true;
		recordAssigned = true;
		if (record != null)
		{
			cachedRecord = record;
			spriteName = record.name;
			if (atlas != null)
			{
				SetMaterial(atlas.GetAtlasMaterial());
				RefreshTexRects(true);
			}
			return;
		}
		spriteName = cachedRecord != null ? cachedRecord.name : "";
		cachedRecord = null;
		SetMaterial(null);
	}

	public virtual Vector4 GetEdgeSizes() { return Vector4.zero; }

	// ---- Widget overrides ----

	public override bool CheckNeedsRebuild()
	{
		if (!string.Equals(seenSpriteName, spriteName, StringComparison.Ordinal))
		{
			cachedRecord = null;
			changed = true;
			seenSpriteName = spriteName;
			RefreshTexRects(false);
			return true;
		}
		RefreshTexRects(false);
		return false;
	}

	public override void OnStart()
	{
		if (atlas != null)
			RefreshTexRects(true);
	}

	public override Material GetMaterial()
	{
		if (material != null)
			return material;
		Material fromAtlas = atlas != null ? atlas.GetAtlasMaterial() : null;
		cachedRecord = null;
		SetMaterial(fromAtlas);
		if (fromAtlas != null)
			RefreshTexRects(true);
		return fromAtlas;
	}

	public virtual void RefreshTexRects(bool force)
	{
		UIAtlasSprite record = GetSpriteData();
		if (record == null)
			return;
		if (!force && outerCopy == record.outer)
			return;
		Texture texture = GetWidgetTexture();
		if (texture == null)
			return;
		outerCopy = record.outer;
		outerTexRect = outerCopy;
		if (atlas.GetUnits() == UIAtlasUnits.PixelUnits)
			outerTexRect = UIKitTools.PixelRectToUv(outerTexRect, texture.width, texture.height);
		changed = true;
	}

	public override Vector2 GetPivotShift()
	{
		UIAtlasSprite record = GetSpriteData();
		if (record == null)
			return Vector2.zero;
		float l = record.padLeft, r = record.padRight, t = record.padTop, b = record.padBottom;
		Vector2 shift;
		switch (pivot)
		{
			case UIWidgetPivot.Top: case UIWidgetPivot.Center: case UIWidgetPivot.Bottom: shift.x = (-1 - r + l) * 0.5f; break;
			case UIWidgetPivot.TopRight: case UIWidgetPivot.Right: case UIWidgetPivot.BottomRight: shift.x = -1 - r; break;
			default: shift.x = l; break;
		}
		switch (pivot)
		{
			case UIWidgetPivot.Left: case UIWidgetPivot.Center: case UIWidgetPivot.Right: shift.y = (1 + b - t) * 0.5f; break;
			case UIWidgetPivot.BottomLeft: case UIWidgetPivot.Bottom: case UIWidgetPivot.BottomRight: shift.y = 1 + b; break;
			default: shift.y = -t; break;
		}
		return shift;
	}

	// The widget colour with the panel's alpha, premultiplied when the atlas asks for it.
	protected Color32 VertexColour()
	{
		Color c = color;
		UIRenderPanel p = GetPanel();
		if (p != null)
			c.a *= p.opacity;
		if (atlas != null && atlas.GetPremultipliedAlpha())
			c = UIKitTools.PremultiplyAlpha(c);
		return c;
	}

	protected static void AppendQuad(UIKitList<Vector3> vertices, UIKitList<Vector2> uvs, UIKitList<Color32> colours,
		float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color32 c)
	{
		UIWidgetGeometry.AppendQuad(vertices, uvs, colours, x0, y0, x1, y1, u0, v0, u1, v1, c);
	}

	public override void FillGeometry(UIKitList<Vector3> vertices, UIKitList<Vector2> uvs, UIKitList<Color32> colours)
	{
		Rect r = outerTexRect;
		AppendQuad(vertices, uvs, colours, 0, 0, 1, -1, r.x, r.y + r.height, r.x + r.width, r.y, VertexColour());
	}

	public override void SnapToPixels()
	{
		UIAtlasSprite record = GetSpriteData();
		if (record == null)
			return;
		Transform t = GetOwnTransform();
		Vector3 s = t.localScale;
		Texture texture = GetWidgetTexture();
		if (texture != null)
		{
			Rect r = UIKitTools.UvRectToPixels(GetOuterTexRect(), texture.width, texture.height, true);
			float size = atlas.GetPixelSize();
			s.x = Mathf.RoundToInt(r.width * size) * Mathf.Sign(s.x);
			s.y = Mathf.RoundToInt(r.height * size) * Mathf.Sign(s.y);
			s.z = 1;
			t.localScale = s;
		}
		int w = Mathf.RoundToInt(Mathf.Abs(s.x) * (1 + record.padLeft + record.padRight));
		int h = Mathf.RoundToInt(Mathf.Abs(s.y) * (1 + record.padTop + record.padBottom));
		Vector3 q = t.localPosition;
		q.x = Mathf.CeilToInt(q.x * 4) >> 2;
		q.y = Mathf.CeilToInt(q.y * 4) >> 2;
		q.z = Mathf.RoundToInt(q.z);
		if (w % 2 == 1 && (pivot == UIWidgetPivot.Top || pivot == UIWidgetPivot.Center || pivot == UIWidgetPivot.Bottom))
			q.x += 0.5f;
		if (h % 2 == 1 && (pivot == UIWidgetPivot.Left || pivot == UIWidgetPivot.Center || pivot == UIWidgetPivot.Right))
			q.y += 0.5f;
		t.localPosition = q;
	}
}
