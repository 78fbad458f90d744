using System;
using System.Collections;

namespace OrvexEngine
{
    // The editing model behind a text field: cursor and selection as indices into the text,
    // key bindings, cursor movement by characters, words, lines and paragraphs, editing,
    // drag selection and drawing with the cursor kept in view.
    public class GUITextEditState : IKeyboardFocusHandler
    {
        public TouchScreenKeyboard ownerKeyboard;
        public GUIControlContent editContent = new GUIControlContent();
        public GUIStyle editStyle = GUIStyle.none;
        string undoText;
        public int cursorIndex;
        public int anchorIndex;
        public int fieldControlID;
        public Rect fieldRect;
        public bool isMultiLine;
        public bool isPassword;
        public Vector2 textScroll = Vector2.zero;
        Vector2 cursorPixel;
        Vector2 anchorPixel;
        bool wholeUnitDrag;
        int dragOriginIndex;
        byte dragSnapUnit;
        bool justSelectedWord;
        int dropCursorIndex = -1;
        int undoCursorIndex;
        int undoAnchorIndex;

        static Hashtable keyBindings;

        public enum EditOperation
        {
            CursorLeft, CursorRight, CursorUp, CursorDown, CursorLineHome, CursorLineEnd, CursorTextHome, CursorTextEnd,
            CursorPageUp, CursorPageDown, CursorVisualLineHome, CursorVisualLineEnd, CursorWordLeft, CursorWordRight,
            CursorParagraphDown, CursorParagraphUp, CursorNextWordStart, CursorPrevWordStart,
            ExtendLeft, ExtendRight, ExtendUp, ExtendDown, ExtendTextHome, ExtendTextEnd, ExtendPageUp, ExtendPageDown,
            ExpandToVisualLineHome, ExpandToVisualLineEnd, ExtendVisualLineHome, ExtendVisualLineEnd,
            ExtendWordLeft, ExtendWordRight, ExtendPrevWordStart, ExtendNextWordStart, ExtendParagraphUp, ExtendParagraphDown,
            DeleteForward, DeleteBackward, DeleteWordBackward, DeleteWordForward, CutRange, CopyRange, PasteBuffer,
            SelectAllText, CollapseSelection,
        }

        public GUITextEditState()
        {
        }

        string text
        {
            get { return editContent.text; }
            set { editContent.text = value; }
        }

        public int dropCursor { get { return dropCursorIndex; } set { dropCursorIndex = value; } }
        public bool wordJustSelected { get { return justSelectedWord; } }

        public bool hasRange { get { return cursorIndex != anchorIndex; } }

        public string rangeText
        {
            get
            {
                ClampDown();
                if (cursorIndex == anchorIndex)
                    return "";
                int low = Math.Min(cursorIndex, anchorIndex), high = Math.Max(cursorIndex, anchorIndex);
                return text.Substring(low, high - low);
            }
        }

        void ClampDown()
        {
            int length = text.Length;
            if (cursorIndex > length)
                cursorIndex = length;
            if (anchorIndex > length)
                anchorIndex = length;
        }

        void ClearDrop() { dropCursorIndex = -1; }

        public void SaveUndoState()
        {
            undoText = text;
            undoCursorIndex = cursorIndex;
            undoAnchorIndex = anchorIndex;
        }

        public void RestoreUndoState()
        {
            text = undoText;
            cursorIndex = undoCursorIndex;
            anchorIndex = undoAnchorIndex;
        }

        public void ClampIndices()
        {
            int length = text.Length;
            cursorIndex = Math.Max(0, Math.Min(cursorIndex, length));
            anchorIndex = Math.Max(0, Math.Min(anchorIndex, length));
            if (dropCursorIndex > length)
                dropCursorIndex = length;
        }

        public void ResetCursorMemory() { dropCursorIndex = -1; }

        public virtual void OnFocusGained()
        {
            if (isMultiLine)
                cursorIndex = anchorIndex = 0;
            else
                SelectAllText();
        }

        public virtual void OnFocusLost()
        {
            textScroll = Vector2.zero;
        }

        void IKeyboardFocusHandler.OnFocusGained() { OnFocusGained(); }
        void IKeyboardFocusHandler.OnFocusLost() { OnFocusLost(); }

