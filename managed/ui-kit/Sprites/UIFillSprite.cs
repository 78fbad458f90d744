using OrvexEngine;

// Draws the part of an atlas sprite given by a fill amount: a strip that grows across or up,
// or a pie that sweeps round a corner, the middle of the left edge or the centre.
public class UIFillSprite : UISprite
{
	public enum FillShape
	{
		Horizontal = 0,
		Vertical = 1,
		QuarterRadial = 2,
		HalfRadial = 3,
		FullRadial = 4,
	}

	[SerializeField] protected FillShape fillShape = FillShape.FullRadial;
	[SerializeField] protected float fillAmount = 1.0f;
	[SerializeField] protected bool reversed;

	// Row r maps the unit square onto the quarter that the full turn fills r-th: top right,
	// bottom right, bottom left, top left (in the pie frame, where (0, 0) is the quad's top-right
	// corner and (1, 1) its bottom-left), so the fill runs clockwise from the top, or the other
	// way when reversed, and every quarter starts at the edge where the previous one ended.
	static readonly float[] QuadrantTable = {
		0.5f, 0.0f, 0.0f, 0.5f,
		0.5f, 0.0f, 0.5f, 1.0f,
		1.0f, 0.5f, 0.5f, 1.0f,
		1.0f, 0.5f, 0.0f, 0.5f,
	};

	const float QuarterTurn = 1.5707964f;

	public FillShape GetFillShape() { return fillShape; }

	public void SetFillShape(FillShape value)
	{
		if (fillShape != value)
		{
			fillShape = value;
			changed = true;
		}
	}

	public float GetFillAmount() { return fillAmount; }

	public void SetFillAmount(float value)
	{
		float v = Mathf.Clamp01(value);
		if (fillAmount != v)
		{
			fillAmount = v;
			changed = true;
		}
	}

	public bool GetReversed() { return reversed; }

	public void SetReversed(bool value)
	{
		if (reversed != value)
		{
			reversed = value;
			changed = true;
		}
	}

	// Cuts a quad for a quarter-turn fill, in place; corner 2 is the apex and stays fixed.
	public static bool CutQuarter(Vector2[] xy, Vector2[] uv, float fill, bool inv)
	{
		if (fill < 0.001f)
			return false;
		if (!inv && fill > 0.999f)
			return true;
		float angle = Mathf.Clamp01(fill);
		if (!inv)
			angle = 1 - angle;
		angle *= QuarterTurn;
		float s = Mathf.Sin(angle);
		float c = Mathf.Cos(angle);
		if (c < s)
		{
			c *= 1 / s;
			s = 1;
			if (!inv)
			{
				xy[0].y = Mathf.Lerp(xy[2].y, xy[0].y, c);
				xy[3].y = xy[0].y;
				uv[0].y = Mathf.Lerp(uv[2].y, uv[0].y, c);
				uv[3].y = uv[0].y;
			}
		}
		else if (s < c)
		{
			s *= 1 / c;
			c = 1;
			if (inv)
			{
				xy[0].x = Mathf.Lerp(xy[2].x, xy[0].x, s);
				xy[1].x = xy[0].x;
				uv[0].x = Mathf.Lerp(uv[2].x, uv[0].x, s);
				uv[1].x = uv[0].x;
			}
		}
		else
		{
			s = 1;
			c = 1;
		}
		if (!inv)
		{
			xy[3].x = Mathf.Lerp(xy[2].x, xy[0].x, s);
			uv[3].x = Mathf.Lerp(uv[2].x, uv[0].x, s);
		}
		else
		{
			xy[1].y = Mathf.Lerp(xy[2].y, xy[0].y, c);
			uv[1].y = Mathf.Lerp(uv[2].y, uv[0].y, c);
		}
		return true;
	}

	// Rotates a corner array by whole steps, each swapping x and y as it goes.
	public static void TurnCorners(Vector2[] v, int steps)
	{
		for (int i = 0; i < steps; ++i)
		{
			Vector2 t = v[3];
			v[3] = new Vector2(v[2].y, v[2].x);
			v[2] = new Vector2(v[1].y, v[1].x);
			v[1] = new Vector2(v[0].y, v[0].x);
			v[0] = new Vector2(t.y, t.x);
		}
	}

	static Vector2[] UnitCorners()
	{
		return new Vector2[] { new Vector2(0, 0), new Vector2(0, 1), new Vector2(1, 1), new Vector2(1, 0) };
	}

