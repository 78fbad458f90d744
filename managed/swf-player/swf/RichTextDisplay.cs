using System.Collections;
using System.Collections.Generic;
using OrvexEngine;
using tessmar.display;

namespace tessmar.swf
{
    // A movie's text field drawn from one of its bitmap fonts: every glyph is a textured
    // quad of the glyph layer. Every redraw lays the whole text out again.
    public class RichTextDisplay : TextDisplay
    {
        public SwfMovie movie;
        public SwfFontDefinition font;
        public List<GraphicsQuad> lineQuads;
        public DisplaySprite caretHolder;
        public DisplaySprite glyphLayer;
        public float spaceAdvance;
        public float lineStep;
        public float halfLineStep;
        public float penY;
        public float boxWidth;
        public float boxHeight;
        public bool initialTextPending;
        public Color caretColour = new Color(0, 0, 0, 0);
        public float caretTop;
        public float caretBottom;
        public float lineStartBearing;
        public bool atLineStart;
        public bool lineVisible;
        public bool moreLinesVisible;
        public bool fontColoured;
        // The font of the running layout pass; shrink-to-fit may pass a nearer size.
        protected SwfFontDefinition layoutFont;

        public static bool warnMissingGlyphs;

        // The materials of the field's hit rectangle and of the default caret, made once.
        Material fieldFill;
        Material caretFill;

        const string BlinkEasing = "SineInOut";
        static readonly Color White = new Color(1, 1, 1, 1);

        public RichTextDisplay()
        {
            lineVisible = true;
            moreLinesVisible = true;
            initialTextPending = true;
            fontColoured = false;
            penY = 0;
            lineQuads = new List<GraphicsQuad>();
            caretHolder = new DisplaySprite();
            glyphLayer = new DisplaySprite();
            AttachChild(caretHolder);
            AttachChild(glyphLayer);
            set_caret(caretHolder);
            BlinkOn();
        }

        public void Init(SwfMovie movie, SwfFontDefinition definition, SwfPlacement placement)
        {
            SwfTextProperties properties = placement != null ? placement.textProperties : null;
            TextLayoutStyle s = definition != null ? new TextLayoutStyle(definition) : new TextLayoutStyle();
            if (properties != null)
                s.alignment = properties.alignment;
            SetFont(movie, definition, s);
            if (font == null)
                return;
            fontColoured = font.colouredGlyphs != 0;
            if (fontColoured)
            {
                style.colour = White;
                caretColour = font.colour;
            }
            else if (properties != null)
            {
                caretColour = properties.textColour;
            }
        }

        public void SetFont(SwfMovie m, SwfFontDefinition d, TextLayoutStyle s)
        {
            if (d == null)
                return;
            if (d.referenceMode == 1)
            {
                SwfFontDefinition found = SwfTimelineClip.FindFontDefinition(d.name);
                if (found == null)
                {
                    Debug.LogWarning("Text '" + name + "' names the font '" + d.name + "', which no loaded movie holds");
                    return;
                }
                font = found;
                movie = found.movie;
                TextLayoutStyle kept = new TextLayoutStyle(found);
                kept.alignment = s.alignment;
                s = kept;
            }
            else
            {
                movie = m;
                font = d;
            }
            style = s;
            if (initialTextPending)
            {
                initialTextPending = false;
                set_text(d.initialText);
            }
            // A description that only names another font carries no glyphs of its own: the space
            // width and the caret band are the found font's, measured in its own movie (its
            // bitmaps and format version), the movie its glyphs are drawn from.
            spaceAdvance = SpaceAdvanceOf(font);
            lineStep = (style.size > 0 ? style.size : font.size) + 2.0f;
            halfLineStep = lineStep / 2.0f;
            style.lineHeight = lineStep;
            style.fontIdentifier = d.name;
            MeasureCaretBand();
            if (style.letterSpacing <= 0)
                style.letterSpacing = d.defaultLetterSpacing;
        }

        float SpaceAdvanceOf(SwfFontDefinition f)
        {
            if (f.spaceAdvance > 0)
                return f.spaceAdvance;
            BitmapFontCharInfo space;
            if (!f.glyphs.TryGetValue(' ', out space))
            {
                Debug.LogWarning("Font '" + f.name + "' has no space and no space advance");
                return 1.0f;
            }
            SwfBitmapDefinition bitmap = space.bitmapId >= 0 && movie != null ? movie.GetBitmap(space.bitmapId) : null;
            if (bitmap == null)
                return 1.0f;
            return space.advance != 0 ? space.advance : bitmap.sourceRect.width;
        }

