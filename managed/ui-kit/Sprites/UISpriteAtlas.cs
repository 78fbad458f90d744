using System;
using System.Collections.Generic;
using OrvexEngine;
using Object = OrvexEngine.Object;

public enum UIAtlasUnits
{
	PixelUnits = 0,
	UvUnits = 1,
}

// One named image of an atlas: its full rectangle, its nine-slice centre and the margins
// trimmed from it (fractions of the sprite's size).
[Serializable]
public class UIAtlasSprite
{
	public string name = "";
	public Rect outer = new Rect(0, 0, 1, 1);
	public Rect inner = new Rect(0, 0, 1, 1);
	public float padLeft;
	public float padRight;
	public float padTop;
	public float padBottom;

	public bool HasAnyPad() { return padLeft != 0 || padRight != 0 || padTop != 0 || padBottom != 0; }
}

// One texture packed with named images. Every query answers from the end of the replacement
// chain, so a whole screen switches atlases through one reference.
public class UISpriteAtlas : MonoBehaviour
{
	public const string premultipliedShaderMarker = "Premultiplied";
	// Longer chains are treated as broken: stored data can hold a loop the setter never made.
	const int longestChain = 64;

	[SerializeField] Material material;
	[SerializeField] List<UIAtlasSprite> sprites = new List<UIAtlasSprite>();
	[SerializeField] UISpriteAtlas replacement;
	[SerializeField] UIAtlasUnits coordinates = UIAtlasUnits.PixelUnits;
	[SerializeField] float pixelScale = 1;
	[NonSerialized] int premultipliedState = -1;

	// The atlas that answers for this one: the end of the replacement chain.
	UISpriteAtlas Target()
	{
		UISpriteAtlas atlas = this;
		for (int i = 0; i < longestChain && atlas.replacement != null; ++i)
			atlas = atlas.replacement;
		return atlas;
	}

	public Material GetAtlasMaterial() { return Target().material; }

	public void SetAtlasMaterial(Material value)
	{
		UISpriteAtlas atlas = Target();
		if (atlas.material == null)
		{
			atlas.premultipliedState = 0;
			atlas.material = value;
			return;
		}
		atlas.RefreshUsers();
		atlas.premultipliedState = -1;
		atlas.material = value;
		atlas.RefreshUsers();
	}

	public bool GetPremultipliedAlpha()
	{
		UISpriteAtlas atlas = Target();
		if (atlas.premultipliedState == -1)
		{
			Material m = atlas.material;
			atlas.premultipliedState = m != null && m.shader != null && m.shader.name.Contains(premultipliedShaderMarker) ? 1 : 0;
		}
		return atlas.premultipliedState == 1;
	}

	public List<UIAtlasSprite> GetSprites() { return Target().sprites; }

	public void SetSprites(List<UIAtlasSprite> value) { Target().sprites = value; }

	public Texture GetTexture()
	{
		Material m = GetAtlasMaterial();
		return m != null ? m.mainTexture : null;
	}

	public UIAtlasUnits GetUnits() { return Target().coordinates; }

	public void SetUnits(UIAtlasUnits mode)
	{
		UISpriteAtlas atlas = Target();
		if (atlas.coordinates == mode)
			return;
		Texture texture = atlas.material != null ? atlas.material.mainTexture : null;
		if (texture == null)
		{
			LogStub.LogThird("An atlas without a texture keeps its units");
			return;
		}
		atlas.coordinates = mode;
		int width = texture.width, height = texture.height;
		foreach (UIAtlasSprite s in atlas.sprites)
		{
			if (mode == UIAtlasUnits.UvUnits)
			{
				s.outer = UIKitTools.PixelRectToUv(s.outer, width, height);
				s.inner = UIKitTools.PixelRectToUv(s.inner, width, height);
			}
			else
			{
				s.outer = UIKitTools.UvRectToPixels(s.outer, width, height, true);
				s.inner = UIKitTools.UvRectToPixels(s.inner, width, height, true);
			}
		}
	}

	public float GetPixelSize() { return Target().pixelScale; }

	public void SetPixelSize(float value)
	{
		UISpriteAtlas atlas = Target();
		value = Mathf.Clamp(value, 0.25f, 4);
		if (atlas.pixelScale == value)
			return;
		atlas.pixelScale = value;
		atlas.RefreshUsers();
	}

