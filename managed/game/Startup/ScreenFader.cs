using OrvexEngine;
using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

// The one full-screen overlay the scene changes fade in and out, with an optional loading
// animation. A fade is busy from its start until its tween's completion message.
public class ScreenFader : MonoBehaviour
{
	public static readonly Color White = new Color(1, 1, 1, 1);
	public static readonly Color WhiteClear = new Color(1, 1, 1, 0);
	public static readonly Color Black = new Color(0, 0, 0, 1);
	public static readonly Color BlackClear = new Color(0, 0, 0, 0);

	static ScreenFader instance;
	static bool idle = true;
	static GameObject faderObject;
	static UIWidget overlay;
	static SwfMovieBehaviour loadingMovie;
	static ColorTween tween;

	public static ScreenFader Instance { get { return instance; } }
	public static UIWidget Overlay { get { return overlay; } }
	public static SwfMovieBehaviour LoadingMovie { get { return loadingMovie; } }
	public static ColorTween LastTween { get { return tween; } }

	void Awake()
	{
		if (instance != null)
		{
			Destroy(gameObject);
			return;
		}
		instance = this;
		idle = true;
		faderObject = gameObject;
		overlay = ChildComponent<UIWidget>(GameNames.FaderOverlay);
		loadingMovie = ChildComponent<SwfMovieBehaviour>(GameNames.FaderLoading);
		SetShown(overlay, false);
		SetShown(loadingMovie, false);
		DontDestroyOnLoad(gameObject);
	}

	T ChildComponent<T>(string name) where T : Component
	{
		Transform child = transform.Find(name);
		return child != null ? child.GetComponent<T>() : null;
	}

	public static void FadeToWhite(float duration, bool cover, bool showLoading) { Fade(WhiteClear, White, duration, cover, showLoading); }
	public static void FadeFromWhite(float duration, bool cover, bool showLoading) { Fade(White, WhiteClear, duration, cover, showLoading); }
	public static void FadeToBlack(float duration, bool cover, bool showLoading) { Fade(BlackClear, Black, duration, cover, showLoading); }
	public static void FadeFromBlack(float duration, bool cover, bool showLoading) { Fade(Black, BlackClear, duration, cover, showLoading); }

	public static void Fade(Color from, Color to, float duration, bool cover, bool showLoading)
	{
		idle = false;
		overlay.SetColor(from);
		SetShown(overlay, true);
		if (showLoading && !loadingMovie.enabled)
			ShowLoading(true);
		tween = ColorTween.Begin(faderObject, duration, to);
		tween.messageTarget = faderObject;
		tween.finishedMessage = cover ? GameNames.FaderCoveredMessage : GameNames.FaderUncoveredMessage;
	}

	void OnCovered() { idle = true; }

	void OnUncovered()
	{
		SetShown(overlay, false);
		SetShown(loadingMovie, false);
		idle = true;
	}

	public static void ShowLoading(bool on)
	{
		SetShown(loadingMovie, on);
		if (!on)
			return;
		// Rebuilt from its fields, the animation starts from its beginning and repeats.
		loadingMovie.loop = true;
		loadingMovie.SetUpStage();
	}

	public static bool IsIdle() { return idle; }

	public static void SetShown(Behaviour component, bool on)
	{
		if (component == null)
			return;
		if (component.enabled != on)
			component.enabled = on;
		if (component.gameObject.active != on)
			component.gameObject.active = on;
	}
}
