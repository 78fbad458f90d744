using OrvexEngine;

// Fills the widget's rectangle with copies of a sprite's centre at the sprite's own pixel size,
// row by row from the top left; the last column and row are cut at the right and bottom edges.
public class UITileSprite : UISlicedSprite
{
	// Tiles below 1 % of the widget are drawn at 1 %, which bounds the mesh at 101 x 101 quads.
	const float MinimumTile = 0.01f;

	public override Vector4 GetEdgeSizes() { return Vector4.zero; }

	public override void SnapToPixels()
	{
		Transform t = GetOwnTransform();
		Vector3 p = t.localPosition;
		t.localPosition = new Vector3(Mathf.RoundToInt(p.x), Mathf.RoundToInt(p.y), Mathf.RoundToInt(p.z));
		Vector3 s = t.localScale;
		t.localScale = new Vector3(Mathf.RoundToInt(s.x), Mathf.RoundToInt(s.y), 1);
	}

	public override void FillGeometry(UIKitList<Vector3> vertices, UIKitList<Vector2> uvs, UIKitList<Color32> colours)
	{
		Material m = GetMaterial();
		Texture texture = m != null ? m.mainTexture : null;
		if (texture == null)
			return;
		Rect r = innerCopy;
		if (atlas != null && atlas.GetUnits() == UIAtlasUnits.UvUnits)
			r = UIKitTools.UvRectToPixels(r, texture.width, texture.height, true);
		Vector3 s = GetOwnTransform().localScale;
		float p = atlas != null ? atlas.GetPixelSize() : 1;
		float tx = Mathf.Abs(r.width / s.x) * p;
		float ty = Mathf.Abs(r.height / s.y) * p;
		if (tx < MinimumTile || ty < MinimumTile)
		{
			LogStub.LogSecond("The tiles of " + name + " are too small; they are drawn at one hundredth of the sprite");
			tx = MinimumTile;
			ty = MinimumTile;
		}
		Vector2 min = new Vector2(r.x / texture.width, r.y / texture.height);
		Vector2 max = new Vector2((r.x + r.width) / texture.width, (r.y + r.height) / texture.height);
		Color32 c = VertexColour();
		for (float y = 0; y < 1; y += ty)
		{
			float y2 = y + ty;
			float cy = max.y;
			if (y2 > 1)
			{
				cy = min.y + (max.y - min.y) * (1 - y) / (y2 - y);
				y2 = 1;
			}
			float cx = max.x;
			for (float x = 0; x < 1; x += tx)
			{
				float x2 = x + tx;
				if (x2 > 1)
				{
					cx = min.x + (max.x - min.x) * (1 - x) / (x2 - x);
					x2 = 1;
				}
				vertices.Add(new Vector3(x2, -y, 0));
				vertices.Add(new Vector3(x2, -y2, 0));
				vertices.Add(new Vector3(x, -y2, 0));
				vertices.Add(new Vector3(x, -y, 0));
				uvs.Add(new Vector2(cx, 1 - min.y));
				uvs.Add(new Vector2(cx, 1 - cy));
				uvs.Add(new Vector2(min.x, 1 - cy));
				uvs.Add(new Vector2(min.x, 1 - min.y));
				colours.Add(c);
				colours.Add(c);
				colours.Add(c);
				colours.Add(c);
			}
		}
	}
}