	public UISpriteAtlas GetReplacement() { return replacement; }

	// A replacement that would lead back to this atlas, over any number of steps, is cut
	// where it would close the loop.
	public void SetReplacement(UISpriteAtlas value)
	{
		if (value == this)
			value = null;
		if (value == replacement)
			return;
		if (value != null)
			for (UISpriteAtlas a = value; a != null; a = a.replacement)
				if (a.replacement == this)
				{
					a.SetReplacement(null);
					break;
				}
		if (replacement != null)
			RefreshUsers();
		replacement = value;
		RefreshUsers();
	}

	public UIAtlasSprite FindSprite(string spriteName)
	{
		if (string.IsNullOrEmpty(spriteName))
		{
			LogStub.LogSecond("An atlas was asked for a sprite without a name");
			return null;
		}
		foreach (UIAtlasSprite s in GetSprites())
			if (s != null && !string.IsNullOrEmpty(s.name) && string.Equals(s.name, spriteName, StringComparison.Ordinal))
				return s;
		return null;
	}

	public List<string> ListSpriteNames() { return ListSpriteNames(null); }

	public List<string> ListSpriteNames(string filter)
	{
		List<string> names = new List<string>();
		List<UIAtlasSprite> list = GetSprites();
		if (string.IsNullOrEmpty(filter))
		{
			foreach (UIAtlasSprite s in list)
				if (s != null && !string.IsNullOrEmpty(s.name))
					names.Add(s.name);
			return names;
		}
		foreach (UIAtlasSprite s in list)
		{
			if (s != null && s.name != null && string.Equals(s.name, filter, StringComparison.OrdinalIgnoreCase))
			{
				names.Add(s.name);
				return names;
			}
		}
		List<string> words = new List<string>();
		foreach (string word in filter.Split(' '))
			if (word.Length > 0)
				words.Add(word.ToLowerInvariant());
		foreach (UIAtlasSprite s in list)
		{
			if (s == null || string.IsNullOrEmpty(s.name))
				continue;
			string lower = s.name.ToLowerInvariant();
			bool all = true;
			foreach (string word in words)
				all &= lower.Contains(word);
			if (all)
				names.Add(s.name);
		}
		return names;
	}

	public bool References(UISpriteAtlas other)
	{
		if (other == null)
			return false;
		UISpriteAtlas atlas = this;
		for (int i = 0; i <= longestChain && atlas != null; ++i, atlas = atlas.replacement)
			if (atlas == other)
				return true;
		return false;
	}

	public static bool CheckIfRelated(UISpriteAtlas a, UISpriteAtlas b)
	{
		if (a == null || b == null)
			return false;
		return a == b || a.References(b) || b.References(a);
	}

	public void RefreshUsers() { RefreshUsers(0); }

	void RefreshUsers(int depth)
	{
		if (replacement != null && depth < longestChain)
			replacement.RefreshUsers(depth + 1);
		foreach (UISprite sprite in UIKitTools.AllSceneComponents<UISprite>())
		{
			if (sprite == null || !CheckIfRelated(sprite.GetAtlas(), this))
				continue;
			UISpriteAtlas kept = sprite.GetAtlas();
			sprite.SetAtlas(null);
			sprite.SetAtlas(kept);
		}
		// Fonts are searched among all loaded objects: a font kept only as an asset (a prefab's)
		// is outside the scene search, and its labels and its image rectangle follow it.
		foreach (Object found in Resources.FindObjectsOfTypeAll(typeof(UIBitmapFont)))
		{
			UIBitmapFont font = found as UIBitmapFont;
			if (font == null || !CheckIfRelated(font.GetAtlas(), this))
				continue;
			UISpriteAtlas kept = font.GetAtlas();
			font.SetAtlas(null);
			font.SetAtlas(kept);
		}
		foreach (UITextWidget label in UIKitTools.AllSceneComponents<UITextWidget>())
		{
			UIBitmapFont font = label != null ? label.GetFont() : null;
			if (font == null || !CheckIfRelated(font.GetAtlas(), this))
				continue;
			label.SetFont(null);
			label.SetFont(font);
		}
	}

	public static int CompareNames(string a, string b) { return string.Compare(a, b); }
}