        // The running extremes of the glyphs' ink bands, averaged over the glyphs; without
        // a glyph to measure, the band is the whole line.
        void MeasureCaretBand()
        {
            caretTop = 0;
            caretBottom = lineStep;
            if (movie == null || movie.version < 5)
                return;
            layoutFont = font;
            float k = font.glyphScale;
            float top = lineStep, bottom = 0;
            double sumTop = 0, sumBottom = 0;
            int n = 0;
            foreach (BitmapFontCharInfo g in font.glyphs.Values)
            {
                if (!EnsureGlyphBitmap(g) || g.bitmap == null)
                    continue;
                float inkTop = (float)(((double)g.offsetY + g.bandOffset) * k);
                float inkBottom = (float)(((double)g.offsetY + g.bandOffset + g.height) * k);
                if (inkTop < top)
                    top = inkTop < 0 ? 0 : inkTop;
                if (bottom < inkBottom)
                    bottom = inkBottom;
                sumTop += top;
                sumBottom += bottom;
                n += 1;
            }
            if (n == 0)
                return;
            caretTop = (float)(sumTop / n);
            caretBottom = (float)(sumBottom / n);
        }

        public override void OnSizeChanged() { Redraw(); }

        public override int AcceptEntryKind(int kind)
        {
            entryKind = kind;
            Redraw();
            return kind;
        }

        public override void AttachCaret(DisplayObject newCaret)
        {
            if (caret != null && caret == caretHolder)
                SwfTweenEngine.StopAll(caret);
            if (caret != null && caret.parent != null)
                caret.parent.DetachChild(caret);
            caret = newCaret;
            if (caret != null)
            {
                AttachChild(caret);
                caret.visible = false;
            }
            Redraw();
        }

        public override int ComputeLastScrollLine()
        {
            Redraw();
            lastScrollLine = lineStep > 0 ? (int)System.Math.Ceiling(lineIndex - (double)boxHeight / lineStep) : 0;
            return lastScrollLine;
        }

        public override void Redraw()
        {
            drawList.Clear();
            if (entryKind == TextEntryKind.Editable)
                drawList.AddFilledRect(new Color(0, 0, 0, 0), new Rect(0, 0, naturalWidth, naturalHeight), ref fieldFill);
            lineIndex = allowsLineBreaks ? 0 : 1;
            if (caret != null)
                caret.visible = false;
            boxWidth = explicitSize ? explicitWidth : naturalWidth;
            boxHeight = explicitSize ? explicitHeight : naturalHeight;
            if (boxWidth < 1 || boxHeight < 1)
            {
                glyphLayer.drawList.Clear();
                return;
            }
            if (!style.shrinkToFit)
            {
                LayoutText(font, true);
                return;
            }
            LayoutText(font, false);
            float f = FitScale();
            SwfFontDefinition nearest = style.faceName != null ? SwfTimelineClip.FindNearestFont(style.faceName, style.size * f) : null;
            if (nearest == null)
                nearest = font;
            if (nearest != font)
            {
                LayoutText(nearest, false);
                f = FitScale();
            }
            if (f < 1 && style.alignment == TextAlignment.Center)
            {
                style.alignment = TextAlignment.Left;
                LayoutText(nearest, false);
                style.alignment = TextAlignment.Center;
            }
            scaleX = f;
            scaleY = f;
        }

        public float FitScale()
        {
            SwfRect bounds = glyphLayer.drawList.Bounds();
            float w = bounds.width, h = bounds.height;
            bool wide = w > boxWidth, high = h > boxHeight;
            if (wide && high)
                return System.Math.Min(boxWidth / w, boxHeight / h);
            if (wide)
                return boxWidth / w;
            if (high)
                return boxHeight / h;
            return 1;
        }

        bool Overflows(bool clipBottom)
        {
            return (double)boxHeight + halfLineStep < (double)penY + lineStep && clipBottom && style.clipToWidth;
        }

        char Effective(char c) { return c == '\n' && !allowsLineBreaks ? ' ' : c; }

        static bool Separates(char c) { return c == ' ' || c == '\n'; }