        public bool RemoveSelectedText()
        {
            ClampDown();
            if (cursorIndex == anchorIndex)
                return false;
            int low = Math.Min(cursorIndex, anchorIndex), high = Math.Max(cursorIndex, anchorIndex);
            text = text.Substring(0, low) + text.Substring(high);
            cursorIndex = anchorIndex = low;
            ClearDrop();
            return true;
        }

        public void ReplaceSelectedText(string replacement)
        {
            RemoveSelectedText();
            text = text.Insert(cursorIndex, replacement);
            cursorIndex = anchorIndex = cursorIndex + replacement.Length;
            ClearDrop();
        }

        public void InsertCharacter(char c)
        {
            ReplaceSelectedText(c.ToString());
        }

        public void MoveSelectionToDropCursor()
        {
            if (dropCursorIndex == -1)
                return;
            int d = dropCursorIndex;
            string moved = rangeText;
            text = text.Insert(d, moved);
            if (d < cursorIndex)
            {
                cursorIndex += moved.Length;
                anchorIndex += moved.Length;
            }
            RemoveSelectedText();
            cursorIndex = anchorIndex = d;
            ClearDrop();
        }

        public bool HasPasteText()
        {
            return GUIUtility.systemCopyBuffer.Length != 0;
        }

        public bool RunKeyBinding(Event e)
        {
            BuildKeyBindings();
            EventModifiers saved = e.modifiers;
            e.modifiers &= ~EventModifiers.CapsLock;
            try
            {
                if (!keyBindings.Contains(e))
                    return false;
                RunOperation((EditOperation)keyBindings[e]);
                return true;
            }
            finally
            {
                e.modifiers = saved;
            }
        }

