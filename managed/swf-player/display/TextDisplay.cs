using System.Text;
using OrvexEngine;
using tessmar.events;
using tessmar.swf;

namespace tessmar.display
{
    public static class TextAlignment
    {
        public static int Left;
        public static int Center;
        public static int Right;

        static TextAlignment()
        {
            Left = 0;
            Center = 1;
            Right = 2;
        }
    }

    public static class TextEntryKind
    {
        public const int Plain = 0;
        public const int Alternate = 1;
        public const int Editable = 2;
    }

    public class TextLayoutStyle
    {
        public string fontIdentifier;
        public string faceName;
        public int alignment = TextAlignment.Left;
        public float size;
        public float letterSpacing;
        public float lineHeight;
        public bool shrinkToFit;
        public bool wrapWords = true;
        public bool clipToWidth;
        public Color colour = new Color(1, 1, 1, 1);
        public bool bold;
        public bool italic;

        public TextLayoutStyle() {}

        public TextLayoutStyle(SwfFontDefinition font)
        {
            faceName = font.faceName;
            size = font.size;
            alignment = font.alignment;
            colour = font.colour;
        }
    }

    // The display node of a movie's text field: its text, style, scrolling and, for an
    // editable field, focus and typed characters. Laying out and drawing are left to
    // the subclasses.
    public class TextDisplay : DisplaySprite
    {
        public string text = "";
        public TextLayoutStyle style = new TextLayoutStyle();
        public CEvent textEditedEvent;
        public DisplayObject caret;
        public string allowedCharacters;
        public bool followEnd = true;
        public int entryKind = -1;
        public int lastScrollLine;
        public int firstVisibleLine;
        public bool hasFocus;
        public bool pointerInside;
        public bool allowsLineBreaks;
        public int characterLimit;
        public bool stageListenerOn;
        public int lineIndex;

        public const string DeleteCharacter = "\b";
        public const string LineFeedCharacter = "\n";
        public const string ReturnCharacter = "\r";

        public TextDisplay()
        {
            childrenHitEnabled = false;
            AddListener(SwfFocusEvent.focusGained, OnFocusGained);
            AddListener(SwfFocusEvent.focusLost, OnFocusLost);
            AddListener(SwfPointerEvent.pointerClick, OnPointerClick);
            AddListener(SwfPointerEvent.pointerOver, OnPointerOver);
            AddListener(SwfPointerEvent.pointerOut, OnPointerOut);
            AddListener(SwfCharacterEvent.characterTyped, OnCharacterTyped);
        }

        public virtual void DeleteLastCharacter()
        {
            if (text.Length == 0)
                return;
            text = text.Substring(0, text.Length - 1);
            ApplyLimits();
            Redraw();
            if (followEnd)
                ScrollToLine(get_lastScrollLine());
        }

        public virtual void AppendCharacter(char c)
        {
            text = text + c;
            ApplyLimits();
            Redraw();
            if (followEnd)
                ScrollToLine(get_lastScrollLine());
        }

        public virtual void AttachCaret(DisplayObject newCaret) {}
        public virtual void Relayout() { Redraw(); }

        public virtual void ScrollToLine(int line)
        {
            firstVisibleLine = line < 0 ? 0 : line;
            Redraw();
        }

        public virtual int ComputeLastScrollLine() { return lastScrollLine; }
        public virtual int AcceptEntryKind(int kind) { return TextEntryKind.Plain; }
        public virtual void Redraw() {}
        public virtual void OnTextReplaced() {}

        public string get_text() { return text; }

        public void set_text(string value)
        {
            if (value == null)
                value = "";
            if (string.CompareOrdinal(value, text) == 0)
                return;
            text = value;
            ApplyLimits();
            OnTextReplaced();
            Redraw();
            SendTextEdited();
        }

        public TextLayoutStyle get_style() { return style; }

        public int get_entryKind() { return entryKind; }

        public void set_entryKind(int kind)
        {
            if (kind != entryKind)
                entryKind = AcceptEntryKind(kind);
        }