        public virtual void LayoutText(SwfFontDefinition f, bool clipBottom)
        {
            glyphLayer.drawList.Clear();
            atLineStart = true;
            if (f == null)
                return;
            layoutFont = f;
            bool wrap = style.wrapWords;
            penY = 0;
            if (wrap)
                style.clipToWidth = true;
            if (!allowsLineBreaks)
                wrap = false;
            if (allowsLineBreaks)
                lineVisible = firstVisibleLine == 0;
            moreLinesVisible = true;
            float x = 0;
            BeginLine();
            int n = text.Length;
            for (int i = 0; i < n; ++i)
            {
                if (Overflows(clipBottom))
                    moreLinesVisible = lineVisible = false;
                char c = Effective(text[i]);
                if (c == ' ')
                    x = (float)((double)x + spaceAdvance);
                else if (c == '\n')
                    x = BreakLine(x);
                else if (c == '\t')
                    x = (float)((double)x + (double)spaceAdvance * 4);
                else if (!wrap && style.clipToWidth)
                {
                    if (PlaceGlyph(x, c, i, false) < boxWidth)
                        x = PlaceGlyph(x, c, i, true);
                }
                else if (!wrap)
                    x = PlaceGlyph(x, c, i, true);
                else if (!LayOutWord(ref i, ref x, clipBottom))
                    break;
            }
            PlaceCaret(x, clipBottom);
            if (lineQuads.Count > 0)
                BreakLine(x);
            glyphLayer.drawList.RecomputeCorners();
        }

        // One word from i, moved to the next line when it does not fit; false when the
        // text runs past the bottom. i ends on the separator after the word.
        bool LayOutWord(ref int i, ref float x, bool clipBottom)
        {
            int n = text.Length;
            double width = 0;
            for (int j = i; j < n && !Separates(Effective(text[j])); ++j)
                width += (double)PlaceGlyph(x, text[j], i, false) - x;
            bool fits = width <= boxWidth;
            if (fits)
            {
                if (x + width > boxWidth && boxWidth > 0)
                    x = BreakLine(x);
                if (Overflows(clipBottom))
                    return false;
            }
            for (int k = i; k < n; ++k)
            {
                char c = Effective(text[k]);
                if (Separates(c))
                {
                    x = (float)((double)x + spaceAdvance);
                    if (c == '\n')
                        x = BreakLine(x);
                    break;
                }
                if (fits)
                {
                    x = PlaceGlyph(x, text[k], i, true);
                }
                else
                {
                    // Glyphs past the box are skipped but still move the pen.
                    float w = PlaceGlyph(x, text[k], i, false);
                    if (w <= boxWidth)
                        w = PlaceGlyph(x, text[k], i, true);
                    x = w;
                }
                i += 1;
            }
            return true;
        }

        void PlaceCaret(float x, bool clipBottom)
        {
            if (caret == null)
                return;
            if (entryKind != TextEntryKind.Editable)
            {
                caret.visible = false;
                return;
            }
            caret.visible = hasFocus;
            caret.x = x;
            caret.y = penY;
            if (caretHolder != null)
            {
                caretHolder.drawList.Clear();
                caretHolder.drawList.AddFilledRect(White, new Rect(0, caretTop, 2.0f, (float)((double)caretBottom - caretTop)),
                                                   ref caretFill);
                caretHolder.tint = caretColour;
            }
            if (Overflows(clipBottom) || boxWidth < x)
                caret.visible = false;
            if (text.Length == 0 || lineQuads.Count == 0)
            {
                if (style.alignment == TextAlignment.Center)
                    caret.x = (float)((double)caret.x + boxWidth / 2);
                else if (style.alignment == TextAlignment.Right)
                    caret.x = (float)((double)caret.x + boxWidth);
            }
        }

        public virtual void BeginLine() { lineQuads = new List<GraphicsQuad>(); }

        public virtual float BreakLine(float x)
        {
            atLineStart = true;
            if (allowsLineBreaks)
            {
                x = 0;
                lineIndex += 1;
                bool wasVisible = lineVisible;
                if (lineIndex < firstVisibleLine)
                    lineVisible = false;
                else if (moreLinesVisible)
                    lineVisible = true;
                if (lineVisible && wasVisible)
                    penY = (float)((double)penY + lineStep);
            }
            double right = 0;
            foreach (GraphicsQuad q in lineQuads)
                right = System.Math.Max(right, (double)q.rect.x + q.width);
            if (style.alignment == TextAlignment.Center)
            {
                ShiftLine((float)((boxWidth - right) / 2), 0);
                BeginLine();
            }
            else if (style.alignment == TextAlignment.Right)
            {
                float d = (float)(boxWidth - right);
                ShiftLine(d, caret != null ? caret.width : 0);
                BeginLine();
            }
            return x;
        }

        // The caret goes with its line, less its own width on a right-aligned one, and
        // stays visible only while it starts inside the box.
        void ShiftLine(float d, float caretWidth)
        {
            if (d == 0)
                return;
            foreach (GraphicsQuad q in lineQuads)
                q.rect.x = (float)((double)q.rect.x + d);
            if (caret != null && caret.visible)
            {
                caret.x = (float)((double)caret.x + d - caretWidth);
                caret.visible = caret.x < boxWidth;
            }
        }