        public bool RunOperation(EditOperation op)
        {
            int L = text.Length;
            switch (op)
            {
                case EditOperation.CursorLeft: CursorLeft(); break;
                case EditOperation.CursorRight: CursorRight(); break;
                case EditOperation.CursorUp:
                    if (anchorIndex < cursorIndex) anchorIndex = cursorIndex; else cursorIndex = anchorIndex;
                    RefreshCursorPixelPositions();
                    cursorPixel.y -= 1;
                    cursorIndex = anchorIndex = editStyle.GetCursorStringIndex(fieldRect, editContent, cursorPixel);
                    if (cursorIndex <= 0) ClearDrop();
                    break;
                case EditOperation.CursorDown:
                    if (anchorIndex > cursorIndex) anchorIndex = cursorIndex; else cursorIndex = anchorIndex;
                    RefreshCursorPixelPositions();
                    cursorPixel.y += editStyle.lineHeight + 5;
                    cursorIndex = anchorIndex = editStyle.GetCursorStringIndex(fieldRect, editContent, cursorPixel);
                    if (cursorIndex == text.Length) ClearDrop();
                    break;
                case EditOperation.CursorLineHome:
                {
                    int found = IndexOfLineFeedBackward(Math.Min(cursorIndex, anchorIndex) - 1);
                    cursorIndex = anchorIndex = found >= 0 ? found + 1 : 0;
                    break;
                }
                case EditOperation.CursorLineEnd:
                {
                    int found = IndexOfLineFeedForward(Math.Max(cursorIndex, anchorIndex));
                    cursorIndex = anchorIndex = found >= 0 ? found : L;
                    break;
                }
                case EditOperation.CursorTextHome: cursorIndex = anchorIndex = 0; break;
                case EditOperation.CursorTextEnd: cursorIndex = anchorIndex = L; break;
                case EditOperation.CursorVisualLineHome: cursorIndex = anchorIndex = VisualLineStartOf(Math.Min(cursorIndex, anchorIndex)); break;
                case EditOperation.CursorVisualLineEnd: cursorIndex = anchorIndex = VisualLineEndOf(Math.Max(cursorIndex, anchorIndex)); break;
                case EditOperation.CursorWordLeft: CursorWordLeft(); break;
                case EditOperation.CursorWordRight: CursorWordRight(); break;
                case EditOperation.CursorParagraphDown:
                    cursorIndex = Math.Max(cursorIndex, anchorIndex);
                    if (cursorIndex < L)
                    {
                        int found = IndexOfLineFeedForward(cursorIndex + 1);
                        cursorIndex = anchorIndex = found >= 0 ? found : L;
                    }
                    break;
                case EditOperation.CursorParagraphUp:
                    cursorIndex = Math.Min(cursorIndex, anchorIndex);
                    if (cursorIndex > 1)
                        cursorIndex = anchorIndex = IndexOfLineFeedBackward(cursorIndex - 2) + 1;
                    else
                        cursorIndex = anchorIndex = 0;
                    break;
                case EditOperation.CursorNextWordStart:
                    ClearDrop();
                    if (hasRange) CursorRight();
                    else cursorIndex = anchorIndex = NextWordStart(cursorIndex);
                    break;
                case EditOperation.CursorPrevWordStart:
                    ClearDrop();
                    if (hasRange) CursorLeft();
                    else cursorIndex = anchorIndex = PreviousWordStart(cursorIndex);
                    break;
                case EditOperation.ExtendLeft:
                    if (justSelectedWord && cursorIndex > anchorIndex) Swap();
                    justSelectedWord = false;
                    cursorIndex = Math.Max(cursorIndex - 1, 0);
                    break;
                case EditOperation.ExtendRight:
                    if (justSelectedWord && cursorIndex < anchorIndex) Swap();
                    justSelectedWord = false;
                    cursorIndex = Math.Min(cursorIndex + 1, L);
                    break;
                case EditOperation.ExtendUp:
                    RefreshCursorPixelPositions();
                    cursorPixel.y -= 1;
                    cursorIndex = editStyle.GetCursorStringIndex(fieldRect, editContent, cursorPixel);
                    break;
                case EditOperation.ExtendDown:
                    RefreshCursorPixelPositions();
                    cursorPixel.y += editStyle.lineHeight + 5;
                    cursorIndex = editStyle.GetCursorStringIndex(fieldRect, editContent, cursorPixel);
                    break;
                case EditOperation.ExtendTextHome: cursorIndex = 0; break;
                case EditOperation.ExtendTextEnd: cursorIndex = L; break;
                case EditOperation.ExpandToVisualLineHome:
                    ClearDrop();
                    if (cursorIndex < anchorIndex) cursorIndex = VisualLineStartOf(cursorIndex);
                    else { int t = cursorIndex; cursorIndex = VisualLineStartOf(anchorIndex); anchorIndex = t; }
                    break;
                case EditOperation.ExpandToVisualLineEnd:
                    ClearDrop();
                    if (cursorIndex > anchorIndex) cursorIndex = VisualLineEndOf(cursorIndex);
                    else { int t = cursorIndex; cursorIndex = VisualLineEndOf(anchorIndex); anchorIndex = t; }
                    break;
                case EditOperation.ExtendVisualLineHome: ClearDrop(); cursorIndex = VisualLineStartOf(cursorIndex); break;
                case EditOperation.ExtendVisualLineEnd: ClearDrop(); cursorIndex = VisualLineEndOf(cursorIndex); break;
                case EditOperation.ExtendWordLeft:
                {
                    ClearDrop();
                    int anchor = anchorIndex;
                    bool wasAfter = cursorIndex > anchorIndex;
                    anchorIndex = cursorIndex;
                    CursorWordLeft();
                    anchorIndex = anchor;
                    if (wasAfter) cursorIndex = Math.Max(cursorIndex, anchorIndex);
                    break;
                }
                case EditOperation.ExtendWordRight:
                {
                    ClearDrop();
                    int anchor = anchorIndex;
                    bool wasBefore = cursorIndex < anchorIndex;
                    anchorIndex = cursorIndex;
                    CursorWordRight();
                    anchorIndex = anchor;
                    if (wasBefore) cursorIndex = Math.Min(cursorIndex, anchorIndex);
                    break;
                }
                case EditOperation.ExtendPrevWordStart: ClearDrop(); cursorIndex = PreviousWordStart(cursorIndex); break;
                case EditOperation.ExtendNextWordStart: ClearDrop(); cursorIndex = NextWordStart(cursorIndex); break;
                case EditOperation.ExtendParagraphUp:
                    ClearDrop();
                    if (cursorIndex > 1)
                    {
                        bool wasAfter = cursorIndex > anchorIndex;
                        cursorIndex = IndexOfLineFeedBackward(cursorIndex - 2) + 1;
                        if (wasAfter && cursorIndex < anchorIndex) cursorIndex = anchorIndex;
                    }
                    else
                        cursorIndex = anchorIndex = 0;
                    break;
                case EditOperation.ExtendParagraphDown:
                    ClearDrop();
                    if (cursorIndex < L)
                    {
                        bool wasBefore = cursorIndex < anchorIndex;
                        int found = IndexOfLineFeedForward(cursorIndex + 1);
                        cursorIndex = found >= 0 ? found : L;
                        if (wasBefore && cursorIndex > anchorIndex) cursorIndex = anchorIndex;
                    }
                    break;
                case EditOperation.DeleteForward:
                    if (hasRange) return RemoveSelectedText();
                    if (cursorIndex < L)
                    {
                        text = text.Remove(cursorIndex, 1);
                        return true;
                    }
                    return false;
                case EditOperation.DeleteBackward:
                    if (hasRange) return RemoveSelectedText();
                    if (cursorIndex > 0)
                    {
                        text = text.Remove(cursorIndex - 1, 1);
                        cursorIndex = anchorIndex = cursorIndex - 1;
                        ClearDrop();
                        return true;
                    }
                    return false;
                case EditOperation.DeleteWordBackward:
                {
                    if (hasRange) return RemoveSelectedText();
                    int p = PreviousWordStart(cursorIndex);
                    if (p != cursorIndex)
                    {
                        text = text.Remove(p, cursorIndex - p);
                        cursorIndex = anchorIndex = p;
                        return true;
                    }
                    return false;
                }
                case EditOperation.DeleteWordForward:
                {
                    if (hasRange) return RemoveSelectedText();
                    int p = NextWordStart(cursorIndex);
                    if (cursorIndex < L)
                    {
                        text = text.Remove(cursorIndex, p - cursorIndex);
                        return true;
                    }
                    return false;
                }
                case EditOperation.CutRange:
                    if (isPassword)
                        return false;
                    CopyRange();
                    return RemoveSelectedText();
                case EditOperation.CopyRange: CopyRange(); break;
                case EditOperation.PasteBuffer:
                {
                    string pasted = GUIUtility.systemCopyBuffer;
                    if (pasted.Length != 0)
                    {
                        ReplaceSelectedText(pasted);
                        return true;
                    }
                    return false;
                }
                case EditOperation.SelectAllText: SelectAllText(); break;
                case EditOperation.CollapseSelection: anchorIndex = cursorIndex; ClearDrop(); break;
                default:
                    Debug.Log("Unimplemented: " + op);
                    break;
            }
            return false;
        }

