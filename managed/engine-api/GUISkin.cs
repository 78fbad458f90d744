using System;
using System.Collections;

namespace OrvexEngine
{
    // A set of styles: twenty built-in ones, any number of custom ones found by name,
    // a font and the text-cursor settings. One skin is current during a GUI pass. Built-in
    // skins come from the built-in resources with all of these fields.
    [SerializePrivateVariables]
    public sealed class GUISkin : ScriptableObject
    {
        Font m_Font;
        GUIStyle m_box, m_button, m_toggle, m_label, m_textField, m_textArea, m_window;
        GUIStyle m_horizontalSlider, m_horizontalSliderThumb, m_verticalSlider, m_verticalSliderThumb;
        GUIStyle m_horizontalScrollbar, m_horizontalScrollbarThumb, m_horizontalScrollbarLeftButton, m_horizontalScrollbarRightButton;
        GUIStyle m_verticalScrollbar, m_verticalScrollbarThumb, m_verticalScrollbarUpButton, m_verticalScrollbarDownButton;
        GUIStyle m_ScrollView;
        GUIStyle[] m_CustomStyles;
        GUISettings m_Settings;
        [NonSerialized] Hashtable m_Styles;

        static GUISkin s_Current;
        static GUIStyle s_Error;

        internal delegate void SkinChangedDelegate();
        internal static SkinChangedDelegate m_SkinChanged;

        public GUISkin()
        {
            m_Settings = new GUISettings();
            m_CustomStyles = new GUIStyle[1];
        }

        internal static GUISkin current { get { return s_Current; } }

        public Font font { get { return m_Font; } set { m_Font = value; if (s_Current == this) GUIStyle.SetDefaultFont(m_Font); } }
        public GUIStyle box { get { return m_box; } set { m_box = value; m_Styles = null; } }
        public GUIStyle button { get { return m_button; } set { m_button = value; m_Styles = null; } }
        public GUIStyle toggle { get { return m_toggle; } set { m_toggle = value; m_Styles = null; } }
        public GUIStyle label { get { return m_label; } set { m_label = value; m_Styles = null; } }
        public GUIStyle textField { get { return m_textField; } set { m_textField = value; m_Styles = null; } }
        public GUIStyle textArea { get { return m_textArea; } set { m_textArea = value; m_Styles = null; } }
        public GUIStyle window { get { return m_window; } set { m_window = value; m_Styles = null; } }
        public GUIStyle horizontalSlider { get { return m_horizontalSlider; } set { m_horizontalSlider = value; m_Styles = null; } }
        public GUIStyle horizontalSliderThumb { get { return m_horizontalSliderThumb; } set { m_horizontalSliderThumb = value; m_Styles = null; } }
        public GUIStyle verticalSlider { get { return m_verticalSlider; } set { m_verticalSlider = value; m_Styles = null; } }
        public GUIStyle verticalSliderThumb { get { return m_verticalSliderThumb; } set { m_verticalSliderThumb = value; m_Styles = null; } }
        public GUIStyle horizontalScrollbar { get { return m_horizontalScrollbar; } set { m_horizontalScrollbar = value; m_Styles = null; } }
        public GUIStyle horizontalScrollbarThumb { get { return m_horizontalScrollbarThumb; } set { m_horizontalScrollbarThumb = value; m_Styles = null; } }
        public GUIStyle horizontalScrollbarLeftButton { get { return m_horizontalScrollbarLeftButton; } set { m_horizontalScrollbarLeftButton = value; m_Styles = null; } }
        public GUIStyle horizontalScrollbarRightButton { get { return m_horizontalScrollbarRightButton; } set { m_horizontalScrollbarRightButton = value; m_Styles = null; } }
        public GUIStyle verticalScrollbar { get { return m_verticalScrollbar; } set { m_verticalScrollbar = value; m_Styles = null; } }
        public GUIStyle verticalScrollbarThumb { get { return m_verticalScrollbarThumb; } set { m_verticalScrollbarThumb = value; m_Styles = null; } }
        public GUIStyle verticalScrollbarUpButton { get { return m_verticalScrollbarUpButton; } set { m_verticalScrollbarUpButton = value; m_Styles = null; } }
        public GUIStyle verticalScrollbarDownButton { get { return m_verticalScrollbarDownButton; } set { m_verticalScrollbarDownButton = value; m_Styles = null; } }
        public GUIStyle scrollView { get { return m_ScrollView; } set { m_ScrollView = value; m_Styles = null; } }
        public GUIStyle[] customStyles { get { return m_CustomStyles; } set { m_CustomStyles = value; } }
        public GUISettings settings { get { return m_Settings; } }

