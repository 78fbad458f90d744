using tessmar.display;

namespace tessmar.swf
{
    // The timeline's text placements become rich text displays, or markup ones while the
    // library's markup switch is on.
    public class SwfRichTextFactory : SwfTimelineTextFactory
    {
        public bool IsReusableText(DisplayObject existing) { return existing is RichTextDisplay; }

        public bool IsTextDisplay(DisplayObject existing) { return existing is TextDisplay; }

        // The box is known before the font's initial text is laid out.
        public DisplayObject CreateText(SwfMovie movie, SwfFontDefinition font, SwfPlacement placement, bool markup)
        {
            RichTextDisplay text = markup ? new MarkupTextDisplay() : new RichTextDisplay();
            text.naturalWidth = placement.transform.offsetX;
            text.naturalHeight = placement.transform.offsetY;
            text.Init(movie, font, placement);
            return text;
        }

        public void ApplyTextPlacement(DisplayObject placed, SwfPlacement placement, bool refresh)
        {
            RichTextDisplay text = placed as RichTextDisplay;
            if (text == null || !refresh)
                return;
            SwfTextProperties p = placement.textProperties;
            if (p != null)
            {
                TextLayoutStyle style = text.style;
                if (style.alignment != p.alignment)
                    style.alignment = p.alignment;
                if (text.entryKind != p.entryKind)
                    text.set_entryKind(p.entryKind);
                bool breaks = p.lineBreaks == 1;
                if (text.allowsLineBreaks != breaks)
                    text.set_allowsLineBreaks(breaks);
                if (text.characterLimit != p.characterLimit)
                    text.set_characterLimit(p.characterLimit);
                if (p.letterSpacing != -1.0f && style.letterSpacing != p.letterSpacing)
                    style.letterSpacing = p.letterSpacing;
                if (!style.colour.Equals(p.textColour) && !text.fontColoured)
                    style.colour = p.textColour;
                if (string.IsNullOrEmpty(text.text) && !string.IsNullOrEmpty(p.initialText))
                    text.set_text(p.initialText);
            }
            // Style fields change without a redraw of their own.
            text.Redraw();
        }
    }
}
