using System.Text;
using OrvexEngine;

namespace UiKitFixtures
{
	// A 2,000-character page wrapped and printed by the kit's font, and the plain loop it is
	// measured against: the page wrapped to the same width by a plain greedy pass, then each
	// glyph looked up and its quad appended to the same lists.
	public static class TextLoops
	{
		static UIBitmapFont font;
		static string page;
		static BMGlyph[] plainTable;
		static readonly UIKitList<Vector3> verts = new UIKitList<Vector3>();
		static readonly UIKitList<Vector2> uvs = new UIKitList<Vector2>();
		static readonly UIKitList<Color32> cols = new UIKitList<Color32>();

		public static void Setup()
		{
			font = KitFonts.Font("dejavu");
			string[] words = { "the", "quick", "brown", "fox", "jumps", "over", "a", "lazy", "dog", "while", "seven", "wizards", "hum" };
			StringBuilder text = new StringBuilder();
			for (int i = 0; text.Length < 2000; ++i)
				text.Append(words[(i * 7) % words.Length]).Append(i % 17 == 16 ? '\n' : ' ');
			page = text.ToString(0, 2000);
			plainTable = new BMGlyph[char.MaxValue + 1];
			foreach (BMGlyph g in font.GetFontData().glyphs)
				if (g.index >= 0 && g.index <= char.MaxValue)
					plainTable[g.index] = g;
		}

		static void ClearLists()
		{
			verts.Clear();
			uvs.Clear();
			cols.Clear();
		}

		// Wrapped to 20 lines' width (about 320 pixels), then printed.
		public static int WrapAndPrint()
		{
			ClearLists();
			string wrapped = font.BreakLines(page, 20, 0, false, UIBitmapFont.SymbolMode.Off);
			font.EmitTextQuads(wrapped, Color.white, verts, uvs, cols, false, UIBitmapFont.SymbolMode.Off, UIBitmapFont.LineAlignment.Left, 0, false);
			return verts.size;
		}

		// The same page wrapped plainly (greedy, breaking at the last space before the width)
		// and each glyph looked up in a table indexed by its character, kerned and its quad appended.
		public static int PlainLoop()
		{
			ClearLists();
			UIBitmapFontData data = font.GetFontData();
			string wrapped = PlainWrap(Mathf.RoundToInt(20 * data.lineHeight));
			Color32 white = new Color32(255, 255, 255, 255);
			float scale = 1.0f / data.lineHeight, invX = 1.0f / data.imageWidth, invY = 1.0f / data.imageHeight;
			int x = 0, y = 0, previous = 0;
			for (int i = 0; i < wrapped.Length; ++i)
			{
				char c = wrapped[i];
				if (c == '\n')
				{
					x = 0;
					y += data.lineHeight;
					previous = 0;
					continue;
				}
				BMGlyph g = plainTable[c];
				if (g == null)
					continue;
				if (previous != 0)
					x += g.KerningFor(previous);
				previous = c;
				if (c == ' ')
				{
					x += g.advance;
					continue;
				}
				float x0 = scale * (x + g.xOffset), y0 = -scale * (y + g.yOffset);
				float x1 = x0 + scale * g.width, y1 = y0 - scale * g.height;
				float u0 = invX * g.x, v0 = 1 - invY * g.y, u1 = u0 + invX * g.width, v1 = v0 - invY * g.height;
				verts.Add(new Vector3(x1, y0, 0));
				verts.Add(new Vector3(x1, y1, 0));
				verts.Add(new Vector3(x0, y1, 0));
				verts.Add(new Vector3(x0, y0, 0));
				uvs.Add(new Vector2(u1, v0));
				uvs.Add(new Vector2(u1, v1));
				uvs.Add(new Vector2(u0, v1));
				uvs.Add(new Vector2(u0, v0));
				for (int k = 0; k < 4; ++k)
					cols.Add(white);
				x += g.advance;
			}
			return verts.size;
		}

		static string PlainWrap(int lineWidth)
		{
			StringBuilder wrapped = new StringBuilder(page.Length);
			int width = 0, lastSpace = -1;
			for (int i = 0; i < page.Length; ++i)
			{
				char c = page[i];
				wrapped.Append(c);
				if (c == '\n')
				{
					width = 0;
					lastSpace = -1;
					continue;
				}
				if (c == ' ')
					lastSpace = wrapped.Length - 1;
				BMGlyph g = plainTable[c];
				if (g != null)
					width += g.advance;
				if (width <= lineWidth || lastSpace < 0)
					continue;
				wrapped[lastSpace] = '\n';
				width = 0;
				for (int k = lastSpace + 1; k < wrapped.Length; ++k)
					if ((g = plainTable[wrapped[k]]) != null)
						width += g.advance;
				lastSpace = -1;
			}
			return wrapped.ToString();
		}
	}
}