        void Swap()
        {
            int t = cursorIndex;
            cursorIndex = anchorIndex;
            anchorIndex = t;
        }

        void CursorLeft()
        {
            if (anchorIndex == cursorIndex)
            {
                cursorIndex = Math.Max(cursorIndex - 1, 0);
                anchorIndex = cursorIndex;
            }
            else if (anchorIndex > cursorIndex)
                anchorIndex = cursorIndex;
            else
                cursorIndex = anchorIndex;
            ClearDrop();
        }

        void CursorRight()
        {
            ClearDrop();
            if (anchorIndex == cursorIndex)
            {
                cursorIndex = cursorIndex + 1;
                ClampIndices();
                anchorIndex = cursorIndex;
            }
            else if (anchorIndex > cursorIndex)
                cursorIndex = anchorIndex;
            else
                anchorIndex = cursorIndex;
        }

        void CursorWordLeft()
        {
            cursorIndex = Math.Min(cursorIndex, anchorIndex);
            cursorIndex = anchorIndex = SkipToWordBoundaryBackward(cursorIndex);
        }

        void CursorWordRight()
        {
            cursorIndex = Math.Max(cursorIndex, anchorIndex);
            cursorIndex = anchorIndex = SkipToWordBoundaryForward(cursorIndex);
            ClearDrop();
        }