        public int get_lastScrollLine() { return ComputeLastScrollLine(); }
        public void set_firstVisibleLine(int line) { ScrollToLine(line); }
        public bool get_allowsLineBreaks() { return allowsLineBreaks; }

        public void set_allowsLineBreaks(bool value)
        {
            allowsLineBreaks = value;
            Relayout();
        }

        public void set_caret(DisplayObject value) { AttachCaret(value); }

        public int get_characterLimit() { return characterLimit; }

        public void set_characterLimit(int value)
        {
            characterLimit = value;
            if (ApplyLimits())
                Redraw();
        }

        // Cuts the text to the limit and to the allowed characters; each character of
        // the text is kept once, however often the allowed set lists it.
        public bool ApplyLimits()
        {
            bool changed = false;
            if (characterLimit > 0 && text.Length > characterLimit)
            {
                text = text.Substring(0, characterLimit);
                changed = true;
            }
            if (allowedCharacters != null)
            {
                StringBuilder kept = new StringBuilder();
                foreach (char c in text)
                    if (allowedCharacters.IndexOf(c) >= 0)
                        kept.Append(c);
                if (kept.Length != text.Length)
                {
                    text = kept.ToString();
                    changed = true;
                }
            }
            return changed;
        }

        void SendTextEdited()
        {
            if (textEditedEvent == null)
                textEditedEvent = new CEvent(CEvent.textEdited, true, false);
            DispatchEvent(textEditedEvent);
        }

        public void OnCharacterTyped(CEvent e)
        {
            if (entryKind != TextEntryKind.Editable || !hasFocus)
                return;
            SwfCharacterEvent typed = e as SwfCharacterEvent;
            if (typed == null)
                return;
            bool handled = false;
            string c = typed.character;
            if (c == DeleteCharacter)
            {
                DeleteLastCharacter();
                handled = true;
            }
            else if (c == LineFeedCharacter || c == ReturnCharacter)
            {
                if (allowsLineBreaks)
                {
                    AppendCharacter('\n');
                    handled = true;
                }
            }
            else if (!string.IsNullOrEmpty(c))
            {
                AppendCharacter(c[0]);
                handled = true;
            }
            if (handled)
                SendTextEdited();
        }

        public void OnPointerClick(CEvent e)
        {
            if (stage != null)
                stage.focus = this;
        }

        public void OnFocusGained(CEvent e)
        {
            if (hasFocus)
                return;
            hasFocus = true;
            // The stage listener is otherwise only placed when the field joins a stage
            // already focused, and a release elsewhere would never end the editing.
            if (entryKind == TextEntryKind.Editable && stage != null && !stageListenerOn)
            {
                stage.AddListener(SwfPointerEvent.pointerUp, OnStagePointerUp);
                stageListenerOn = true;
            }
            if (entryKind == TextEntryKind.Editable && followEnd)
                ScrollToLine(get_lastScrollLine());
            Redraw();
        }

        public void OnFocusLost(CEvent e)
        {
            if (!hasFocus)
                return;
            hasFocus = false;
            Redraw();
        }

        public void OnPointerOver(CEvent e) { pointerInside = true; }
        public void OnPointerOut(CEvent e) { pointerInside = false; }

        // A release elsewhere on the stage ends the editing; one over the field keeps it.
        public void OnStagePointerUp(CEvent e)
        {
            if (pointerInside || !hasFocus)
                return;
            OnFocusLost(e);
            if (stage != null)
                stage.focus = null;
        }

        public override void RefreshStage()
        {
            if (stage != null && stageListenerOn)
            {
                stage.RemoveListener(SwfPointerEvent.pointerUp, OnStagePointerUp);
                stageListenerOn = false;
            }
            base.RefreshStage();
            if (entryKind == TextEntryKind.Editable && hasFocus && stage != null)
            {
                stage.AddListener(SwfPointerEvent.pointerUp, OnStagePointerUp);
                stageListenerOn = true;
            }
        }
    }
}
