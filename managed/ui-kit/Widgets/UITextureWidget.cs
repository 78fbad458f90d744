using OrvexEngine;

// Draws a whole texture, or a part of it in texture coordinates, as one quad without an atlas.
// Given a texture and no material it makes a material of its own, which it destroys with
// itself or when another material replaces it.
public class UITextureWidget : UIWidget
{
	public const string defaultShaderName = "UIKit/Transparent Colored";

	[SerializeField] protected Shader shader;
	[SerializeField] protected Texture texture;
	[System.NonSerialized] Material ownMaterial;
	[SerializeField] protected Rect texRect = new Rect(0, 0, 1, 1);
	[System.NonSerialized] bool buildingMaterial;
	[System.NonSerialized] int premultipliedState = -1;

	public Rect GetTexRect() { return texRect; }

	public void SetTexRect(Rect value)
	{
		if (texRect != value)
		{
			texRect = value;
			MarkChanged();
		}
	}

	public Shader GetShader()
	{
		if (shader == null)
		{
			Material m = GetMaterial();
			if (m != null)
				shader = m.shader;
		}
		if (shader == null)
			shader = Shader.Find(defaultShaderName);
		return shader;
	}

	public void SetShader(Shader value)
	{
		if (shader == value)
			return;
		shader = value;
		Material m = GetMaterial();
		if (m != null)
			m.shader = value;
		premultipliedState = -1;
	}

	public bool OwnsMaterial() { return ownMaterial != null; }

	public bool UsesPremultipliedAlpha()
	{
		if (premultipliedState == -1)
		{
			Material m = GetMaterial();
			bool premultiplied = m != null && m.shader != null && m.shader.name.Contains(UISpriteAtlas.premultipliedShaderMarker);
			premultipliedState = premultiplied ? 1 : 0;
		}
		return premultipliedState == 1;
	}

	Material NewOwnMaterial(Shader from)
	{
		Material m = new Material(from);
		m.hideFlags = HideFlags.DontSave;
		return m;
	}

	// ---- Widget overrides ----

	public override bool GetMaterialLocked() { return true; }

	public override Material GetMaterial()
	{
		if (!buildingMaterial && material == null)
		{
			// The base setter asks for the material again while it installs the new one.
			buildingMaterial = true;
			Texture main = GetWidgetTexture();
			if (main != null)
			{
				if (shader == null)
					shader = Shader.Find(defaultShaderName);
				ownMaterial = NewOwnMaterial(shader);
				ownMaterial.mainTexture = main;
				base.SetMaterial(ownMaterial);
				premultipliedState = 0;
			}
			buildingMaterial = false;
		}
		return material;
	}

	public override void SetMaterial(Material value)
	{
		if (ownMaterial != null && ownMaterial != value)
		{
			UIKitTools.DestroyObject(ownMaterial);
			ownMaterial = null;
		}
		base.SetMaterial(value);
		premultipliedState = -1;
	}

	public override Texture GetWidgetTexture() { return texture != null ? texture : base.GetWidgetTexture(); }

	public override void SetWidgetTexture(Texture value)
	{
		if (panel != null && material != null)
			panel.UnregisterWidget(this);
		if (material == null)
		{
			ownMaterial = NewOwnMaterial(GetShader());
			material = ownMaterial;
		}
		panel = null;
		cachedTexture = value;
		texture = value;
		material.mainTexture = value;
		if (enabled)
			CreatePanel();
	}

	public override void SnapToPixels()
	{
		Texture t = GetWidgetTexture();
		if (t != null)
			GetOwnTransform().localScale = new Vector3(t.width * texRect.width, t.height * texRect.height, 1);
		base.SnapToPixels();
	}

	public override void FillGeometry(UIKitList<Vector3> vertices, UIKitList<Vector2> uvs, UIKitList<Color32> colours)
	{
		float right = texRect.x + texRect.width, top = texRect.y + texRect.height;
		vertices.Add(new Vector3(1, 0, 0));
		vertices.Add(new Vector3(1, -1, 0));
		vertices.Add(new Vector3(0, -1, 0));
		vertices.Add(new Vector3(0, 0, 0));
		uvs.Add(new Vector2(right, top));
		uvs.Add(new Vector2(right, texRect.y));
		uvs.Add(new Vector2(texRect.x, texRect.y));
		uvs.Add(new Vector2(texRect.x, top));
		Color c = color;
		UIRenderPanel p = GetPanel();
		if (p != null)
			c.a *= p.opacity;
		if (UsesPremultipliedAlpha())
			c = UIKitTools.PremultiplyAlpha(c);
		Color32 c32 = c;
		for (int i = 0; i < 4; ++i)
			colours.Add(c32);
	}

	public override void OnDestroy()
	{
		base.OnDestroy();
		UIKitTools.DestroyObject(ownMaterial);
		ownMaterial = null;
	}
}