	public override void FillGeometry(UIKitList<Vector3> vertices, UIKitList<Vector2> uvs, UIKitList<Color32> colours)
	{
		float x0 = 0, y0 = 0, x1 = 1, y1 = -1;
		Rect r = outerTexRect;
		float ul = r.x, vb = r.y, ur = r.x + r.width, vt = r.y + r.height;
		if (fillShape == FillShape.Horizontal || fillShape == FillShape.Vertical)
		{
			float a = fillAmount;
			float du = (ur - ul) * a;
			float dv = (vt - vb) * a;
			if (fillShape == FillShape.Horizontal)
			{
				if (reversed) { x0 = 1 - a; ul = ur - du; }
				else { x1 = a; ur = ul + du; }
			}
			else
			{
				if (reversed) { y1 = -a; vb = vt - dv; }
				else { y0 = -(1 - a); vt = vb + dv; }
			}
		}
		Vector2[] xy = { new Vector2(x1, y0), new Vector2(x1, y1), new Vector2(x0, y1), new Vector2(x0, y0) };
		Vector2[] uv = { new Vector2(ur, vt), new Vector2(ur, vb), new Vector2(ul, vb), new Vector2(ul, vt) };
		Color32 c = VertexColour();
		switch (fillShape)
		{
			case FillShape.QuarterRadial:
				if (!CutQuarter(xy, uv, fillAmount, reversed))
					return;
				break;
			case FillShape.HalfRadial:
				FillHalves(xy, uv, c, vertices, uvs, colours);
				return;
			case FillShape.FullRadial:
				FillQuarters(xy, uv, c, vertices, uvs, colours);
				return;
		}
		for (int i = 0; i < 4; ++i)
		{
			vertices.Add(new Vector3(xy[i].x, xy[i].y, 0));
			uvs.Add(uv[i]);
			colours.Add(c);
		}
	}

	void FillHalves(Vector2[] xy, Vector2[] uv, Color32 c, UIKitList<Vector3> vertices, UIKitList<Vector2> uvs, UIKitList<Color32> colours)
	{
		for (int side = 0; side < 2; ++side)
		{
			Vector2[] oxy = UnitCorners();
			Vector2[] ouv = UnitCorners();
			int steps = reversed ? side : 1 - side;
			TurnCorners(oxy, steps);
			TurnCorners(ouv, steps);
			float a, b;
			if (side == 1) { a = reversed ? 0.5f : 1.0f; b = reversed ? 1.0f : 0.5f; }
			else { a = reversed ? 1.0f : 0.5f; b = reversed ? 0.5f : 1.0f; }
			for (int i = 1; i <= 2; ++i)
			{
				oxy[i].y = Mathf.Lerp(a, b, oxy[i].y);
				ouv[i].y = Mathf.Lerp(a, b, ouv[i].y);
			}
			AppendPiece(xy, uv, oxy, ouv, fillAmount * 2 - side, side % 2 == 1, c, vertices, uvs, colours);
		}
	}

	void FillQuarters(Vector2[] xy, Vector2[] uv, Color32 c, UIKitList<Vector3> vertices, UIKitList<Vector2> uvs, UIKitList<Color32> colours)
	{
		float[] table = (float[])QuadrantTable.Clone();
		for (int q = 0; q < 4; ++q)
		{
			Vector2[] oxy = UnitCorners();
			Vector2[] ouv = UnitCorners();
			int steps = reversed ? q : (q < 3 ? 3 - q : 0);
			TurnCorners(oxy, steps);
			TurnCorners(ouv, steps);
			int row = reversed ? 3 - q : q;
			float xa = table[4 * row], xb = table[4 * row + 1], ya = table[4 * row + 2], yb = table[4 * row + 3];
			for (int i = 0; i < 4; ++i)
			{
				oxy[i] = new Vector2(Mathf.Lerp(xa, xb, oxy[i].x), Mathf.Lerp(ya, yb, oxy[i].y));
				ouv[i] = new Vector2(Mathf.Lerp(xa, xb, ouv[i].x), Mathf.Lerp(ya, yb, ouv[i].y));
			}
			AppendPiece(xy, uv, oxy, ouv, fillAmount * 4 - q, q % 2 == 1, c, vertices, uvs, colours);
		}
	}

	// One cut piece of the pie, mapped from the unit frame onto the quad; the winding follows
	// the piece's parity so that mirrored pieces face the same way.
	void AppendPiece(Vector2[] xy, Vector2[] uv, Vector2[] oxy, Vector2[] ouv, float f, bool odd, Color32 c,
		UIKitList<Vector3> vertices, UIKitList<Vector2> uvs, UIKitList<Color32> colours)
	{
		if (!CutQuarter(oxy, ouv, f, !odd))
			return;
		if (reversed)
			odd = !odd;
		for (int k = 0; k < 4; ++k)
		{
			int i = odd ? k : 3 - k;
			vertices.Add(new Vector3(Mathf.Lerp(xy[0].x, xy[2].x, oxy[i].x), Mathf.Lerp(xy[0].y, xy[2].y, oxy[i].y), 0));
			uvs.Add(new Vector2(Mathf.Lerp(uv[0].x, uv[2].x, ouv[i].x), Mathf.Lerp(uv[0].y, uv[2].y, ouv[i].y)));
			colours.Add(c);
		}
	}
}