        void CopyRange()
        {
            if (hasRange && !isPassword)
                GUIUtility.systemCopyBuffer = rangeText;
        }

        public void SelectAllText()
        {
            cursorIndex = 0;
            anchorIndex = text.Length;
            ClearDrop();
        }

        int IndexOfLineFeedForward(int start)
        {
            if (start < 0 || start >= text.Length)
                return -1;
            return text.IndexOf('\n', start);
        }

        int IndexOfLineFeedBackward(int start)
        {
            if (start < 0 || start >= text.Length)
                return -1;
            return text.LastIndexOf('\n', start);
        }

        void RefreshCursorPixelPositions()
        {
            cursorPixel = editStyle.GetCursorPixelPosition(fieldRect, editContent, cursorIndex);
            anchorPixel = editStyle.GetCursorPixelPosition(fieldRect, editContent, anchorIndex);
        }

        int VisualLineStartOf(int index)
        {
            Vector2 p = editStyle.GetCursorPixelPosition(fieldRect, editContent, index);
            p.x = 0;
            return editStyle.GetCursorStringIndex(fieldRect, editContent, p);
        }

        int VisualLineEndOf(int index)
        {
            Vector2 p = editStyle.GetCursorPixelPosition(fieldRect, editContent, index);
            p.x += 5000;
            return editStyle.GetCursorStringIndex(fieldRect, editContent, p);
        }

        // Word rules.
        static bool IsWordCharacter(char c)
        {
            return Char.IsLetterOrDigit(c) || c == '\'';
        }

        static int CharacterClassOf(char c)
        {
            if (IsWordCharacter(c))
                return 0;
            if (Char.IsWhiteSpace(c))
                return 3;
            return 1;
        }

        int SkipToWordBoundaryForward(int i)
        {
            int L = text.Length;
            while (i < L && !IsWordCharacter(text[i]))
                i++;
            while (i < L && IsWordCharacter(text[i]))
                i++;
            return i;
        }

        int SkipToWordBoundaryBackward(int i)
        {
            i--;
            while (i > 0 && !IsWordCharacter(text[i]))
                i--;
            while (i >= 0 && IsWordCharacter(text[i]))
                i--;
            return i + 1;
        }

        internal int NextWordStart(int p)
        {
            int L = text.Length;
            if (p == L)
                return L;
            char ch = text[p];
            int k = CharacterClassOf(ch);
            if (k != 3)
            {
                p++;
                while (p < L && CharacterClassOf(text[p]) == k)
                    p++;
            }
            else if (ch == '\t' || ch == '\n')
                return p + 1;
            if (p == L)
                return L;
            if (text[p] == ' ')
            {
                while (p < L && Char.IsWhiteSpace(text[p]))
                    p++;
                return p;
            }
            return p;
        }

        internal int PreviousWordStart(int p)
        {
            if (p == 0)
                return 0;
            p--;
            while (p > 0 && text[p] == ' ')
                p--;
            int k = CharacterClassOf(text[p]);
            if (k != 3)
                while (p > 0 && CharacterClassOf(text[p - 1]) == k)
                    p--;
            return p;
        }

        int RunEnd(int p, int dir)
        {
            int L = text.Length;
            if (p >= L || p < 0)
                return p;
            int k = CharacterClassOf(text[p]);
            do
            {
                p += dir;
                if (p < 0)
                    return 0;
                if (p >= L)
                    return L;
            }
            while (CharacterClassOf(text[p]) == k);
            return dir == 1 ? p : p + 1;
        }

        // Pointer operations, points in field coordinates.
        int IndexAtPoint(Vector2 p)
        {
            return editStyle.GetCursorStringIndex(fieldRect, editContent, p + textScroll);
        }

        public void PlaceCursorAtPoint(Vector2 p)
        {
            anchorIndex = IndexAtPoint(p);
            if ((Event.current.modifiers & EventModifiers.Shift) == 0)
                cursorIndex = anchorIndex;
            ClampIndices();
        }

        public void PlaceDropCursorAtPoint(Vector2 p)
        {
            dropCursorIndex = IndexAtPoint(p);
            ClampIndices();
        }

