using System;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    // The managed face of the engine's clip stack. Every push and pop rewrites the current
    // event's mouse position into the coordinates of the innermost clip.
    public sealed class GUIClip
    {
        public static void Push(Rect screenRect)
        {
            Push(screenRect, Vector2.zero, Vector2.zero, false);
        }

        public static void Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
        {
            Internal_Push(Event.current, (int)Event.current.type, screenRect, scrollOffset, renderOffset, resetOffset);
        }

        static void Internal_Push(Event evt, int type, Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
        {
            INTERNAL_CALL_Push(evt, type, ref screenRect, ref scrollOffset, ref renderOffset, resetOffset);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Push(Event evt, int type, ref Rect screenRect, ref Vector2 scrollOffset, ref Vector2 renderOffset, bool resetOffset);

        internal static void Pop()
        {
            Pop(Event.current, (int)Event.current.type);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Pop(Event evt, int type);

        public static extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static Vector2 Unclip(Vector2 pos)
        {
            Unclip_Vector2(ref pos);
            return pos;
        }

        static void Unclip_Vector2(ref Vector2 pos) { INTERNAL_CALL_Unclip_Vector2_icall(ref pos); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Unclip_Vector2_icall(ref Vector2 pos);

        public static Rect Unclip(Rect rect)
        {
            INTERNAL_CALL_Unclip_Rect_icall(ref rect);
            return rect;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Unclip_Rect_icall(ref Rect rect);

        public static Vector2 Clip(Vector2 absolutePos)
        {
            INTERNAL_CALL_Clip_Vector2_icall(ref absolutePos);
            return absolutePos;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Clip_Vector2_icall(ref Vector2 absolutePos);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Matrix4x4 GetMatrix();

        internal static void SetMatrix(Event evt, int type, Matrix4x4 m)
        {
            INTERNAL_CALL_SetMatrix(evt, type, ref m);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetMatrix(Event evt, int type, ref Matrix4x4 m);

        public static extern Rect visibleRect { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Begin(Event evt, int type);

        public static Vector2 absoluteMousePosition
        {
            get
            {
                Vector2 value = Vector2.zero;
                INTERNAL_GetAbsoluteMousePosition(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_GetAbsoluteMousePosition(out Vector2 output);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void End(int type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void EndThroughException();
    }

    // What a control shows: a text, an image and a tooltip.
    [Serializable]
    public sealed class GUIControlContent
    {
        string m_Text = "";
        Texture m_Image;
        string m_Tooltip = "";

        internal static readonly GUIControlContent none = new GUIControlContent("");
        static readonly GUIControlContent s_Text = new GUIControlContent();
        static readonly GUIControlContent s_Image = new GUIControlContent();
        static readonly GUIControlContent s_TextImage = new GUIControlContent();

        public GUIControlContent()
        {
        }

        public GUIControlContent(string text)
        {
            m_Text = text;
        }

        public GUIControlContent(Texture image)
        {
            m_Image = image;
        }

        public GUIControlContent(string text, Texture image)
        {
            m_Text = text;
            m_Image = image;
        }

        public GUIControlContent(GUIControlContent src)
        {
            m_Text = src.m_Text;
            m_Image = src.m_Image;
            m_Tooltip = src.m_Tooltip;
        }

        public string text { get { return m_Text; } set { m_Text = value; } }
        public Texture image { get { return m_Image; } set { m_Image = value; } }
        public string tooltip { get { return m_Tooltip; } set { m_Tooltip = value; } }

        // The control-ID hint of a content: equal texts give equal hints, no text gives 0.
        internal int hash
        {
            get
            {
                if (String.IsNullOrEmpty(m_Text))
                    return 0;
                return unchecked(m_Text.GetHashCode() * 37);
            }
        }

        // Shared temporaries: never keep one across another Temp call.
        internal static GUIControlContent Temp(string t)
        {
            s_Text.m_Text = t;
            return s_Text;
        }

        internal static GUIControlContent Temp(Texture i)
        {
            s_Image.m_Image = i;
            return s_Image;
        }

        internal static GUIControlContent Temp(string t, Texture i)
        {
            s_TextImage.m_Text = t;
            s_TextImage.m_Image = i;
            return s_TextImage;
        }

        internal static GUIControlContent[] Temp(string[] texts)
        {
            GUIControlContent[] result = new GUIControlContent[texts.Length];
            for (int i = 0; i < texts.Length; i++)
                result[i] = new GUIControlContent(texts[i]);
            return result;
        }

        internal static GUIControlContent[] Temp(Texture[] images)
        {
            GUIControlContent[] result = new GUIControlContent[images.Length];
            for (int i = 0; i < images.Length; i++)
                result[i] = new GUIControlContent(images[i]);
            return result;
        }
    }

    // Text-cursor and selection settings of a skin.
    [Serializable]
    [SerializePrivateVariables]
    public sealed class GUISettings
    {
        bool m_DoubleClickSelectsWord = true;
        bool m_TripleClickSelectsLine = true;
        Color m_CursorColor = Color.white;
        float m_CursorFlashSpeed = -1;
        Color m_SelectionColor = new Color(0.5f, 0.5f, 1f, 1f);

        public bool doubleClickSelectsWord { get { return m_DoubleClickSelectsWord; } set { m_DoubleClickSelectsWord = value; } }
        public bool tripleClickSelectsLine { get { return m_TripleClickSelectsLine; } set { m_TripleClickSelectsLine = value; } }
        public Color cursorColor { get { return m_CursorColor; } set { m_CursorColor = value; } }
        public Color selectionColor { get { return m_SelectionColor; } set { m_SelectionColor = value; } }

        public float cursorFlashSpeed
        {
            get
            {
                if (m_CursorFlashSpeed >= 0)
                    return m_CursorFlashSpeed;
                return Internal_GetCursorFlashSpeed();
            }
            set { m_CursorFlashSpeed = value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float Internal_GetCursorFlashSpeed();
    }
}
