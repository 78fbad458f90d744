using System;
using System.Collections;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
    public sealed class Font : Object
    {
    }

    // Background image and text colour of one interaction state of a style.
    [Serializable]
    [SerializePrivateVariables]
    public sealed class GUIStyleStateRecord
    {
        Texture2D m_Background;
        Color m_TextColor = new Color(0, 0, 0, 1);
        [NonSerialized] internal GUIStyle m_Owner;

        public Texture2D background
        {
            get { return m_Background; }
            set { m_Background = value; Changed(); }
        }

        public Color textColor
        {
            get { return m_TextColor; }
            set { m_TextColor = value; Changed(); }
        }

        void Changed()
        {
            if (m_Owner != null)
                m_Owner.Apply();
        }
    }

    internal struct Internal_DrawArguments
    {
        public Texture image;
        public IntPtr style;
        public Rect position;
    }

    internal struct Internal_DrawWithTextSelectionArguments
    {
        public IntPtr style;
        public Texture image;
        public Rect position;
        public int firstPos;
        public int lastPos;
        public Color cursorColor;
        public Color selectionColor;
    }

    // How a GUI element looks and measures. The managed fields are the authority; every
    // change is copied into the engine record that draws and measures (the first field).
    // A skin's styles are stored with the skin.
    [StructLayout(LayoutKind.Sequential)]
    [Serializable]
    [SerializePrivateVariables]
    public sealed class GUIStyle
    {
        [NonSerialized] IntPtr m_EngineHandle;
        string m_Name = "";
        GUIStyleStateRecord m_Normal, m_Hover, m_Active, m_Focused, m_OnNormal, m_OnHover, m_OnActive, m_OnFocused;
        EdgeOffsets m_Border, m_Padding, m_Margin, m_Overflow;
        Font m_Font;
        int m_ImagePosition;
        int m_Alignment;
        bool m_WordWrap;
        int m_Clipping = 1;
        Vector2 m_ContentOffset;
        Vector2 m_ClipOffset;
        float m_FixedWidth;
        float m_FixedHeight;
        int m_FontSize;
        int m_FontStyle;
        bool m_StretchWidth = true;
        bool m_StretchHeight;

        internal static bool drawKeyboardFocus = true;
        static GUIStyle s_EmptyStyle;

        public GUIStyle()
        {
            m_Normal = NewState();
            m_Hover = NewState();
            m_Active = NewState();
            m_Focused = NewState();
            m_OnNormal = NewState();
            m_OnHover = NewState();
            m_OnActive = NewState();
            m_OnFocused = NewState();
            m_Border = NewOffsets();
            m_Padding = NewOffsets();
            m_Margin = NewOffsets();
            m_Overflow = NewOffsets();
            Init();
            Apply();
        }

        GUIStyleStateRecord NewState()
        {
            GUIStyleStateRecord state = new GUIStyleStateRecord();
            state.m_Owner = this;
            return state;
        }

        EdgeOffsets NewOffsets()
        {
            EdgeOffsets offsets = new EdgeOffsets();
            offsets.m_Owner = this;
            return offsets;
        }

        ~GUIStyle()
        {
            Cleanup();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Cleanup();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_ApplyToCache();

        internal void Apply()
        {
            Internal_ApplyToCache();
        }

        public string name { get { return m_Name; } set { m_Name = value; } }
        public GUIStyleStateRecord normal { get { return m_Normal; } }
        public GUIStyleStateRecord hover { get { return m_Hover; } }
        public GUIStyleStateRecord active { get { return m_Active; } }
        public GUIStyleStateRecord focused { get { return m_Focused; } }
        public GUIStyleStateRecord onNormal { get { return m_OnNormal; } }
        public GUIStyleStateRecord onHover { get { return m_OnHover; } }
        public GUIStyleStateRecord onActive { get { return m_OnActive; } }
        public GUIStyleStateRecord onFocused { get { return m_OnFocused; } }
        public EdgeOffsets border { get { return m_Border; } }
        public EdgeOffsets padding { get { return m_Padding; } }
        public EdgeOffsets margin { get { return m_Margin; } }
        public EdgeOffsets overflow { get { return m_Overflow; } }
        public Font font { get { return m_Font; } set { m_Font = value; Apply(); } }
        public int imagePosition { get { return m_ImagePosition; } set { m_ImagePosition = value; Apply(); } }
        public int alignment { get { return m_Alignment; } set { m_Alignment = value; Apply(); } }
        public bool wordWrap { get { return m_WordWrap; } set { m_WordWrap = value; Apply(); } }
        public int clipping { get { return m_Clipping; } set { m_Clipping = value; Apply(); } }
        public Vector2 contentOffset { get { return m_ContentOffset; } set { m_ContentOffset = value; Apply(); } }
        internal Vector2 clipOffset { get { return m_ClipOffset; } set { m_ClipOffset = value; Apply(); } }
        public float fixedWidth { get { return m_FixedWidth; } set { m_FixedWidth = value; Apply(); } }
        public float fixedHeight { get { return m_FixedHeight; } set { m_FixedHeight = value; Apply(); } }
        public int fontSize { get { return m_FontSize; } set { m_FontSize = value; Apply(); } }
        public int fontStyle { get { return m_FontStyle; } set { m_FontStyle = value; Apply(); } }
        public bool stretchWidth { get { return m_StretchWidth; } set { m_StretchWidth = value; Apply(); } }
        public bool stretchHeight { get { return m_StretchHeight; } set { m_StretchHeight = value; Apply(); } }

        public float lineHeight { get { return (float)Math.Round(Internal_GetLineHeight(m_EngineHandle)); } }

        public static GUIStyle none
        {
            get
            {
                if (s_EmptyStyle == null)
                    s_EmptyStyle = new GUIStyle();
                return s_EmptyStyle;
            }
        }

        public void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Draw(position, GUIControlContent.none, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, GUIControlContent content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Internal_DrawArguments arguments = new Internal_DrawArguments();
            arguments.image = content.image;
            arguments.style = m_EngineHandle;
            arguments.position = position;
            Internal_Draw(ref arguments, content.text, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, GUIControlContent content, int controlID)
        {
            Draw(position, content, controlID, false);
        }

        public void Draw(Rect position, GUIControlContent content, int controlID, bool on)
        {
            Event evt = Event.current;
            bool inside = position.Contains(evt.mousePosition) && Internal_AnyTouchesOnScreen();
            bool hoverable = inside && GUIClip.enabled;
            int capture = GUIUtility.mouseCaptureControl;
            bool isHover = hoverable && (capture == controlID || capture == 0);
            if (hoverable)
                GUIUtility.mouseConsumed = true;
            bool isActive = controlID == capture && GUI.enabled && inside;
            bool hasKeyboardFocus = controlID == GUIUtility.keyboardControl && GUI.enabled && drawKeyboardFocus;
            Draw(position, content, isHover, isActive, on, hasKeyboardFocus);
        }

        // The cursor is shown for the first half of every flash period.
        static Color CursorColorNow(GUISettings settings)
        {
            float speed = settings.cursorFlashSpeed;
            if (speed == 0)
                return settings.cursorColor;
            double phase = (((double)Time.realtimeSinceStartup - (double)Internal_GetCursorFlashOffset()) % (double)speed) / (double)speed;
            return phase < 0.5 ? settings.cursorColor : new Color(0, 0, 0, 0);
        }

        static GUISettings CurrentSettings()
        {
            GUISkin skin = GUISkin.current;
            return skin != null ? skin.settings : new GUISettings();
        }

        public void DrawCursor(Rect position, GUIControlContent content, int controlID, int characterIndex)
        {
            if (Event.current.type != EventType.Repaint)
                return;
            Color cursorColor = CursorColorNow(CurrentSettings());
            Apply();
            INTERNAL_CALL_Internal_DrawCursor(m_EngineHandle, ref position, content.text, content.image, characterIndex, ref cursorColor);
        }

        public void DrawWithTextSelection(Rect position, GUIControlContent content, int controlID, int firstSelectedCharacter, int lastSelectedCharacter)
        {
            DrawWithTextSelection(position, content, controlID, firstSelectedCharacter, lastSelectedCharacter, false);
        }

        internal void DrawWithTextSelection(Rect position, GUIControlContent content, int controlID, int firstSelectedCharacter, int lastSelectedCharacter, bool drawSelectionAsComposition)
        {
            Event evt = Event.current;
            if (evt.type != EventType.Repaint)
                return;
            GUISettings settings = CurrentSettings();
            Internal_DrawWithTextSelectionArguments arguments = new Internal_DrawWithTextSelectionArguments();
            arguments.style = m_EngineHandle;
            arguments.image = content.image;
            arguments.position = position;
            arguments.firstPos = firstSelectedCharacter;
            arguments.lastPos = lastSelectedCharacter;
            arguments.cursorColor = CursorColorNow(settings);
            arguments.selectionColor = settings.selectionColor;
            bool hover = position.Contains(evt.mousePosition);
            bool active = controlID == GUIUtility.mouseCaptureControl;
            bool focus = controlID == GUIUtility.keyboardControl && drawKeyboardFocus;
            Internal_DrawWithTextSelection(ref arguments, content.text, hover, active, false, focus, drawSelectionAsComposition);
        }

        public Vector2 GetCursorPixelPosition(Rect position, GUIControlContent content, int cursorStringIndex)
        {
            Apply();
            Vector2 result;
            INTERNAL_CALL_Internal_GetCursorPixelPosition(m_EngineHandle, ref position, content.text, content.image, cursorStringIndex, out result);
            return result;
        }

        public int GetCursorStringIndex(Rect position, GUIControlContent content, Vector2 cursorPixelPosition)
        {
            Apply();
            return INTERNAL_CALL_Internal_GetCursorStringIndex(m_EngineHandle, ref position, content.text, content.image, ref cursorPixelPosition);
        }

        public Vector2 CalcSize(GUIControlContent content)
        {
            Vector2 size;
            Internal_CalcSize(m_EngineHandle, content.text, content.image, out size);
            return size;
        }

        public float CalcHeight(GUIControlContent content, float width)
        {
            return Internal_CalcHeight(m_EngineHandle, content.text, content.image, width);
        }

        public void CalcMinMaxWidth(GUIControlContent content, out float minWidth, out float maxWidth)
        {
            Internal_CalcMinMaxWidth(m_EngineHandle, content.text, content.image, out minWidth, out maxWidth);
        }

        public override string ToString()
        {
            return String.Format("GUIStyle '{0}'", m_Name);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Draw(ref Internal_DrawArguments arguments, string text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_DrawWithTextSelection(ref Internal_DrawWithTextSelectionArguments arguments, string text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_DrawCursor(IntPtr target, ref Rect position, string text, Texture image, int pos, ref Color cursorColor);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_CalcSize(IntPtr target, string text, Texture image, out Vector2 size);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float Internal_CalcHeight(IntPtr target, string text, Texture image, float width);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_CalcMinMaxWidth(IntPtr target, string text, Texture image, out float minWidth, out float maxWidth);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_GetCursorPixelPosition(IntPtr target, ref Rect position, string text, Texture image, int cursorStringIndex, out Vector2 output);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int INTERNAL_CALL_Internal_GetCursorStringIndex(IntPtr target, ref Rect position, string text, Texture image, ref Vector2 cursorPixelPosition);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float Internal_GetLineHeight(IntPtr target);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetDefaultFont(Font font);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern float Internal_GetCursorFlashOffset();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool Internal_AnyTouchesOnScreen();
    }
}