        public bool IsPointOverSelection(Vector2 p)
        {
            int i = IndexAtPoint(p);
            return i < Math.Max(cursorIndex, anchorIndex) && i > Math.Min(cursorIndex, anchorIndex);
        }

        public void SetWholeUnitDragSelection(bool on)
        {
            wholeUnitDrag = on;
            dragOriginIndex = cursorIndex;
        }

        public void SetDragSnapUnit(byte unit)
        {
            dragSnapUnit = unit;
        }

        public void SelectWordAtCursor()
        {
            ClearDrop();
            anchorIndex = cursorIndex;
            int L = text.Length;
            if (L == 0)
                return;
            if (cursorIndex >= L)
                cursorIndex = L - 1;
            if (anchorIndex >= L)
                anchorIndex--;
            if (cursorIndex < anchorIndex)
            {
                cursorIndex = RunEnd(cursorIndex, -1);
                anchorIndex = RunEnd(anchorIndex, 1);
            }
            else
            {
                cursorIndex = RunEnd(cursorIndex, 1);
                anchorIndex = RunEnd(anchorIndex, -1);
            }
            justSelectedWord = true;
        }

        public void SelectParagraphAtCursor()
        {
            ClearDrop();
            int L = text.Length;
            if (cursorIndex < L)
            {
                int found = IndexOfLineFeedForward(cursorIndex);
                cursorIndex = found >= 0 ? found + 1 : L;
            }
            if (anchorIndex != 0)
                anchorIndex = IndexOfLineFeedBackward(anchorIndex - 1) + 1;
        }

        public void ExtendSelectionToPoint(Vector2 p)
        {
            int i = IndexAtPoint(p);
            int L = text.Length;
            if (!wholeUnitDrag)
            {
                cursorIndex = i;
                return;
            }
            int o = dragOriginIndex;
            if (dragSnapUnit == 0)
            {
                if (i < o)
                {
                    cursorIndex = RunEnd(i, -1);
                    anchorIndex = RunEnd(o, 1);
                }
                else
                {
                    if (i >= L)
                        i = L - 1;
                    cursorIndex = RunEnd(i, 1);
                    anchorIndex = RunEnd(o - 1, -1);
                }
                return;
            }
            if (i < o)
            {
                cursorIndex = i > 1 ? IndexOfLineFeedBackward(i - 2) + 1 : 0;
                anchorIndex = IndexOfLineFeedBackward(o);
            }
            else
            {
                int c = i < L ? IndexOfLineFeedForward(i + 1) + 1 : L;
                cursorIndex = c <= 0 || i >= L ? L : c;
                anchorIndex = IndexOfLineFeedBackward(o - 2) + 1;
            }
        }

        public void DrawEditedText(string shownText)
        {
            string remembered = editContent.text;
            string composition = Input.compositionString;
            int c = cursorIndex, a = anchorIndex;
            if (composition.Length != 0)
                editContent.text = shownText.Substring(0, c) + composition + shownText.Substring(a);
            else
                editContent.text = shownText;
            Rect r = new Rect(0, 0, fieldRect.width, fieldRect.height);
            cursorPixel = editStyle.GetCursorPixelPosition(r, editContent, c);
            float lineHeight = editStyle.lineHeight;
            Input.compositionCursorPos = cursorPixel + new Vector2(fieldRect.x, fieldRect.y + lineHeight);
            EdgeOffsets pad = editStyle.padding;
            Rect inner = pad.Remove(fieldRect);
            Vector2 size = editStyle.CalcSize(editContent);
            if (size.x < inner.width)
                textScroll.x = 0;
            else
            {
                if (cursorPixel.x + 1 > textScroll.x + inner.width)
                    textScroll.x = cursorPixel.x - inner.width;
                if (cursorPixel.x < textScroll.x + pad.left)
                    textScroll.x = cursorPixel.x - pad.left;
            }
            if (size.y < inner.height)
                textScroll.y = 0;
            else
            {
                if (cursorPixel.y + lineHeight > textScroll.y + inner.height + pad.top)
                    textScroll.y = cursorPixel.y - inner.height - pad.top + lineHeight;
                if (cursorPixel.y < textScroll.y + pad.top)
                    textScroll.y = cursorPixel.y - pad.top;
            }
            if (textScroll.y > 0 && size.y - textScroll.y < inner.height)
                textScroll.y = size.y - inner.height - pad.top - pad.bottom;
            if (textScroll.y < 0)
                textScroll.y = 0;
            editStyle.contentOffset = -textScroll;
            editStyle.clipOffset = textScroll;
            if (composition.Length != 0)
                editStyle.DrawWithTextSelection(fieldRect, editContent, fieldControlID, c, c + composition.Length, true);
            else
                editStyle.DrawWithTextSelection(fieldRect, editContent, fieldControlID, c, a);
            if (dropCursorIndex != -1)
                editStyle.DrawCursor(fieldRect, editContent, fieldControlID, dropCursorIndex);
            editStyle.contentOffset = Vector2.zero;
            editStyle.clipOffset = Vector2.zero;
            editContent.text = remembered;
        }

