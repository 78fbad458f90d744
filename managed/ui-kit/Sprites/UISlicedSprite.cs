using System;
using OrvexEngine;

// Draws an atlas sprite as a nine-slice: the corners keep their pixel size, the edges
// stretch along one axis and the centre along both (or is left out).
public class UISlicedSprite : UISprite
{
	[SerializeField] protected bool drawCentre = true;
	[NonSerialized] protected Rect innerCopy;
	[NonSerialized] protected Rect innerTexRect;
	[NonSerialized] protected Vector3 seenScale = Vector3.one;

	readonly float[] xs = new float[4];
	readonly float[] ys = new float[4];
	readonly Vector2[] uv = new Vector2[4];

	public Rect GetInnerTexRect()
	{
		RefreshTexRects(false);
		return innerTexRect;
	}

	public bool GetDrawCentre() { return drawCentre; }

	public void SetDrawCentre(bool value)
	{
		if (drawCentre != value)
		{
			drawCentre = value;
			MarkChanged();
		}
	}

	public override Vector4 GetEdgeSizes()
	{
		UIAtlasSprite record = GetSpriteData();
		if (record == null)
			return Vector4.zero;
		Rect o = record.outer, i = record.inner;
		Texture texture = GetWidgetTexture();
		if (atlas.GetUnits() == UIAtlasUnits.UvUnits && texture != null)
		{
			o = UIKitTools.UvRectToPixels(o, texture.width, texture.height, true);
			i = UIKitTools.UvRectToPixels(i, texture.width, texture.height, true);
		}
		float p = atlas.GetPixelSize();
		return new Vector4(i.x - o.x, i.y - o.y, (o.x + o.width) - (i.x + i.width), (o.y + o.height) - (i.y + i.height)) * p;
	}

	public override void RefreshTexRects(bool force)
	{
		Vector3 scale = GetOwnTransform().localScale;
		if (scale != seenScale)
		{
			seenScale = scale;
			changed = true;
		}
		UIAtlasSprite record = GetSpriteData();
		if (record == null)
			return;
		if (!force && innerCopy == record.inner && outerCopy == record.outer)
			return;
		Texture texture = GetWidgetTexture();
		if (texture == null)
			return;
		innerCopy = record.inner;
		outerCopy = record.outer;
		innerTexRect = innerCopy;
		outerTexRect = outerCopy;
		if (atlas.GetUnits() == UIAtlasUnits.PixelUnits)
		{
			outerTexRect = UIKitTools.PixelRectToUv(outerTexRect, texture.width, texture.height);
			innerTexRect = UIKitTools.PixelRectToUv(innerTexRect, texture.width, texture.height);
		}
	}

	public override Vector2 GetPivotShift()
	{
		Vector2 shift = Vector2.zero;
		int code = (int)pivot;
		if (code == 1 || code == 4 || code == 7)
			shift.x = -0.5f;
		else if (code == 2 || code == 5 || code == 8)
			shift.x = -1;
		if (code == 3 || code == 4 || code == 5)
			shift.y = 0.5f;
		else if (code == 6 || code == 7 || code == 8)
			shift.y = 1;
		return shift;
	}

	public override void SnapToPixels()
	{
		Transform t = GetOwnTransform();
		Vector3 p = t.localPosition;
		t.localPosition = new Vector3(Mathf.RoundToInt(p.x), Mathf.RoundToInt(p.y), Mathf.RoundToInt(p.z));
		Vector3 s = t.localScale;
		t.localScale = new Vector3(Mathf.RoundToInt(s.x * 0.5f) * 2, Mathf.RoundToInt(s.y * 0.5f) * 2, 1);
	}

	// A border as a fraction of the widget's size; an axis of no size has no borders.
	static float BorderFraction(float border, float pixelSize, float texelsPerUnit)
	{
		return texelsPerUnit > 0 ? border * pixelSize / texelsPerUnit : 0;
	}

	public override void FillGeometry(UIKitList<Vector3> vertices, UIKitList<Vector2> uvs, UIKitList<Color32> colours)
	{
		if (outerTexRect == innerTexRect)
		{
			base.FillGeometry(vertices, uvs, colours);
			return;
		}
		xs[0] = 0; xs[1] = 0; xs[2] = 1; xs[3] = 1;
		ys[0] = 0; ys[1] = 0; ys[2] = -1; ys[3] = -1;
		for (int i = 0; i < 4; ++i)
			uv[i] = Vector2.zero;
		Texture texture = GetWidgetTexture();
		if (texture != null)
		{
			float p = atlas != null ? atlas.GetPixelSize() : 1;
			Rect o = outerTexRect, n = innerTexRect;
			float bl = n.x - o.x;
			float br = (o.x + o.width) - (n.x + n.width);
			float bt = (n.y + n.height) - (o.y + o.height);
			float bb = o.y - n.y;
			Vector3 s = GetOwnTransform().localScale;
			float kx = Mathf.Max(0, s.x) / texture.width;
			float ky = Mathf.Max(0, s.y) / texture.height;
			Vector2 tl = new Vector2(BorderFraction(bl, p, kx), BorderFraction(bt, p, ky));
			Vector2 brv = new Vector2(BorderFraction(br, p, kx), BorderFraction(bb, p, ky));
			int code = (int)pivot;
			if (code == 2 || code == 5 || code == 8)
			{
				xs[0] = Mathf.Min(0, 1 - (brv.x + tl.x));
				xs[1] = xs[0] + tl.x;
				xs[2] = xs[0] + Mathf.Max(tl.x, 1 - brv.x);
				xs[3] = xs[0] + Mathf.Max(tl.x + brv.x, 1);
			}
			else
			{
				xs[1] = tl.x;
				xs[2] = Mathf.Max(tl.x, 1 - brv.x);
				xs[3] = Mathf.Max(tl.x + brv.x, 1);
			}
			if (code == 6 || code == 7 || code == 8)
			{
				ys[0] = Mathf.Max(0, -1 - (brv.y + tl.y));
				ys[1] = ys[0] + tl.y;
				ys[2] = ys[0] + Mathf.Min(tl.y, -1 - brv.y);
				ys[3] = ys[0] + Mathf.Min(tl.y + brv.y, -1);
			}
			else
			{
				ys[1] = tl.y;
				ys[2] = Mathf.Min(tl.y, -1 - brv.y);
				ys[3] = Mathf.Min(tl.y + brv.y, -1);
			}
			uv[0] = new Vector2(o.x, o.y + o.height);
			uv[1] = new Vector2(n.x, n.y + n.height);
			uv[2] = new Vector2(n.x + n.width, n.y);
			uv[3] = new Vector2(o.x + o.width, o.y);
		}
		Color32 c = VertexColour();
		for (int x = 0; x < 3; ++x)
			for (int y = 0; y < 3; ++y)
			{
				if (x == 1 && y == 1 && !drawCentre)
					continue;
				AppendQuad(vertices, uvs, colours, xs[x], ys[y], xs[x + 1], ys[y + 1], uv[x].x, uv[y].y, uv[x + 1].x, uv[y + 1].y, c);
			}
	}
}
