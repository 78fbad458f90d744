using System.Collections.Generic;
using System.Globalization;
using OrvexEngine;
using tessmar.display;

namespace tessmar.swf
{
    // The run style of one character of markup text: its colour, or the clip embedded there.
    public class TextGroup
    {
        public string embedName;
        public SwfRootClip embedClip;
        public Color colour = new Color(1, 1, 1, 1);
        public bool embedStart = true;

        public TextGroup Copy()
        {
            TextGroup copy = new TextGroup();
            copy.embedName = embedName;
            copy.embedClip = embedClip;
            copy.colour = colour;
            copy.embedStart = embedStart;
            return copy;
        }
    }

    // A rich text display whose text is markup: tint elements colour their text, embed
    // elements place a movie clip at their first character.
    public class MarkupTextDisplay : RichTextDisplay
    {
        public List<TextGroup> groups = new List<TextGroup>();
        public Dictionary<int, TextGroup> embedsByQuad;
        public string plainText = "";
        public TextGroup currentGroup;

        const string WrapperName = "markup";

        public override void OnTextReplaced()
        {
            RemoveEmbeds(0);
            plainText = "";
            groups.Clear();
            if (text.Length > 0)
                Parse(text);
            text = plainText;
        }

        // Text the reader rejects is shown as it stands, in the default style.
        void Parse(string markup)
        {
            IMarkupReader reader = MarkupReaders.Reader();
            if (reader == null)
            {
                ShowAsPlainText(markup);
                return;
            }
            string error;
            MarkupNode root = reader.Read("<" + WrapperName + ">" + markup + "</" + WrapperName + ">", out error);
            if (root == null)
            {
                Debug.LogWarning("Text '" + name + "' is not well-formed markup, shown as plain text: " + error);
                ShowAsPlainText(markup);
                return;
            }
            TextGroup baseGroup = new TextGroup();
            foreach (MarkupNode child in root.children)
                ProcessNode(child, baseGroup);
        }

        void ShowAsPlainText(string markup)
        {
            currentGroup = new TextGroup();
            plainText = markup;
            for (int i = 0; i < markup.Length; ++i)
                groups.Add(currentGroup);
        }

        void ProcessNode(MarkupNode node, TextGroup inherited)
        {
            TextGroup g = inherited.Copy();
            currentGroup = g;
            if (node.name == "tint" && node.rgb != null)
                ApplyColour(g, node.rgb);
            else if (node.name == "embed" && node.src != null)
                g.embedName = node.src;
            string value = node.value;
            if (!string.IsNullOrEmpty(value))
            {
                plainText += value;
                for (int i = 0; i < value.Length; ++i)
                {
                    groups.Add(g);
                    if (g.embedName != null)
                    {
                        g = g.Copy();
                        g.embedStart = false;
                    }
                }
            }
            foreach (MarkupNode child in node.children)
                ProcessNode(child, g);
        }

        // Six hexadecimal digits, with or without "#"; anything else leaves the colour.
        static void ApplyColour(TextGroup g, string value)
        {
            if (value.StartsWith("#"))
                value = value.Substring(1);
            int n;
            if (!int.TryParse(value, NumberStyles.AllowHexSpecifier, CultureInfo.InvariantCulture, out n))
            {
                Debug.LogWarning("Markup colour '" + value + "' is not hexadecimal");
                return;
            }
            g.colour = new Color(((n >> 16) & 255) / 255.0f, ((n >> 8) & 255) / 255.0f, (n & 255) / 255.0f, 1);
        }

        // The clips of the groups from `first` on leave the glyph layer and are forgotten.
        void RemoveEmbeds(int first)
        {
            embedsByQuad = null;
            for (int i = first; i < groups.Count; ++i)
            {
                TextGroup g = groups[i];
                if (g.embedClip != null && g.embedStart)
                {
                    glyphLayer.DetachChild(g.embedClip);
                    g.embedClip = null;
                }
            }
        }

        public override void AppendCharacter(char c)
        {
            groups.Add(currentGroup != null ? currentGroup : new TextGroup());
            base.AppendCharacter(c);
        }

        public override void DeleteLastCharacter()
        {
            base.DeleteLastCharacter();
            if (groups.Count == 0)
                return;
            RemoveEmbeds(groups.Count - 1);
            groups.RemoveAt(groups.Count - 1);
        }

        public override float PlaceGlyph(float x, char c, int index, bool draw)
        {
            if (!lineVisible || (style.clipToWidth && x > boxWidth))
                draw = false;
            TextGroup g = index >= 0 && index < groups.Count ? groups[index] : null;
            if (g == null || g.embedName == null)
                return PlaceStyledGlyph(x, c, draw, g != null ? g.colour : style.colour);
            if (!g.embedStart)
                return x;
            // One clip per embed, kept across layout passes.
            if (g.embedClip == null)
            {
                g.embedClip = new SwfRootClip(new SwfMovieReference(g.embedName));
                Debug.Log("Markup text embeds '" + g.embedName + "'");
            }
            if (g.embedClip.parent != glyphLayer)
                glyphLayer.AttachChild(g.embedClip);
            embedsByQuad[lineQuads.Count - 1] = g;
            return (float)((double)x + g.embedClip.width);
        }

        // The pen x is unscaled here: the glyph scale applies to the quad alone.
        float PlaceStyledGlyph(float x, char c, bool draw, Color colour)
        {
            BitmapFontCharInfo glyph;
            float unresolved;
            if (!ResolveGlyph(x, c, false, out glyph, out unresolved))
                return unresolved;
            float k = layoutFont.glyphScale;
            float bearing = TakeLineStartBearing(glyph);
            if (draw)
                DrawGlyph(glyph, (float)((double)x * k - bearing), k, colour);
            return (float)((double)x + GlyphAdvance(glyph) + style.letterSpacing);
        }

        public override void BeginLine()
        {
            PositionEmbeds();
            base.BeginLine();
            embedsByQuad = new Dictionary<int, TextGroup>();
        }

        public override float BreakLine(float x)
        {
            float result = base.BreakLine(x);
            PositionEmbeds();
            return result;
        }

        // An embed goes right after the glyph quad before it; one at a line's start stays put.
        public void PositionEmbeds()
        {
            if (embedsByQuad == null)
                return;
            foreach (KeyValuePair<int, TextGroup> entry in embedsByQuad)
            {
                if (entry.Key < 0 || entry.Key >= lineQuads.Count || entry.Value.embedClip == null)
                    continue;
                GraphicsQuad quad = lineQuads[entry.Key];
                entry.Value.embedClip.x = (float)((double)quad.rect.x + quad.width);
                entry.Value.embedClip.y = quad.rect.y;
            }
        }
    }
}