        static void BuildKeyBindings()
        {
            if (keyBindings != null)
                return;
            keyBindings = new Hashtable();
            BindKey("left", EditOperation.CursorLeft);
            BindKey("right", EditOperation.CursorRight);
            BindKey("up", EditOperation.CursorUp);
            BindKey("down", EditOperation.CursorDown);
            BindKey("#left", EditOperation.ExtendLeft);
            BindKey("#right", EditOperation.ExtendRight);
            BindKey("#up", EditOperation.ExtendUp);
            BindKey("#down", EditOperation.ExtendDown);
            BindKey("delete", EditOperation.DeleteForward);
            BindKey("backspace", EditOperation.DeleteBackward);
            BindKey("#backspace", EditOperation.DeleteBackward);
            BindKey("%left", EditOperation.CursorVisualLineHome);
            BindKey("%right", EditOperation.CursorVisualLineEnd);
            BindKey("&left", EditOperation.CursorWordLeft);
            BindKey("&right", EditOperation.CursorWordRight);
            BindKey("&up", EditOperation.CursorParagraphUp);
            BindKey("&down", EditOperation.CursorParagraphDown);
            BindKey("^left", EditOperation.CursorVisualLineHome);
            BindKey("^right", EditOperation.CursorVisualLineEnd);
            BindKey("%up", EditOperation.CursorTextHome);
            BindKey("%down", EditOperation.CursorTextEnd);
            BindKey("#home", EditOperation.ExtendTextHome);
            BindKey("#end", EditOperation.ExtendTextEnd);
            BindKey("#%left", EditOperation.ExpandToVisualLineHome);
            BindKey("#%right", EditOperation.ExpandToVisualLineEnd);
            BindKey("#&up", EditOperation.ExtendParagraphUp);
            BindKey("#&down", EditOperation.ExtendParagraphDown);
            BindKey("#&left", EditOperation.ExtendWordLeft);
            BindKey("#&right", EditOperation.ExtendWordRight);
            BindKey("#^up", EditOperation.ExtendParagraphUp);
            BindKey("#^down", EditOperation.ExtendParagraphDown);
            BindKey("#^left", EditOperation.ExpandToVisualLineHome);
            BindKey("#^right", EditOperation.ExpandToVisualLineEnd);
            BindKey("#%up", EditOperation.ExtendTextHome);
            BindKey("#%down", EditOperation.ExtendTextEnd);
            BindKey("%a", EditOperation.SelectAllText);
            BindKey("%x", EditOperation.CutRange);
            BindKey("%c", EditOperation.CopyRange);
            BindKey("%v", EditOperation.PasteBuffer);
            BindKey("^d", EditOperation.DeleteForward);
            BindKey("^h", EditOperation.DeleteBackward);
            BindKey("^b", EditOperation.CursorLeft);
            BindKey("^f", EditOperation.CursorRight);
            BindKey("^a", EditOperation.CursorLineHome);
            BindKey("^e", EditOperation.CursorLineEnd);
            BindKey("&delete", EditOperation.DeleteWordForward);
            BindKey("&backspace", EditOperation.DeleteWordBackward);
        }

        static void BindKey(string key, EditOperation op)
        {
            keyBindings[Event.KeyEventFromString(key)] = op;
        }
    }
}
