using System;
using OrvexEngine;
using Object = OrvexEngine.Object;

// The look of the built-in GUI skin that the bundle writers store in every bundle's default
// resources: framed 8 x 8 images and the paddings, margins and fixed sizes of the twenty styles.
public static class BuiltinSkin
{
    // A new skin with the look, followed by the images its styles draw.
    public static Object[] Build()
    {
        GUISkin skin = ScriptableObject.CreateInstance<GUISkin>();
        Texture2D[] images = Fill(skin);
        Object[] objects = new Object[images.Length + 1];
        objects[0] = skin;
        images.CopyTo(objects, 1);
        return objects;
    }

    // Gives the skin the look and returns the images its styles draw.
    public static Texture2D[] Fill(GUISkin skin)
    {
        Texture2D boxImage = Image(kBox), button = Image(kButton), buttonHover = Image(kButtonHover);
        Texture2D buttonActive = Image(kButtonActive), buttonOn = Image(kButtonOn);
        Texture2D field = Image(kField), fieldFocused = Image(kFieldFocused), windowImage = Image(kWindow);
        Texture2D trough = Image(kTrough), thumb = Image(kThumb);
        Color text = new Color(0.9f, 0.9f, 0.9f, 1f);

        skin.box = Framed(boxImage, text, 4, 4, 4, 4);
        skin.box.alignment = 1;
        skin.button = Framed(button, text, 6, 6, 3, 3);
        skin.button.hover.background = buttonHover;
        skin.button.active.background = buttonActive;
        skin.button.onNormal.background = buttonOn;
        skin.button.onHover.background = buttonOn;
        skin.button.onActive.background = buttonActive;
        skin.button.alignment = 4;
        skin.toggle = Framed(button, text, 14, 4, 3, 3);
        skin.toggle.onNormal.background = buttonOn;
        skin.toggle.onHover.background = buttonOn;
        skin.toggle.active.background = buttonActive;
        skin.label = new GUIStyle();
        skin.label.normal.textColor = text;
        skin.label.padding.left = 3;
        skin.label.padding.right = 3;
        skin.label.padding.top = 3;
        skin.label.padding.bottom = 3;
        skin.textField = Framed(field, text, 3, 3, 3, 3);
        skin.textField.focused.background = fieldFocused;
        skin.textField.clipping = 1;
        skin.textArea = Framed(field, text, 3, 3, 3, 3);
        skin.textArea.focused.background = fieldFocused;
        skin.textArea.wordWrap = true;
        skin.window = Framed(windowImage, text, 8, 8, 20, 8);
        skin.window.alignment = 1;
        skin.horizontalSlider = Framed(trough, text, 0, 0, 0, 0);
        skin.horizontalSlider.fixedHeight = 12;
        skin.horizontalSliderThumb = Framed(thumb, text, 6, 6, 0, 0);
        skin.horizontalSliderThumb.fixedWidth = 12;
        skin.verticalSlider = Framed(trough, text, 0, 0, 0, 0);
        skin.verticalSlider.fixedWidth = 12;
        skin.verticalSlider.stretchHeight = true;
        skin.verticalSliderThumb = Framed(thumb, text, 0, 0, 6, 6);
        skin.verticalSliderThumb.fixedHeight = 12;
        skin.horizontalScrollbar = Framed(trough, text, 0, 0, 0, 0);
        skin.horizontalScrollbar.fixedHeight = 12;
        skin.horizontalScrollbar.margin.top = 2;
        skin.horizontalScrollbarThumb = Framed(thumb, text, 6, 6, 0, 0);
        skin.horizontalScrollbarLeftButton = Framed(button, text, 0, 0, 0, 0);
        skin.horizontalScrollbarLeftButton.fixedWidth = 12;
        skin.horizontalScrollbarRightButton = Framed(button, text, 0, 0, 0, 0);
        skin.horizontalScrollbarRightButton.fixedWidth = 12;
        skin.verticalScrollbar = Framed(trough, text, 0, 0, 0, 0);
        skin.verticalScrollbar.fixedWidth = 12;
        skin.verticalScrollbar.margin.left = 2;
        skin.verticalScrollbar.stretchHeight = true;
        skin.verticalScrollbarThumb = Framed(thumb, text, 0, 0, 6, 6);
        skin.verticalScrollbarUpButton = Framed(button, text, 0, 0, 0, 0);
        skin.verticalScrollbarUpButton.fixedHeight = 12;
        skin.verticalScrollbarDownButton = Framed(button, text, 0, 0, 0, 0);
        skin.verticalScrollbarDownButton.fixedHeight = 12;
        skin.scrollView = new GUIStyle();
        return new Texture2D[] { boxImage, button, buttonHover, buttonActive, buttonOn, field, fieldFocused, windowImage, trough, thumb };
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
