using OrvexEngine;

// The options menu with its help, settings and web buttons, the help's pages with their
// dots, next and close buttons, and the settings' two switches, as their screens find them.
public static class OptionsContent
{
	// The sprite of every help page's atlas.
	public const string HelpPageSprite = "help_page";
	static readonly Color Dark = new Color(0.1f, 0.1f, 0.1f, 1);

	static GameObject LabelledButton(string name, string text, Transform parent, float x, float y, GameObject screen, string message)
	{
		GameObject button = GameContent.Button(name, parent, x, y, 360, 96, screen, message, "button");
		GameContent.Label(button, "Label", text, 0, 0, 32, Dark);
		return button;
	}

	// A button whose own sprite the screen swaps: the collider is a unit box under the sprite's scale.
	static GameObject SpriteButton(string name, Transform parent, float x, float y, float size, GameObject screen, string message, string sprite)
	{
		GameObject button = GameContent.Button(name, parent, 0, 0, 1, 1, screen, message, null);
		GameContent.SpriteOn(button, sprite, x, y, size, size);
		return button;
	}

	static GameObject Screen<T>(GameObject widgets, string name) where T : MonoBehaviour
	{
		GameObject screen = GameContent.Node(name, widgets.transform);
		screen.AddComponent<T>();
		return screen;
	}

	public static GameObject[] BuildMenu()
	{
		GameObject widgets = GameContent.BuildWidgetRoot();
		GameObject screen = Screen<OptionsMenuScreen>(widgets, "OptionsScreen");
		GameContent.Label(widgets, "Title", "OPTIONS", 0, 300, 56, Color.white);
		LabelledButton("HelpButton", "HELP", widgets.transform, 0, 120, screen, "OnSceneButtonA");
		LabelledButton("SettingsButton", "SETTINGS", widgets.transform, 0, -20, screen, "OnSceneButtonB");
		LabelledButton("WebButton", "WEB", widgets.transform, 0, -160, screen, "OnWebButton");
		return new GameObject[] { widgets };
	}

	public static GameObject[] BuildHelp()
	{
		GameObject widgets = GameContent.BuildWidgetRoot();
		GameObject screen = Screen<HelpScreen>(widgets, "HelpScreen");
		// The page's picture comes from the page's stored atlas, loaded by the screen.
		GameContent.SpriteOn(GameContent.Node(GameNames.HelpPageImage, widgets.transform), AtlasContent.Reference("HelpAtlas", widgets),
			HelpPageSprite, false, 0, 20, 560, 680);
		GameObject dots = GameContent.Node(GameNames.HelpDotRoot, widgets.transform);
		dots.transform.localPosition = new Vector3(0, -380, 0);
		for (int page = 1; page <= HelpScreen.PageCount; ++page)
			SpriteButton(GameNames.HelpDotPrefix + page, dots.transform, -175 + 50 * page, 0, 24, screen, "OnDot" + page,
				string.Format(GameNames.HelpDotOffFormat, page));
		LabelledButton("HelpNext", "NEXT", widgets.transform, 120, -440, screen, "OnNextButton").transform.localScale = new Vector3(0.5f, 0.6f, 1);
		LabelledButton("HelpClose", "CLOSE", widgets.transform, 200, 420, screen, "OnCloseButton").transform.localScale = new Vector3(0.5f, 0.6f, 1);
		return new GameObject[] { widgets };
	}

	public static GameObject[] BuildSettings()
	{
		GameObject widgets = GameContent.BuildWidgetRoot();
		GameObject screen = Screen<SettingsScreen>(widgets, "SettingsScreen");
		GameContent.Label(widgets, "Title", "SETTINGS", 0, 300, 56, Color.white);
		GameObject root = GameContent.Node(GameNames.SettingsRoot, widgets.transform);
		SpriteButton(GameNames.SettingsSoundSprite, root.transform, 80, 100, 96, screen, "OnSoundButton", GameNames.SoundOnSprite);
		GameContent.Label(root, "SoundLabel", "SOUND", -100, 100, 40, Color.white);
		SpriteButton(GameNames.SettingsMusicSprite, root.transform, 80, -40, 96, screen, "OnMusicButton", GameNames.MusicOnSprite);
		GameContent.Label(root, "MusicLabel", "MUSIC", -100, -40, 40, Color.white);
		LabelledButton("SettingsClose", "CLOSE", widgets.transform, 0, -300, screen, "OnCloseButton");
		return new GameObject[] { widgets };
	}
}
