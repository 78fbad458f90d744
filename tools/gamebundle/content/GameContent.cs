using OrvexEngine;
using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

// What every scene of the game brings: its copies of the process-wide objects (the start-up
// object, the fader, the sound player and the service controllers: the first copies stay for
// the whole run, later ones remove themselves), and the widget root with the game's atlas
// and label font, which the scene's builder makes first. Builders are static methods that return the scene's root objects and keep nothing
// but what the objects hold, so that a writing tool can run them as well.
public static class GameContent
{
	public const int WidgetLayer = 8;
	public const string WidgetCameraName = "UI Camera";
	public const string MainCameraName = "Main Camera";
	public const string WidgetRootName = "UI Root";
	public const string AtlasMaterial = "game/atlas";
	public const string SparkleMaterial = "game/sparkle";
	public const string FontSpriteName = "font";
	public const string SoundResourcePrefix = "Sound/Effect";
	public const int SoundCount = 82;
	public const string SharedMovie = "shared";
	public const string LoadingSymbol = "loading";
	// The loading bar's 8 movie pixels of height show as 24 screen pixels.
	public const float LoadingScale = 300;
	// World units in front of the screens' roots; the widget camera stands at -10 and sees from 0.3.
	public const float FaderDepth = -8;

	// The widget root being built, its atlas and font.
	static GameObject root;
	static UISpriteAtlas atlas;
	static UIBitmapFont font;

	public static GameObject Root { get { return root; } }
	public static UISpriteAtlas Atlas { get { return atlas; } }

	// The start-up object replaces placeholders and opens the analytics session when it wakes.
	public static GameObject[] StartUp()
	{
		GameObject fader = BuildFader();
		GameObject sounds = BuildSoundPlayer();
		GameObject bootstrap = new GameObject("GameBootstrap");
		bootstrap.AddComponent<GameBootstrap>();
		GameObject time = new GameObject("TimeUtil");
		time.AddComponent<TimeUtil>();
		GameObject session = new GameObject("AdSession");
		session.AddComponent<AdSessionController>();
		GameObject banner = new GameObject("BannerAd");
		banner.AddComponent<BannerAdController>();
		return new GameObject[] { fader, sounds, bootstrap, time, session, banner };
	}

	// The scene's widget root under the widget camera; the builders put their widgets under it.
	public static GameObject BuildWidgetRoot()
	{
		// Touches reach widgets through the widget camera and the room's characters and
		// visitors through the main camera.
		foreach (string name in new string[] { WidgetCameraName, MainCameraName })
		{
			GameObject camera = GameObject.Find(name);
			if (camera != null && camera.GetComponent<UICamera>() == null)
				camera.AddComponent<UICamera>();
		}
		return NewKitRoot(WidgetRootName);
	}

	// A root of widgets with its own atlas and font, which the builders use from then on. The
	// objects that outlive their scene draw from roots of their own.
	public static GameObject NewKitRoot(string name)
	{
		GameObject go = new GameObject(name);
		go.layer = WidgetLayer;
		go.AddComponent<UIScreenRoot>().heightMode = UIScreenHeightMode.MatchScreen;
		go.AddComponent<UIRenderPanel>();
		NewAtlas(go);
		GameObject fontObject = UIKitTools.CreateChild(go);
		fontObject.name = "Label Font";
		UIBitmapFont made = fontObject.AddComponent<UIBitmapFont>();
		UIBitmapFontData data = GameFontRecords.Data();
		data.imageSpriteName = FontSpriteName;
		made.SetFontData(data);
		made.SetAtlas(go.GetComponent<UISpriteAtlas>());
		UseRoot(go);
		return go;
	}

	// The builders' widgets go under this root, drawn from its atlas and font.
	public static void UseRoot(GameObject go)
	{
		root = go;
		atlas = go != null ? go.GetComponent<UISpriteAtlas>() : null;
		font = go != null ? go.GetComponentInChildren<UIBitmapFont>() : null;
	}

	// The game's atlas on an object of its own.
	public static UISpriteAtlas NewAtlas(GameObject go)
	{
		UISpriteAtlas made = go.AddComponent<UISpriteAtlas>();
		made.SetAtlasMaterial(Resources.Load(AtlasMaterial, typeof(Material)) as Material);
		made.SetSprites(GameAtlasRecords.Sprites());
		return made;
	}

	// The fader keeps its own root, panel and atlas, over every screen of every scene.
	static GameObject BuildFader()
	{
		GameObject fader = new GameObject("ScreenFader");
		fader.layer = WidgetLayer;
		fader.active = false;
		fader.AddComponent<UIScreenRoot>().heightMode = UIScreenHeightMode.MatchScreen;
		fader.AddComponent<UIRenderPanel>();
		UISprite overlay = UIKitTools.CreateSprite(fader, NewAtlas(fader), "white");
		overlay.name = GameNames.FaderOverlay;
		overlay.transform.localScale = new Vector3(640, 960, 1);
		// The loading animation in front of the overlay (at 0): the movie draws apart from the
		// fader's widgets, in the order of their depths from the camera.
		GameObject loading = Node(GameNames.FaderLoading, fader.transform);
		loading.transform.localPosition = new Vector3(0, 0, -2);
		loading.transform.localScale = new Vector3(LoadingScale, LoadingScale, 1);
		loading.AddComponent<MeshFilter>();
		loading.AddComponent<MeshRenderer>();
		SwfMovieBehaviour movie = loading.AddComponent<SwfMovieBehaviour>();
		movie.movieName = SharedMovie;
		movie.symbolName = LoadingSymbol;
		fader.AddComponent<ScreenFader>();
		// Nearer the widget camera than any screen's widgets (a room's picture zooms in at 3000
		// pixels in front of its strip), so that a fade covers the zoom instead of appearing
		// behind it and then all at once.
		fader.transform.position = new Vector3(0, 0, FaderDepth);
		fader.active = true;
		return fader;
	}

