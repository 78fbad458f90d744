using System;
using System.Collections;

namespace OrvexEngine
{
    // A set of styles: twenty built-in ones, any number of custom ones found by name,
    // a font and the text-cursor settings. One skin is current during a GUI pass.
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
        Hashtable m_Styles;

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

        // The look the engine gives its own skin when the built-in resources carry none.
        void Internal_MakeBuiltinLook()
        {
            Texture2D boxImage = Image(kBox), button = Image(kButton), buttonHover = Image(kButtonHover);
            Texture2D buttonActive = Image(kButtonActive), buttonOn = Image(kButtonOn);
            Texture2D field = Image(kField), fieldFocused = Image(kFieldFocused), windowImage = Image(kWindow);
            Texture2D trough = Image(kTrough), thumb = Image(kThumb);
            Color text = new Color(0.9f, 0.9f, 0.9f, 1f);

            m_box = Framed(boxImage, text, 4, 4, 4, 4);
            m_box.alignment = 1;
            m_button = Framed(button, text, 6, 6, 3, 3);
            m_button.hover.background = buttonHover;
            m_button.active.background = buttonActive;
            m_button.onNormal.background = buttonOn;
            m_button.onHover.background = buttonOn;
            m_button.onActive.background = buttonActive;
            m_button.alignment = 4;
            m_toggle = Framed(button, text, 14, 4, 3, 3);
            m_toggle.onNormal.background = buttonOn;
            m_toggle.onHover.background = buttonOn;
            m_toggle.active.background = buttonActive;
            m_label = new GUIStyle();
            m_label.normal.textColor = text;
            m_label.padding.left = 3;
            m_label.padding.right = 3;
            m_label.padding.top = 3;
            m_label.padding.bottom = 3;
            m_textField = Framed(field, text, 3, 3, 3, 3);
            m_textField.focused.background = fieldFocused;
            m_textField.clipping = 1;
            m_textArea = Framed(field, text, 3, 3, 3, 3);
            m_textArea.focused.background = fieldFocused;
            m_textArea.wordWrap = true;
            m_window = Framed(windowImage, text, 8, 8, 20, 8);
            m_window.alignment = 1;
            m_horizontalSlider = Framed(trough, text, 0, 0, 0, 0);
            m_horizontalSlider.fixedHeight = 12;
            m_horizontalSliderThumb = Framed(thumb, text, 6, 6, 0, 0);
            m_horizontalSliderThumb.fixedWidth = 12;
            m_verticalSlider = Framed(trough, text, 0, 0, 0, 0);
            m_verticalSlider.fixedWidth = 12;
            m_verticalSlider.stretchHeight = true;
            m_verticalSliderThumb = Framed(thumb, text, 0, 0, 6, 6);
            m_verticalSliderThumb.fixedHeight = 12;
            m_horizontalScrollbar = Framed(trough, text, 0, 0, 0, 0);
            m_horizontalScrollbar.fixedHeight = 12;
            m_horizontalScrollbar.margin.top = 2;
            m_horizontalScrollbarThumb = Framed(thumb, text, 6, 6, 0, 0);
            m_horizontalScrollbarLeftButton = Framed(button, text, 0, 0, 0, 0);
            m_horizontalScrollbarLeftButton.fixedWidth = 12;
            m_horizontalScrollbarRightButton = Framed(button, text, 0, 0, 0, 0);
            m_horizontalScrollbarRightButton.fixedWidth = 12;
            m_verticalScrollbar = Framed(trough, text, 0, 0, 0, 0);
            m_verticalScrollbar.fixedWidth = 12;
            m_verticalScrollbar.margin.left = 2;
            m_verticalScrollbar.stretchHeight = true;
            m_verticalScrollbarThumb = Framed(thumb, text, 0, 0, 6, 6);
            m_verticalScrollbarUpButton = Framed(button, text, 0, 0, 0, 0);
            m_verticalScrollbarUpButton.fixedHeight = 12;
            m_verticalScrollbarDownButton = Framed(button, text, 0, 0, 0, 0);
            m_verticalScrollbarDownButton.fixedHeight = 12;
            m_ScrollView = new GUIStyle();
            m_Styles = null;
        }

        static Texture2D Image(string png)
        {
            Texture2D texture = new Texture2D(8, 8);
            texture.LoadImage(Convert.FromBase64String(png));
            return texture;
        }

        static GUIStyle Framed(Texture2D background, Color text, int padLeft, int padRight, int padTop, int padBottom)
        {
            GUIStyle style = new GUIStyle();
            style.normal.background = background;
            style.normal.textColor = text;
            style.hover.textColor = Color.white;
            style.active.textColor = Color.white;
            style.focused.textColor = Color.white;
            style.onNormal.textColor = Color.white;
            style.onHover.textColor = Color.white;
            style.onActive.textColor = Color.white;
            style.onFocused.textColor = Color.white;
            style.border.left = 2;
            style.border.right = 2;
            style.border.top = 2;
            style.border.bottom = 2;
            style.padding.left = padLeft;
            style.padding.right = padRight;
            style.padding.top = padTop;
            style.padding.bottom = padBottom;
            style.margin.left = 4;
            style.margin.right = 4;
            style.margin.top = 4;
            style.margin.bottom = 4;
            return style;
        }

        // 8 x 8 framed images of the built-in look.
        const string kBox = "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAYAAADED76LAAAAHElEQVR42mPIy8t7hg8zgAgNDY0T2PDQUoAPAwCXwmpB+UiWDgAAAABJRU5ErkJggg==";
        const string kButton = "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAYAAADED76LAAAAG0lEQVR42mNYsGDBf3yYAURERUVhxUNLAT4MAFglmjnCoNtHAAAAAElFTkSuQmCC";
        const string kButtonHover = "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAYAAADED76LAAAAG0lEQVR42mM4e/bsf3yYAUQUFxdjxUNLAT4MAHLQs4n37FHnAAAAAElFTkSuQmCC";
        const string kButtonActive = "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAYAAADED76LAAAAG0lEQVR42mNYsGDBf3yYAUQYGRlhxUNLAT4MAJuuiVkyx9foAAAAAElFTkSuQmCC";
        const string kButtonOn = "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAYAAADED76LAAAAG0lEQVR42mPoWXXnPz7MACJsoqZhxUNLAT4MAEago+mF+S9iAAAAAElFTkSuQmCC";
        const string kField = "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAYAAADED76LAAAAGklEQVR42mOoqKj4jw8zgAhJSUmseGgpwIcBWnRxre69wGkAAAAASUVORK5CYII=";
        const string kFieldFocused = "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAYAAADED76LAAAAG0lEQVR42mM4caLiPz7MACIkJSWx4qGlAB8GAHJ7gy1ocpRiAAAAAElFTkSuQmCC";
        const string kWindow = "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAYAAADED76LAAAAHElEQVR42mPo6Zn2Hx9mABHm5jYfsOGhpQAfBgAmioSV5Wy8qQAAAABJRU5ErkJggg==";
        const string kTrough = "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAYAAADED76LAAAAGklEQVR42mOIior6jw8zgAhlZWWseGgpwIcBcPdsDSV9bW4AAAAASUVORK5CYII=";
        const string kThumb = "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAYAAADED76LAAAAG0lEQVR42mO4c+fOf3yYAUSsWrUKKx5aCvBhAAJBz6nSXCn+AAAAAElFTkSuQmCC";
    }
}