        public virtual float PlaceGlyph(float x, char c, int index, bool draw)
        {
            if (!lineVisible || (style.clipToWidth && x > boxWidth))
                draw = false;
            BitmapFontCharInfo g;
            float unresolved;
            if (!ResolveGlyph(x, c, warnMissingGlyphs, out g, out unresolved))
                return unresolved;
            float k = layoutFont.glyphScale;
            float bearing = TakeLineStartBearing(g);
            double dx = (double)x + (GlyphMovie().version >= 6 ? g.offsetX : 0);
            if (draw)
                DrawGlyph(g, (float)(dx - bearing), k, style.colour);
            return (float)((double)x + GlyphAdvance(g) * k + style.letterSpacing);
        }

        // False, with the pen x to return, when the glyph draws nothing: a missing glyph or
        // bitmap advances by a space, a glyph without a material not at all.
        protected bool ResolveGlyph(float x, char c, bool warn, out BitmapFontCharInfo g, out float result)
        {
            result = x;
            if (!layoutFont.glyphs.TryGetValue(c, out g))
            {
                result = (float)((double)x + layoutFont.spaceAdvance);
                if (warn && c > 13 && c != 32)
                    Debug.LogWarning("Character '" + c + "' (" + ((int)c).ToString("X4") + ") is missing from font '"
                                     + layoutFont.name + "'");
                return false;
            }
            if (EnsureGlyphBitmap(g) && g.bitmap != null)
                return true;
            if (g.bitmapId < 0 || GlyphMovie().GetBitmap(g.bitmapId) == null)
                result = (float)((double)x + layoutFont.spaceAdvance);
            return false;
        }

        // The bearing of the line's first glyph, which shifts the whole line, that glyph
        // included: a line does not start from the bearing of the line before, nor from
        // the last redraw's.
        protected float TakeLineStartBearing(BitmapFontCharInfo g)
        {
            if (atLineStart)
            {
                lineStartBearing = g.bearing;
                atLineStart = false;
            }
            return lineStartBearing;
        }

        protected static double GlyphAdvance(BitmapFontCharInfo g)
        {
            return g.advance != 0 ? g.advance : g.bitmap.sourceRect.width;
        }

        protected void DrawGlyph(BitmapFontCharInfo g, float left, float k, Color tint)
        {
            Rect source = g.bitmap.sourceRect;
            Rect at = new Rect(left, (float)((double)g.offsetY * k + penY), (float)((double)source.width * k),
                               (float)((double)source.height * k));
            GraphicsQuad quad = glyphLayer.drawList.AddTexturedQuad(g.bitmap.material, g.textureRect, at);
            quad.tint = tint;
            lineQuads.Add(quad);
        }

        SwfMovie GlyphMovie()
        {
            return layoutFont != null && layoutFont != font && layoutFont.movie != null ? layoutFont.movie : movie;
        }

        public bool EnsureGlyphBitmap(BitmapFontCharInfo g)
        {
            if (g.bitmapId < 0 || g.bitmap != null)
                return true;
            SwfMovie m = GlyphMovie();
            SwfBitmapDefinition definition = m != null ? m.GetBitmap(g.bitmapId) : null;
            if (definition == null)
                return false;
            if (definition.material == null)
            {
                if (m.source != null)
                    definition.material = m.source.LoadGlyphMaterial(m, definition);
                if (definition.material == null)
                    return false;
            }
            g.bitmap = definition;
            Vector2 origin = SwfMaterialCache.PixelToUv(definition.material, new Vector2(definition.sourceRect.x, definition.sourceRect.y));
            Vector2 size = SwfMaterialCache.PixelToUv(definition.material,
                                                      new Vector2(definition.sourceRect.width, definition.sourceRect.height));
            g.textureRect = new Rect(origin.x, origin.y, size.x, size.y);
            return true;
        }

        // The caret fades in and out for the display's whole life.
        public void BlinkOn() { Blink(1.0f, BlinkOff); }

        public void BlinkOff() { Blink(0.0f, BlinkOn); }

        void Blink(float alpha, TweenAction next)
        {
            if (caret == null)
                return;
            SwfTween tween = SwfTweenEngine.Create(caret, SwfTweenEngine.MakeParameters(new object[] {
                "alpha", alpha, "duration", 1.0f, "easing", BlinkEasing }));
            if (tween != null)
                tween.OnComplete(next);
        }
    }
}