	// The clips are set before the player wakes: it makes a source for each.
	static GameObject BuildSoundPlayer()
	{
		GameObject go = new GameObject("SoundPlayer");
		go.active = false;
		SoundPlayer sounds = go.AddComponent<SoundPlayer>();
		sounds.clips = new AudioClip[SoundCount];
		for (int i = 0; i < SoundCount; ++i)
			sounds.clips[i] = Resources.Load(SoundResourcePrefix + i, typeof(AudioClip)) as AudioClip;
		go.active = true;
		return go;
	}

	public static GameObject Node(string name, Transform parent)
	{
		GameObject go = new GameObject(name);
		if (parent != null)
		{
			go.transform.parent = parent;
			go.layer = parent.gameObject.layer;
		}
		return go;
	}

	// A sprite of the game's atlas, centred at (x, y) in screen pixels from the centre.
	public static UISprite Sprite(GameObject parent, string name, string sprite, float x, float y, float width, float height)
	{
		UISprite widget = UIKitTools.CreateSprite(parent, atlas, sprite);
		widget.name = name;
		widget.transform.localPosition = new Vector3(x, y, 0);
		widget.transform.localScale = new Vector3(width, height, 1);
		return widget;
	}

	// The same on an object of its own (where a script finds the sprite on a named object).
	public static UISprite SpriteOn(GameObject go, string sprite, float x, float y, float width, float height)
	{
		UIAtlasSprite record = atlas.FindSprite(sprite);
		return SpriteOn(go, atlas, sprite, record != null && record.inner != record.outer, x, y, width, height);
	}

	// A sprite of another atlas (such as one that a script replaces at run time, whose
	// records are not known yet), nine-sliced or not.
	public static UISprite SpriteOn(GameObject go, UISpriteAtlas from, string sprite, bool sliced, float x, float y, float width, float height)
	{
		UISprite widget = sliced ? go.AddComponent<UISlicedSprite>() : go.AddComponent<UISprite>();
		widget.SetDepth(UIKitTools.NextDepth(root));
		widget.SetAtlas(from);
		widget.SetSpriteName(sprite);
		go.transform.localPosition = new Vector3(x, y, 0);
		go.transform.localScale = new Vector3(width, height, 1);
		return widget;
	}

	// A button that sends `message` to `target` when tapped, with its picture when it has one.
	public static GameObject Button(string name, Transform parent, float x, float y, float width, float height,
		GameObject target, string message, string sprite)
	{
		GameObject go = Node(name, parent);
		go.transform.localPosition = new Vector3(x, y, -1);
		go.AddComponent<BoxCollider>().size = new Vector3(width, height, 1);
		UIMessageTrigger trigger = go.AddComponent<UIMessageTrigger>();
		trigger.target = target;
		trigger.messageName = message;
		if (sprite != null)
			Sprite(go, "Picture", sprite, 0, 0, width, height);
		return go;
	}

	// A strip of pages under the scroll root, clipped to one page, that drags scroll along the scale.
	public static GameObject PageStrip(GameObject scroll, string name, float width, float height, Vector3 scrollScale)
	{
		GameObject strip = Node(name, scroll.transform);
		UIRenderPanel panel = strip.AddComponent<UIRenderPanel>();
		panel.clipMode = (int)UIClipMode.ClipRect;
		panel.SetClipRange(new Vector4(0, 0, width, height));
		strip.AddComponent<UIScrollPanel>().scale = scrollScale;
		return strip;
	}

	// A label of the game's font, centred at (x, y), `size` pixels high.
	public static UITextWidget Label(GameObject parent, string name, string text, float x, float y, float size, Color color)
	{
		GameObject go = UIKitTools.CreateChild(parent);
		go.name = name;
		go.transform.localPosition = new Vector3(x, y, 0);
		go.transform.localScale = new Vector3(size, size, 1);
		UITextWidget label = go.AddComponent<UITextWidget>();
		label.SetColor(color);
		label.SetFont(font);
		label.SetText(text);
		return label;
	}
}

// The scenes' builders.
public static class TitleScreenContent
{
	public static GameObject[] Build()
	{
		GameObject widgets = GameContent.BuildWidgetRoot();
		GameContent.Label(widgets, "Title", "ORVEX", 0, 160, 72, Color.white);
		GameObject screen = GameContent.Node("TitleScreen", widgets.transform);
		screen.AddComponent<TitleScreen>();
		GameObject start = GameContent.Button("StartButton", widgets.transform, 0, -200, 360, 120, screen, "OnStartTap", "button");
		GameContent.Label(start, "Label", "START", 0, 0, 40, new Color(0.1f, 0.1f, 0.1f, 1));
		GameObject web = GameContent.Button("WebButton", widgets.transform, 0, -380, 200, 64, screen, "OnWebButton", "button");
		GameContent.Label(web, "Label", "WEB", 0, 0, 28, new Color(0.1f, 0.1f, 0.1f, 1));
		return new GameObject[] { widgets };
	}
}

// A scene whose screens are not made yet: its widget root only.
public static class EmptyScreenContent
{
	public static GameObject[] Build() { return new GameObject[] { GameContent.BuildWidgetRoot() }; }
}

// The object of every level that makes the shared objects when it wakes, after the scene's
// own objects.
public class SharedSceneContent : MonoBehaviour
{
	void Awake() { SharedContent.Build(); }
}
