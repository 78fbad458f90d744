using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public enum ScaleMode
    {
        StretchToFill = 0,
        ScaleAndCrop = 1,
        ScaleToFit = 2,
    }

    // The immediate-mode GUI. A control keeps no object between calls: what it needs across
    // events lives in these statics, in per-control state objects and in its return value.
    public sealed partial class GUI
    {
        static float scrollStepSize;
        internal static int keyboardOwnerID;
        static bool s_Changed;
        static Color s_Color, s_BackgroundColor, s_ContentColor;
        static bool s_Enabled;
        internal static string assignedTooltip, previousTooltip, hoverTooltipText;
        static Rect s_HoverTooltipRect;
        static readonly int boxHash, buttonHash, repeatButtonHash, toggleHash, buttonGridHash, sliderHash, beginGroupHash, scrollviewHash;
        internal static Stack openScrollViews;
        internal static int focusedWindowID;
        internal static bool windowOrderChanged;
        static GUIWindowTable defaultWindowTable;
        static DateTime s_NextRepeatTime;
        static int s_TroughClickSide;
        internal static int heldScrollbarID;
        static GUISkin s_Skin;

        static GUI()
        {
            scrollStepSize = 10f;
            keyboardOwnerID = -1;
            s_Changed = false;
            s_Color = Color.white;
            s_BackgroundColor = Color.white;
            s_ContentColor = Color.white;
            s_Enabled = true;
            assignedTooltip = "";
            previousTooltip = "";
            hoverTooltipText = "";
            s_HoverTooltipRect = new Rect(0, 0, 0, 0);
            boxHash = "Box".GetHashCode();
            buttonHash = "Button".GetHashCode();
            repeatButtonHash = "repeatButton".GetHashCode();
            toggleHash = "Toggle".GetHashCode();
            buttonGridHash = "ButtonGrid".GetHashCode();
            sliderHash = "Slider".GetHashCode();
            beginGroupHash = "BeginGroup".GetHashCode();
            scrollviewHash = "scrollView".GetHashCode();
            openScrollViews = new Stack();
            focusedWindowID = -1;
            s_NextRepeatTime = DateTime.Now;
        }

        internal static DateTime nextRepeatTime { get { return s_NextRepeatTime; } set { s_NextRepeatTime = value; } }
        internal static int troughClickSide { get { return s_TroughClickSide; } set { s_TroughClickSide = value; } }
        internal static float scrollStep { get { return scrollStepSize; } set { scrollStepSize = value; } }

        public static GUISkin skin
        {
            get
            {
                GUIUtility.RequireGUIPass();
                return s_Skin;
            }
            set
            {
                GUIUtility.RequireGUIPass();
                if (value == null)
                    value = GUIUtility.SkinForCurrentMode();
                s_Skin = value;
                if (value != null)
                    value.MakeCurrent();
            }
        }

        public static bool changed { get { return s_Changed; } set { s_Changed = value; } }

        public static Color color
        {
            get { return s_Color; }
            set { s_Color = value; UpdateColors(); }
        }

        public static Color backgroundColor
        {
            get { return s_BackgroundColor; }
            set { s_BackgroundColor = value; UpdateColors(); }
        }

        public static Color contentColor
        {
            get { return s_ContentColor; }
            set { s_ContentColor = value; UpdateColors(); }
        }

        static void UpdateColors()
        {
            INTERNAL_CALL_Internal_UpdateColors(ref s_Color, ref s_BackgroundColor, ref s_ContentColor);
        }

        public static bool enabled
        {
            get { return s_Enabled; }
            set { s_Enabled = value; Internal_SetEnabled(value); }
        }

        public static extern int depth
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static Matrix4x4 matrix
        {
            get { return GUIClip.GetMatrix(); }
            set { GUIClip.SetMatrix(Event.current, (int)Event.current.type, value); }
        }

        public static string tooltip
        {
            get
            {
                if (hoverTooltipText.Length != 0)
                    return hoverTooltipText;
                if (assignedTooltip.Length != 0)
                    return assignedTooltip;
                return previousTooltip;
            }
            set
            {
                hoverTooltipText = value;
                assignedTooltip = value;
                previousTooltip = value;
            }
        }

        internal static string hoverTooltip { get { return hoverTooltipText; } }
        internal static Rect hoverTooltipRect { get { return s_HoverTooltipRect; } set { s_HoverTooltipRect = value; } }

        // Every GUI pass starts from white colours, an enabled GUI and no tooltip of its own.
        internal static void ResetPassState()
        {
            s_Color = Color.white;
            s_BackgroundColor = Color.white;
            s_ContentColor = Color.white;
            enabled = true;
            assignedTooltip = "";
            hoverTooltipText = "";
            UpdateColors();
        }

        // Each overload checks for a GUI pass before it reads the skin or fills a shared content:
        // before the first pass the skin is not there yet.
        // Labels and boxes.
        public static void Label(Rect position, string text) { GUIUtility.RequireGUIPass(); Label(position, GUIControlContent.Temp(text), s_Skin.label); }
        public static void Label(Rect position, Texture image) { GUIUtility.RequireGUIPass(); Label(position, GUIControlContent.Temp(image), s_Skin.label); }
        public static void Label(Rect position, GUIControlContent content) { GUIUtility.RequireGUIPass(); Label(position, content, s_Skin.label); }
        public static void Label(Rect position, string text, GUIStyle style) { GUIUtility.RequireGUIPass(); Label(position, GUIControlContent.Temp(text), style); }
        public static void Label(Rect position, Texture image, GUIStyle style) { GUIUtility.RequireGUIPass(); Label(position, GUIControlContent.Temp(image), style); }

        public static void Label(Rect position, GUIControlContent content, GUIStyle style)
        {
            GUIUtility.RequireGUIPass();
            Event evt = Event.current;
            if (evt.type != EventType.Repaint)
                return;
            style.Draw(position, content, false, false, false, false);
            if (!String.IsNullOrEmpty(content.tooltip) && position.Contains(evt.mousePosition) && GUIClip.visibleRect.Contains(evt.mousePosition))
            {
                hoverTooltipText = content.tooltip;
                previousTooltip = content.tooltip;
                Vector2 corner = GUIUtility.GuiPointToScreen(new Vector2(position.x, position.y));
                s_HoverTooltipRect = new Rect(corner.x, corner.y, position.width, position.height);
            }
        }

        public static void Box(Rect position, string text) { GUIUtility.RequireGUIPass(); Box(position, GUIControlContent.Temp(text), s_Skin.box); }
        public static void Box(Rect position, Texture image) { GUIUtility.RequireGUIPass(); Box(position, GUIControlContent.Temp(image), s_Skin.box); }
        public static void Box(Rect position, GUIControlContent content) { GUIUtility.RequireGUIPass(); Box(position, content, s_Skin.box); }
        public static void Box(Rect position, string text, GUIStyle style) { GUIUtility.RequireGUIPass(); Box(position, GUIControlContent.Temp(text), style); }
        public static void Box(Rect position, Texture image, GUIStyle style) { GUIUtility.RequireGUIPass(); Box(position, GUIControlContent.Temp(image), style); }

        public static void Box(Rect position, GUIControlContent content, GUIStyle style)
        {
            GUIUtility.RequireGUIPass();
            int id = GUIUtility.GetControlID(boxHash, 2);
            if (Event.current.type == EventType.Repaint)
                style.Draw(position, content, id);
        }

        // Textures.
        public static void DrawTexture(Rect position, Texture image) { DrawTexture(position, image, ScaleMode.StretchToFill, true, 0); }
        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode) { DrawTexture(position, image, scaleMode, true, 0); }
        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode, bool alphaBlend) { DrawTexture(position, image, scaleMode, alphaBlend, 0); }

        // Outside a pass there is no current event to test for a repaint.
        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode, bool alphaBlend, float imageAspect)
        {
            GUIUtility.RequireGUIPass();
            if (Event.current.type != EventType.Repaint)
                return;
            if (imageAspect == 0)
                imageAspect = (float)image.width / (float)image.height;
            Material material = alphaBlend ? blendMaterial : blitMaterial;
            float r = position.width / position.height;
            Rect screen = position;
            Rect source = new Rect(0, 0, 1, 1);
            switch (scaleMode)
            {
                case ScaleMode.StretchToFill:
                    break;
                case ScaleMode.ScaleAndCrop:
                    if (imageAspect < r)
                    {
                        float h = imageAspect / r;
                        source = new Rect(0, (1 - h) * 0.5f, 1, h);
                    }
                    else
                    {
                        float w = r / imageAspect;
                        source = new Rect(0.5f - w * 0.5f, 0, w, 1);
                    }
                    break;
                case ScaleMode.ScaleToFit:
                    if (imageAspect < r)
                    {
                        float s = imageAspect / r;
                        screen = new Rect(position.x + position.width * (1 - s) * 0.5f, position.y, s * position.width, position.height);
                    }
                    else
                    {
                        float s = r / imageAspect;
                        screen = new Rect(position.x, position.y + position.height * (1 - s) * 0.5f, position.width, s * position.height);
                    }
                    break;
                default:
                    return;
            }
            Graphics.DrawTexture(screen, image, source, 0, 0, 0, 0, s_Color, material);
        }

        public static void DrawTextureRegion(Rect position, Texture image, Rect texCoords) { DrawTextureRegion(position, image, texCoords, true); }

        public static void DrawTextureRegion(Rect position, Texture image, Rect texCoords, bool alphaBlend)
        {
            GUIUtility.RequireGUIPass();
            if (Event.current.type != EventType.Repaint)
                return;
            Graphics.DrawTexture(position, image, texCoords, 0, 0, 0, 0, s_Color, alphaBlend ? blendMaterial : blitMaterial);
        }

        // Buttons and toggles.
        public static bool Button(Rect position, string text) { GUIUtility.RequireGUIPass(); return DoButton(position, GUIControlContent.Temp(text), s_Skin.button); }
        public static bool Button(Rect position, Texture image) { GUIUtility.RequireGUIPass(); return DoButton(position, GUIControlContent.Temp(image), s_Skin.button); }
        public static bool Button(Rect position, GUIControlContent content) { GUIUtility.RequireGUIPass(); return DoButton(position, content, s_Skin.button); }
        public static bool Button(Rect position, string text, GUIStyle style) { GUIUtility.RequireGUIPass(); return DoButton(position, GUIControlContent.Temp(text), style); }
        public static bool Button(Rect position, Texture image, GUIStyle style) { GUIUtility.RequireGUIPass(); return DoButton(position, GUIControlContent.Temp(image), style); }
        public static bool Button(Rect position, GUIControlContent content, GUIStyle style) { return DoButton(position, content, style); }

        static bool DoButton(Rect position, GUIControlContent content, GUIStyle style)
        {
            GUIUtility.RequireGUIPass();
            int id = GUIUtility.GetControlID(buttonHash, 0, position);
            Event evt = Event.current;
            EventType type = evt.GetTypeForControl(id);
            switch (type)
            {
                case EventType.MouseDrag:
                    if (GUIUtility.mouseCaptureControl == id)
                        evt.Use();
                    return false;
                case EventType.Repaint:
                    style.Draw(position, content, id);
                    return false;
            }
            return PressOrRelease(position, id, evt, type);
        }

        // A press over the control takes the mouse; letting go of it is a click when the mouse is still over it.
        static bool PressOrRelease(Rect position, int id, Event evt, EventType type)
        {
            switch (type)
            {
                case EventType.MouseDown:
                    if (position.Contains(evt.mousePosition))
                    {
                        GUIUtility.mouseCaptureControl = id;
                        evt.Use();
                    }
                    return false;
                case EventType.MouseUp:
                    if (GUIUtility.mouseCaptureControl == id)
                    {
                        GUIUtility.mouseCaptureControl = 0;
                        evt.Use();
                        return position.Contains(evt.mousePosition);
                    }
                    return false;
            }
            return false;
        }

        public static bool RepeatButton(Rect position, string text) { GUIUtility.RequireGUIPass(); return DoRepeatButton(position, GUIControlContent.Temp(text), s_Skin.button, 0); }
        public static bool RepeatButton(Rect position, Texture image) { GUIUtility.RequireGUIPass(); return DoRepeatButton(position, GUIControlContent.Temp(image), s_Skin.button, 0); }
        public static bool RepeatButton(Rect position, GUIControlContent content) { GUIUtility.RequireGUIPass(); return DoRepeatButton(position, content, s_Skin.button, 0); }
        public static bool RepeatButton(Rect position, string text, GUIStyle style) { GUIUtility.RequireGUIPass(); return DoRepeatButton(position, GUIControlContent.Temp(text), style, 0); }
        public static bool RepeatButton(Rect position, Texture image, GUIStyle style) { GUIUtility.RequireGUIPass(); return DoRepeatButton(position, GUIControlContent.Temp(image), style, 0); }
        public static bool RepeatButton(Rect position, GUIControlContent content, GUIStyle style) { return DoRepeatButton(position, content, style, 0); }

        static bool DoRepeatButton(Rect position, GUIControlContent content, GUIStyle style, int focusType)
        {
            GUIUtility.RequireGUIPass();
            int id = GUIUtility.GetControlID(repeatButtonHash, focusType, position);
            Event evt = Event.current;
            EventType type = evt.GetTypeForControl(id);
            if (type == EventType.Repaint)
            {
                style.Draw(position, content, id);
                return id == GUIUtility.mouseCaptureControl && position.Contains(evt.mousePosition);
            }
            return PressOrRelease(position, id, evt, type);
        }

        public static bool Toggle(Rect position, bool value, string text) { GUIUtility.RequireGUIPass(); return Toggle(position, value, GUIControlContent.Temp(text), s_Skin.toggle); }
        public static bool Toggle(Rect position, bool value, Texture image) { GUIUtility.RequireGUIPass(); return Toggle(position, value, GUIControlContent.Temp(image), s_Skin.toggle); }
        public static bool Toggle(Rect position, bool value, GUIControlContent content) { GUIUtility.RequireGUIPass(); return Toggle(position, value, content, s_Skin.toggle); }
        public static bool Toggle(Rect position, bool value, string text, GUIStyle style) { GUIUtility.RequireGUIPass(); return Toggle(position, value, GUIControlContent.Temp(text), style); }
        public static bool Toggle(Rect position, bool value, Texture image, GUIStyle style) { GUIUtility.RequireGUIPass(); return Toggle(position, value, GUIControlContent.Temp(image), style); }

        public static bool Toggle(Rect position, bool value, GUIControlContent content, GUIStyle style)
        {
            GUIUtility.RequireGUIPass();
            return Toggle(position, GUIUtility.GetControlID(toggleHash, 0, position), value, content, style);
        }

        internal static bool Toggle(Rect position, int id, bool value, GUIControlContent content, GUIStyle style)
        {
            Event evt = Event.current;
            switch (evt.GetTypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(evt.mousePosition))
                    {
                        GUIUtility.mouseCaptureControl = id;
                        evt.Use();
                    }
                    break;
                case EventType.MouseUp:
                    if (GUIUtility.mouseCaptureControl == id)
                    {
                        GUIUtility.mouseCaptureControl = 0;
                        evt.Use();
                        if (position.Contains(evt.mousePosition))
                        {
                            s_Changed = true;
                            return !value;
                        }
                    }
                    break;
                case EventType.MouseDrag:
                    if (GUIUtility.mouseCaptureControl == id)
                        evt.Use();
                    break;
                case EventType.Repaint:
                    style.Draw(position, content, id, value);
                    break;
            }
            return value;
        }

        // Named controls.
        public static void NameNextControl(string name) { GUIUtility.NameNextControl(name); }
        public static string GetFocusedControlName() { return GUIUtility.FocusedControlName(); }
        public static void FocusNamedControl(string name) { GUIUtility.FocusNamedControl(name); }

        // Text fields, text areas and password fields: text comes through the on-screen keyboard.
        public static string TextField(Rect position, string text) { GUIUtility.RequireGUIPass(); return DoTextField(position, text, false, -1, s_Skin.textField); }
        public static string TextField(Rect position, string text, int maxLength) { GUIUtility.RequireGUIPass(); return DoTextField(position, text, false, maxLength, s_Skin.textField); }
        public static string TextField(Rect position, string text, GUIStyle style) { GUIUtility.RequireGUIPass(); return DoTextField(position, text, false, -1, style); }
        public static string TextField(Rect position, string text, int maxLength, GUIStyle style) { GUIUtility.RequireGUIPass(); return DoTextField(position, text, true, maxLength, style); }
        public static string TextArea(Rect position, string text) { GUIUtility.RequireGUIPass(); return DoTextField(position, text, true, -1, s_Skin.textArea); }
        public static string TextArea(Rect position, string text, int maxLength) { GUIUtility.RequireGUIPass(); return DoTextField(position, text, true, maxLength, s_Skin.textArea); }
        public static string TextArea(Rect position, string text, GUIStyle style) { GUIUtility.RequireGUIPass(); return DoTextField(position, text, true, -1, style); }
        public static string TextArea(Rect position, string text, int maxLength, GUIStyle style) { GUIUtility.RequireGUIPass(); return DoTextField(position, text, false, maxLength, style); }

        public static string TextArea(Rect position, GUIControlContent content, int maxLength, GUIStyle style)
        {
            GUIUtility.RequireGUIPass();
            GUIControlContent shared = GUIControlContent.Temp(content.text, content.image);
            return DoTextFieldContent(position, shared, false, maxLength, style);
        }

        static string DoTextField(Rect position, string text, bool multiline, int maxLength, GUIStyle style)
        {
            return DoTextFieldContent(position, GUIControlContent.Temp(text), multiline, maxLength, style);
        }

        static string DoTextFieldContent(Rect position, GUIControlContent content, bool multiline, int maxLength, GUIStyle style)
        {
            int id = GUIUtility.GetControlID(1, position);
            TextFieldControl(position, id, content, multiline, maxLength, style, null);
            return content.text;
        }

        public static string PasswordField(Rect position, string password, char maskChar) { GUIUtility.RequireGUIPass(); return PasswordField(position, password, maskChar, -1, s_Skin.textField); }
        public static string PasswordField(Rect position, string password, char maskChar, int maxLength) { GUIUtility.RequireGUIPass(); return PasswordField(position, password, maskChar, maxLength, s_Skin.textField); }
        public static string PasswordField(Rect position, string password, char maskChar, GUIStyle style) { GUIUtility.RequireGUIPass(); return PasswordField(position, password, maskChar, -1, style); }

        public static string PasswordField(Rect position, string password, char maskChar, int maxLength, GUIStyle style)
        {
            GUIUtility.RequireGUIPass();
            EventType type = Event.current.type;
            string shown = type == EventType.Repaint || type == EventType.MouseDown ? new string(maskChar, password.Length) : password;
            GUIControlContent content = GUIControlContent.Temp(shown);
            bool wasChanged = s_Changed;
            s_Changed = false;
            TextFieldControl(position, GUIUtility.GetControlID(1), content, false, maxLength, style, password);
            if (s_Changed)
                password = content.text;
            s_Changed = wasChanged || s_Changed;
            return password;
        }

        internal static void TextFieldControl(Rect position, int id, GUIControlContent content, bool multiline, int maxLength, GUIStyle style, string secureText)
        {
            if (maxLength >= 0 && content.text.Length > maxLength)
                content.text = content.text.Substring(0, maxLength);
            GUIUtility.RequireGUIPass();
            GUITextEditState editor = (GUITextEditState)GUIUtility.StateObjectFor(typeof(GUITextEditState), id);
            editor.editContent.text = content.text;
            editor.SaveUndoState();
            editor.fieldRect = position;
            editor.editStyle = style;
            editor.isMultiLine = multiline;
            editor.fieldControlID = id;
            editor.ClampIndices();
            Event evt = Event.current;
            switch (evt.type)
            {
                case EventType.MouseDown:
                    if (position.Contains(evt.mousePosition))
                    {
                        GUIUtility.mouseCaptureControl = id;
                        if (keyboardOwnerID != -1 && keyboardOwnerID != id)
                        {
                            GUITextEditState other = GUIUtility.ExistingStateObject(typeof(GUITextEditState), keyboardOwnerID) as GUITextEditState;
                            if (other != null)
                                other.ownerKeyboard = null;
                        }
                        keyboardOwnerID = id;
                        if (GUIUtility.keyboardControl != id)
                            GUIUtility.keyboardControl = id;
                        editor.ownerKeyboard = TouchScreenKeyboard.Open(secureText != null ? secureText : content.text, OnScreenKeyboardKind.Default, true, multiline, secureText != null);
                        evt.Use();
                    }
                    break;
                case EventType.Repaint:
                    if (editor.ownerKeyboard != null)
                    {
                        content.text = editor.ownerKeyboard.text;
                        if (maxLength >= 0 && content.text.Length > maxLength)
                            content.text = content.text.Substring(0, maxLength);
                        if (editor.ownerKeyboard.done)
                        {
                            editor.ownerKeyboard = null;
                            s_Changed = true;
                        }
                    }
                    style.Draw(position, content, id, false);
                    break;
            }
        }

        // Toolbars and selection grids.
        public static int Toolbar(Rect position, int selected, string[] texts) { GUIUtility.RequireGUIPass(); return Toolbar(position, selected, GUIControlContent.Temp(texts), s_Skin.button); }
        public static int Toolbar(Rect position, int selected, Texture[] images) { GUIUtility.RequireGUIPass(); return Toolbar(position, selected, GUIControlContent.Temp(images), s_Skin.button); }
        public static int Toolbar(Rect position, int selected, GUIControlContent[] contents) { GUIUtility.RequireGUIPass(); return Toolbar(position, selected, contents, s_Skin.button); }
        public static int Toolbar(Rect position, int selected, string[] texts, GUIStyle style) { GUIUtility.RequireGUIPass(); return Toolbar(position, selected, GUIControlContent.Temp(texts), style); }
        public static int Toolbar(Rect position, int selected, Texture[] images, GUIStyle style) { GUIUtility.RequireGUIPass(); return Toolbar(position, selected, GUIControlContent.Temp(images), style); }

        public static int Toolbar(Rect position, int selected, GUIControlContent[] contents, GUIStyle style)
        {
            GUIUtility.RequireGUIPass();
            GUIStyle first, mid, last;
            FindCellStyles(ref style, "left", "mid", "right", out first, out mid, out last);
            return ButtonGridControl(position, selected, contents, contents.Length, style, first, mid, last);
        }

        public static int SelectionGrid(Rect position, int selected, string[] texts, int xCount) { GUIUtility.RequireGUIPass(); return SelectionGrid(position, selected, GUIControlContent.Temp(texts), xCount, null); }
        public static int SelectionGrid(Rect position, int selected, Texture[] images, int xCount) { GUIUtility.RequireGUIPass(); return SelectionGrid(position, selected, GUIControlContent.Temp(images), xCount, null); }
        public static int SelectionGrid(Rect position, int selected, GUIControlContent[] content, int xCount) { GUIUtility.RequireGUIPass(); return SelectionGrid(position, selected, content, xCount, null); }
        public static int SelectionGrid(Rect position, int selected, string[] texts, int xCount, GUIStyle style) { GUIUtility.RequireGUIPass(); return SelectionGrid(position, selected, GUIControlContent.Temp(texts), xCount, style); }
        public static int SelectionGrid(Rect position, int selected, Texture[] images, int xCount, GUIStyle style) { GUIUtility.RequireGUIPass(); return SelectionGrid(position, selected, GUIControlContent.Temp(images), xCount, style); }

        public static int SelectionGrid(Rect position, int selected, GUIControlContent[] contents, int xCount, GUIStyle style)
        {
            GUIUtility.RequireGUIPass();
            if (style == null)
                style = s_Skin.button;
            return ButtonGridControl(position, selected, contents, xCount, style, style, style, style);
        }

        internal static void FindCellStyles(ref GUIStyle style, string firstSuffix, string midSuffix, string lastSuffix, out GUIStyle firstStyle, out GUIStyle midStyle, out GUIStyle lastStyle)
        {
            if (style == null)
                style = s_Skin.button;
            string baseName = style.name;
            midStyle = s_Skin.FindStyle(baseName + midSuffix);
            if (midStyle == null)
                midStyle = style;
            firstStyle = s_Skin.FindStyle(baseName + firstSuffix);
            if (firstStyle == null)
                firstStyle = midStyle;
            lastStyle = s_Skin.FindStyle(baseName + lastSuffix);
            if (lastStyle == null)
                lastStyle = midStyle;
        }

        internal static int TotalCellSpacing(int xCount, GUIStyle style, GUIStyle firstStyle, GUIStyle midStyle, GUIStyle lastStyle)
        {
            if (xCount < 2)
                return 0;
            if (xCount == 2)
                return Math.Max(firstStyle.margin.right, lastStyle.margin.left);
            int internalSpace = Math.Max(midStyle.margin.left, midStyle.margin.right);
            return Math.Max(firstStyle.margin.right, midStyle.margin.left) + Math.Max(midStyle.margin.right, lastStyle.margin.left) + internalSpace * (xCount - 3);
        }

        static int ButtonGridControl(Rect position, int selected, GUIControlContent[] contents, int xCount, GUIStyle style, GUIStyle firstStyle, GUIStyle midStyle, GUIStyle lastStyle)
        {
            GUIUtility.RequireGUIPass();
            int count = contents.Length;
            if (count == 0)
                return selected;
            int id = GUIUtility.GetControlID(buttonGridHash, 0, position);
            int rows = count / xCount;
            if (count % xCount != 0)
                rows++;
            float spacingX = TotalCellSpacing(xCount, style, firstStyle, midStyle, lastStyle);
            float spacingY = Math.Max(style.margin.top, style.margin.bottom) * (rows - 1);
            float cellWidth = (position.width - spacingX) / xCount;
            float cellHeight = (position.height - spacingY) / rows;
            if (style.fixedWidth != 0)
                cellWidth = style.fixedWidth;
            if (style.fixedHeight != 0)
                cellHeight = style.fixedHeight;
            Event evt = Event.current;
            switch (evt.GetTypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(evt.mousePosition))
                    {
                        Rect[] rects = CalcCellRects(position, count, xCount, cellWidth, cellHeight, style, firstStyle, midStyle, lastStyle, false);
                        if (GetCellUnderMouse(rects, evt.mousePosition, true) != -1)
                        {
                            GUIUtility.mouseCaptureControl = id;
                            evt.Use();
                        }
                    }
                    return selected;
                case EventType.MouseDrag:
                    if (GUIUtility.mouseCaptureControl == id)
                        evt.Use();
                    return selected;
                case EventType.MouseUp:
                    if (GUIUtility.mouseCaptureControl == id)
                    {
                        GUIUtility.mouseCaptureControl = 0;
                        evt.Use();
                        Rect[] rects = CalcCellRects(position, count, xCount, cellWidth, cellHeight, style, firstStyle, midStyle, lastStyle, false);
                        int cell = GetCellUnderMouse(rects, evt.mousePosition, true);
                        s_Changed = true;
                        return cell;
                    }
                    return selected;
                case EventType.Repaint:
                    RepaintGrid(position, selected, contents, xCount, cellWidth, cellHeight, id, style, firstStyle, midStyle, lastStyle);
                    return selected;
            }
            return selected;
        }

        static void RepaintGrid(Rect position, int selected, GUIControlContent[] contents, int xCount, float cellWidth, float cellHeight, int id, GUIStyle style, GUIStyle firstStyle, GUIStyle midStyle, GUIStyle lastStyle)
        {
            Event evt = Event.current;
            GUIClip.Push(position);
            Rect local = new Rect(0, 0, position.width, position.height);
            int count = contents.Length;
            bool captured = GUIUtility.mouseCaptureControl == id;
            Rect[] rects = CalcCellRects(local, count, xCount, cellWidth, cellHeight, style, firstStyle, midStyle, lastStyle, false);
            int hoverIndex = GetCellUnderMouse(rects, evt.mousePosition, captured);
            bool inside = local.Contains(evt.mousePosition);
            GUIUtility.mouseConsumed = GUIUtility.mouseConsumed || inside;
            bool hoverAllowed = (GUIClip.enabled || captured) && (captured || GUIUtility.mouseCaptureControl == 0);
            for (int i = 0; i < count; i++)
            {
                if (i == selected)
                    continue;
                GUIStyle cellStyle = CellStyle(i, count, style, firstStyle, midStyle, lastStyle);
                bool hover = i == hoverIndex && hoverAllowed;
                cellStyle.Draw(rects[i], contents[i], hover, captured && s_Enabled, false, false);
            }
            if (selected > -1 && selected < count)
            {
                GUIStyle cellStyle = CellStyle(selected, count, style, firstStyle, midStyle, lastStyle);
                bool hover = selected == hoverIndex && hoverAllowed;
                bool active = captured || (selected == hoverIndex && GUIUtility.mouseCaptureControl == 0);
                cellStyle.Draw(rects[selected], contents[selected], hover, active, true, false);
            }
            GUIClip.Pop();
        }

        static GUIStyle CellStyle(int i, int count, GUIStyle style, GUIStyle firstStyle, GUIStyle midStyle, GUIStyle lastStyle)
        {
            if (count == 1)
                return style;
            if (i == 0)
                return firstStyle;
            if (i == count - 1)
                return lastStyle;
            return midStyle;
        }

        internal static Rect[] CalcCellRects(Rect position, int count, int xCount, float elemWidth, float elemHeight, GUIStyle style, GUIStyle firstStyle, GUIStyle midStyle, GUIStyle lastStyle, bool addMargins)
        {
            Rect[] rects = new Rect[count];
            float x = position.x, y = position.y;
            int column = 0;
            GUIStyle current = count > 1 ? firstStyle : style;
            for (int i = 0; i < count; i++)
            {
                Rect r = new Rect(x, y, elemWidth, elemHeight);
                if (addMargins)
                    r = current.margin.Add(r);
                float left = (float)Math.Round(r.x, MidpointRounding.AwayFromZero);
                r.width = (float)Math.Round(r.x + r.width, MidpointRounding.AwayFromZero) - left;
                r.x = left;
                rects[i] = r;
                GUIStyle next = i + 2 == count ? lastStyle : midStyle;
                x += elemWidth + Math.Max(current.margin.right, next.margin.left);
                column++;
                if (column >= xCount)
                {
                    column = 0;
                    y += elemHeight + Math.Max(style.margin.top, style.margin.bottom);
                    x = position.x;
                }
                current = next;
            }
            return rects;
        }

        internal static int GetCellUnderMouse(Rect[] rects, Vector2 mousePosition, bool findNearest)
        {
            for (int i = 0; i < rects.Length; i++)
                if (rects[i].Contains(mousePosition))
                    return i;
            if (!findNearest)
                return -1;
            float best = 10000000f;
            int found = -1;
            for (int i = 0; i < rects.Length; i++)
            {
                Rect r = rects[i];
                Vector2 clamped = new Vector2(Mathf.Clamp(mousePosition.x, r.x, r.x + r.width), Mathf.Clamp(mousePosition.y, r.y, r.y + r.height));
                float dx = mousePosition.x - clamped.x, dy = mousePosition.y - clamped.y;
                float distance = dx * dx + dy * dy;
                if (distance < best)
                {
                    best = distance;
                    found = i;
                }
            }
            return found;
        }

        // Sliders and scrollbars.
        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue)
        {
            GUIUtility.RequireGUIPass();
            return Slider(position, value, 0, leftValue, rightValue, s_Skin.horizontalSlider, s_Skin.horizontalSliderThumb, true, GUIUtility.GetControlID(sliderHash, 0, position));
        }

        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue, GUIStyle slider, GUIStyle thumb)
        {
            GUIUtility.RequireGUIPass();
            return Slider(position, value, 0, leftValue, rightValue, slider, thumb, true, GUIUtility.GetControlID(sliderHash, 0, position));
        }

        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue)
        {
            GUIUtility.RequireGUIPass();
            return Slider(position, value, 0, topValue, bottomValue, s_Skin.verticalSlider, s_Skin.verticalSliderThumb, false, GUIUtility.GetControlID(sliderHash, 0, position));
        }

        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue, GUIStyle slider, GUIStyle thumb)
        {
            GUIUtility.RequireGUIPass();
            return Slider(position, value, 0, topValue, bottomValue, slider, thumb, false, GUIUtility.GetControlID(sliderHash, 0, position));
        }

        public static float Slider(Rect position, float value, float size, float start, float end, GUIStyle slider, GUIStyle thumb, bool horiz, int id)
        {
            GUIUtility.RequireGUIPass();
            SliderHandler handler = new SliderHandler(position, value, size, start, end, slider, thumb, horiz, id);
            return handler.Process();
        }

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue)
        {
            GUIUtility.RequireGUIPass();
            return ScrollbarControl(position, value, size, leftValue, rightValue, s_Skin.horizontalScrollbar, s_Skin.horizontalScrollbarThumb, s_Skin.horizontalScrollbarLeftButton, s_Skin.horizontalScrollbarRightButton, true);
        }

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle style)
        {
            GUIUtility.RequireGUIPass();
            return ScrollbarControl(position, value, size, leftValue, rightValue, style, s_Skin.GetStyle(style.name + "thumb"), s_Skin.GetStyle(style.name + "leftbutton"), s_Skin.GetStyle(style.name + "rightbutton"), true);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue)
        {
            GUIUtility.RequireGUIPass();
            return ScrollbarControl(position, value, size, topValue, bottomValue, s_Skin.verticalScrollbar, s_Skin.verticalScrollbarThumb, s_Skin.verticalScrollbarUpButton, s_Skin.verticalScrollbarDownButton, false);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue, GUIStyle style)
        {
            GUIUtility.RequireGUIPass();
            return ScrollbarControl(position, value, size, topValue, bottomValue, style, s_Skin.GetStyle(style.name + "thumb"), s_Skin.GetStyle(style.name + "upbutton"), s_Skin.GetStyle(style.name + "downbutton"), false);
        }

        static float ScrollbarControl(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle style, GUIStyle thumbStyle, GUIStyle leftButton, GUIStyle rightButton, bool horiz)
        {
            GUIUtility.RequireGUIPass();
            int id = GUIUtility.GetControlID(sliderHash, 2, position);
            Rect sliderRect, minRect, maxRect;
            if (horiz)
            {
                float l = leftButton.fixedWidth, r = rightButton.fixedWidth;
                sliderRect = new Rect(position.x + l, position.y, position.width - l - r, position.height);
                minRect = new Rect(position.x, position.y, l, position.height);
                maxRect = new Rect(position.x + position.width - r, position.y, r, position.height);
            }
            else
            {
                float u = leftButton.fixedHeight, d = rightButton.fixedHeight;
                sliderRect = new Rect(position.x, position.y + u, position.width, position.height - u - d);
                minRect = new Rect(position.x, position.y, position.width, u);
                maxRect = new Rect(position.x, position.y + position.height - d, position.width, d);
            }
            value = Slider(sliderRect, value, size, leftValue, rightValue, style, thumbStyle, horiz, id);
            bool wasMouseUp = Event.current.type == EventType.MouseUp;
            float direction = leftValue < rightValue ? 1 : -1;
            if (ScrollbarRepeatButton(id, minRect, leftButton))
                value -= scrollStepSize * direction;
            if (ScrollbarRepeatButton(id, maxRect, rightButton))
                value += scrollStepSize * direction;
            if (wasMouseUp && Event.current.type == EventType.Used)
                heldScrollbarID = 0;
            if (leftValue < rightValue)
                value = ClampLowerFirst(value, leftValue, rightValue - size);
            else
                value = ClampLowerFirst(value, rightValue, leftValue - size);
            return value;
        }

        static float ClampLowerFirst(float value, float low, float high)
        {
            if (value < low)
                return low;
            if (value > high)
                return high;
            return value;
        }

        static bool ScrollbarRepeatButton(int scrollbarID, Rect position, GUIStyle style)
        {
            bool fired = false;
            if (!DoRepeatButton(position, GUIControlContent.none, style, 2))
                return false;
            DateTime now = SliderHandler.Now();
            if (heldScrollbarID != scrollbarID)
            {
                heldScrollbarID = scrollbarID;
                fired = true;
                s_Changed = true;
                s_NextRepeatTime = now.AddMilliseconds(250);
            }
            else if (now >= s_NextRepeatTime)
            {
                fired = true;
                s_Changed = true;
                s_NextRepeatTime = now.AddMilliseconds(30);
            }
            if (fired && Event.current.type == EventType.Repaint)
                InternalRepaintEditorWindow();
            return fired;
        }

        // Engine state of the GUI.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_UpdateColors(ref Color color, ref Color backgroundColor, ref Color contentColor);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_SetEnabled(bool enabled);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void InitializeGUIClipTexture();

        internal static extern Material blendMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        internal static extern Material blitMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        internal static extern bool usePageScrollbars { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void InternalRepaintEditorWindow();
    }
}