        internal static GUIStyle error
        {
            get
            {
                if (s_Error == null)
                    s_Error = new GUIStyle();
                return s_Error;
            }
        }

        void BuildStyleCache()
        {
            if (m_box == null) m_box = new GUIStyle();
            if (m_button == null) m_button = new GUIStyle();
            if (m_toggle == null) m_toggle = new GUIStyle();
            if (m_label == null) m_label = new GUIStyle();
            if (m_window == null) m_window = new GUIStyle();
            if (m_textField == null) m_textField = new GUIStyle();
            if (m_textArea == null) m_textArea = new GUIStyle();
            if (m_horizontalSlider == null) m_horizontalSlider = new GUIStyle();
            if (m_horizontalSliderThumb == null) m_horizontalSliderThumb = new GUIStyle();
            if (m_verticalSlider == null) m_verticalSlider = new GUIStyle();
            if (m_verticalSliderThumb == null) m_verticalSliderThumb = new GUIStyle();
            if (m_horizontalScrollbar == null) m_horizontalScrollbar = new GUIStyle();
            if (m_horizontalScrollbarThumb == null) m_horizontalScrollbarThumb = new GUIStyle();
            if (m_horizontalScrollbarLeftButton == null) m_horizontalScrollbarLeftButton = new GUIStyle();
            if (m_horizontalScrollbarRightButton == null) m_horizontalScrollbarRightButton = new GUIStyle();
            if (m_verticalScrollbar == null) m_verticalScrollbar = new GUIStyle();
            if (m_verticalScrollbarThumb == null) m_verticalScrollbarThumb = new GUIStyle();
            if (m_verticalScrollbarUpButton == null) m_verticalScrollbarUpButton = new GUIStyle();
            if (m_verticalScrollbarDownButton == null) m_verticalScrollbarDownButton = new GUIStyle();
            if (m_ScrollView == null) m_ScrollView = new GUIStyle();

            m_Styles = new Hashtable(StringComparer.Ordinal);
            Register("box", m_box);
            Register("button", m_button);
            Register("toggle", m_toggle);
            Register("label", m_label);
            Register("window", m_window);
            Register("textfield", m_textField);
            Register("textarea", m_textArea);
            Register("horizontalslider", m_horizontalSlider);
            Register("horizontalsliderthumb", m_horizontalSliderThumb);
            Register("verticalslider", m_verticalSlider);
            Register("verticalsliderthumb", m_verticalSliderThumb);
            Register("horizontalscrollbar", m_horizontalScrollbar);
            Register("horizontalscrollbarthumb", m_horizontalScrollbarThumb);
            Register("horizontalscrollbarleftbutton", m_horizontalScrollbarLeftButton);
            Register("horizontalscrollbarrightbutton", m_horizontalScrollbarRightButton);
            Register("verticalscrollbar", m_verticalScrollbar);
            Register("verticalscrollbarthumb", m_verticalScrollbarThumb);
            Register("verticalscrollbarupbutton", m_verticalScrollbarUpButton);
            Register("verticalscrollbardownbutton", m_verticalScrollbarDownButton);
            Register("scrollview", m_ScrollView);
            if (m_CustomStyles != null)
                foreach (GUIStyle style in m_CustomStyles)
                    if (style != null)
                        m_Styles[style.name.ToLower()] = style;
            error.stretchHeight = true;
            error.normal.textColor = Color.red;
        }

        void Register(string fixedName, GUIStyle style)
        {
            style.name = fixedName;
            m_Styles[fixedName] = style;
        }

        public GUIStyle FindStyle(string styleName)
        {
            if (this == null)
            {
                Debug.LogError("You cannot call GetStyle outside of OnGUI code");
                return null;
            }
            if (m_Styles == null)
                BuildStyleCache();
            return (GUIStyle)m_Styles[styleName.ToLower()];
        }

        public GUIStyle GetStyle(string styleName)
        {
            GUIStyle style = FindStyle(styleName);
            if (style != null)
                return style;
            Debug.LogWarning("Unable to find style '" + styleName + "' in skin '" + name + "' " + (Event.current != null ? Event.current.type.ToString() : "<called outside OnGUI>"));
            return error;
        }

        internal void MakeCurrent()
        {
            s_Current = this;
            GUIStyle.SetDefaultFont(m_Font);
            if (m_SkinChanged != null)
                m_SkinChanged();
        }
    }
}
